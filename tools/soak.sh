#!/usr/bin/env bash
# Runs the soak's random whole sessions in a terminal at length and counts the clean
# ones: tools/soak.sh [COUNT [BINARY]]. COUNT sessions (1000 by default) from seed
# POVVESK_SOAK_FIRST (1000) on, with the tests' build of the program (build/povvesk)
# or BINARY, one after another; a failing session prints its seed, which
# POVVESK_SOAK_SEED=N build/tests/povvesk_soak_tests runs again alone. Needs the tests'
# build (tools/setup.sh: setup_build), tmux and libfaketime.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
count="${1:-1000}"
tests="$root/build/tests/povvesk_soak_tests"
if [ ! -x "$tests" ]; then
  echo "no $tests: build the tests first (. tools/setup.sh; setup_build)" >&2
  exit 1
fi
if [ $# -ge 2 ]; then export POVVESK_SOAK_BINARY="$2"; fi
POVVESK_SOAK_COUNT="$count" "$tests" --gtest_filter=Soak.LongRun 2>&1 |
  grep -E '^(clean|FAILED|soak):|Failure|differ|kept for' || true
