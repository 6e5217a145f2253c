#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for the
# given number of seconds (default 30), starting from the seed corpus in
# tests/fuzz/TARGET/. New inputs the fuzzer finds go to build-fuzz/corpus/TARGET/;
# an input that breaks a target is saved as build-fuzz/crash-*, and the script
# fails.
#   ./fuzz.sh [SECONDS] [TARGET...]      targets: dialogue generation probe export
set -euo pipefail
cd "$(dirname "$0")"
seconds="${1:-30}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(dialogue generation probe export)

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPOVVESK_FUZZ=ON -DPOVVESK_TESTS=OFF -DPOVVESK_BENCH=OFF -DPOVVESK_WERROR=ON >build-fuzz.log 2>&1 ||
  { cat build-fuzz.log >&2; exit 1; }
cmake --build build-fuzz -j "$(nproc)" >>build-fuzz.log 2>&1 || { tail -n 60 build-fuzz.log >&2; exit 1; }

for t in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$t"
  mkdir -p "$corpus"
  echo "fuzzing $t for ${seconds}s" >&2
  # -timeout: one input running longer than 10 s counts as a hang.
  "build-fuzz/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "$corpus" "tests/fuzz/$t" >"build-fuzz/$t.log" 2>&1 ||
    { tail -n 60 "build-fuzz/$t.log" >&2; echo "fuzz target $t failed" >&2; exit 1; }
  grep -E '^stat::number_of_executed_units|^Done' "build-fuzz/$t.log" >&2 || true
done
