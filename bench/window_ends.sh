#!/usr/bin/env bash
# How the program in its window ends on a loaded machine: the window end-to-end test
# of each end (Q, W, the close button, 0 at the first prompt, the end of input,
# Ctrl+C; each in an Xvfb of its own) run again and again, several at a time, while
# busy loops keep cores occupied. Prints, for each end, how many runs ended as they
# should, and for the others the status they ended with and whether Xlib reported an
# error.
#   bench/window_ends.sh [BUILD_DIR] [RUNS_PER_END] [AT_ONCE] [BUSY_LOOPS]
# (defaults: build 20 8 8; 20 runs of each of the six ends, 8 test processes at once)
#   POVVESK_ENDS_LEFT_OUT   a gtest pattern of ends not run (as "*Interrupt")
set -euo pipefail
build=${1:-build}
runs=${2:-20}
at_once=${3:-8}
busy=${4:-8}
binary="$build/tests/povvesk_window_e2e"
[ -x "$binary" ] || { echo "no $binary: build the tests first" >&2; exit 1; }
faketime=$(find /usr/lib -name libfaketime.so.1 -path '*faketime*' | head -n 1)
[ -n "$faketime" ] || { echo "needs libfaketime (Debian package faketime)" >&2; exit 1; }

out=$(mktemp -d)
busy_pids=()
test_pids=()
cleanup() {
  for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$out"
}
trap cleanup EXIT

for _ in $(seq "$busy"); do
  (while :; do :; done) &
  busy_pids+=($!)
done

# Each process runs every end once per repetition, on the X server as it is.
per_process=$(((runs + at_once - 1) / at_once))
for i in $(seq "$at_once"); do
  env LD_PRELOAD="$faketime" FAKETIME="2026-12-20 03:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC \
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 \
    "$binary" --gtest_filter="Ends/window_ends_run.*:-*HeldBack${POVVESK_ENDS_LEFT_OUT:+:$POVVESK_ENDS_LEFT_OUT}" --gtest_repeat="$per_process" \
    >"$out/run-$i.log" 2>&1 &
  test_pids+=($!)
done
for p in "${test_pids[@]}"; do wait "$p" || true; done

# One line for each run: the end, then ok or the status it ended with (and "X error").
cat "$out"/run-*.log | awk '
  /^\[ RUN      \]/ { name = $4; sub(/.*\//, "", name); status = ""; xerr = ""; next }
  /ended with status/ { match($0, /ended with status [0-9]+/); status = substr($0, RSTART + 18, RLENGTH - 18) }
  /X Error of failed request/ { xerr = " X error" }
  /^\[       OK \]/ { print name, "ok"; name = "" }
  /^\[  FAILED  \]/ && name != "" && $0 ~ /GetParam/ { print name, "status " (status == "" ? "?" : status) xerr; name = "" }
' | sort | uniq -c | awk '{ n = $1; $1 = ""; printf "%5d %s\n", n, substr($0, 2) }'
