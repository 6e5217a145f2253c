#!/usr/bin/env bash
# Installs what the benchmarks need, builds povvesk and runs the placement benchmarks
# (fixed seeds, scripted screen). Arguments go to the benchmark binary, for example
#   ./bench.sh --benchmark_filter=a_dense_flat
# By default every benchmark runs five times and the mean, median and spread are shown.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
setup_packages "${build_packages[@]}" libbenchmark-dev
setup_build -DPOVVESK_BENCH=ON
if [ $# -eq 0 ]; then
  set -- --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
exec build/povvesk_bench "$@"
