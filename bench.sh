#!/usr/bin/env bash
# Installs what the benchmarks need, builds povvesk and runs the placement benchmarks
# (the cases of bench/cases.h, scripted screen), then whole dense generations on a
# terminal (tmux) and in a window and in the web page against the scripted screen,
# and each case as the whole program in a terminal, with its peak memory. Arguments go to the
# placement benchmark binary, for example
#   ./bench.sh --benchmark_filter=a_dense_flat
# Without arguments every benchmark runs nine times, the repetitions of all of them
# shuffled together so that a slow spell of the machine falls on index, scan and floor
# alike, and the mean, median, spread and least time are shown.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
setup_packages "${build_packages[@]}" libbenchmark-dev libchafa-dev tmux faketime time
setup_build -DPOVVESK_BENCH=ON
if [ $# -eq 0 ]; then
  set -- --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
fi
build/povvesk_bench "$@"

# One frame of the terminal's picture in each way, ours against libchafa's, and a pass
# on the terminal in each way (docs/performance.md, "The terminal's picture").
echo
echo "The terminal's picture, a frame and a pass in each way:"
build/povvesk_terminal_picture_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
build/povvesk_terminal_bench --benchmark_filter=terminal_way --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true

# The dense flat generation with its drawing, on the terminal backend in a tmux pane
# and on the scripted backend, alternately, 25 generations a run. One run's median
# moves with the machine's spells as much as the two screens differ, so six runs of
# each alternate, and the summary holds the least generation of all the runs and the
# median of the runs' medians.
work=$(mktemp -d)
sock="povvesk-bench-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
echo
echo "Whole generations of a_dense_flat with drawing (milliseconds):"
for run in 1 2 3 4 5 6; do
  tmux -L "$sock" new-session -d -x 80 -y 25 -s b \
    "build/povvesk_screen_bench $work/terminal.$run 25; touch $work/done.$run; sleep 30"
  for _ in $(seq 600); do
    [ -e "$work/done.$run" ] && break
    sleep 0.1
  done
  tmux -L "$sock" kill-server 2>/dev/null || true
  build/povvesk_screen_bench --scripted "$work/scripted.$run" 25
  cat "$work/terminal.$run" "$work/scripted.$run" | sed 's/^detected/terminal/'
done
# Field 5 of a result line is its median, field 7 its least time.
summary() {
  cat "$work"/"$1".* | awk -v field="$2" '{ print $field }' | sort -g |
    awk -v field="$2" '{ v[NR] = $1 } END { print (field == 7 ? v[1] : v[int((NR + 1) / 2)]) }'
}
for what in "least 7" "median of the medians 5"; do
  field=${what##* }
  t=$(summary terminal "$field")
  s=$(summary scripted "$field")
  echo "terminal / scripted, ${what% *}: $t / $s ms = $(awk -v t="$t" -v s="$s" 'BEGIN { printf "%.2f", t / s }')x (at most 1.25x wanted)"
done

# The same generation in a window (SDL's offscreen driver) against the scripted screen.
if [ -x build/povvesk_window_bench ]; then
  echo
  echo "A dense generation in a window against the scripted screen:"
  SDL_VIDEODRIVER=offscreen build/povvesk_window_bench --benchmark_repetitions=10 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
fi

# Each case as the whole program (dialogue answered, generation, redraw, quit) in a
# terminal against the scripted screen: processor time and peak resident memory.
for k in $(build/povvesk_bench --cases); do
  echo
  echo "The whole program in a terminal against the scripted screen, $k (3 runs each):"
  bench/terminal_vs_scripted.sh build 3 80x24 "$k"
done

# The same dense generation on the web page's screen in headless Chromium, against the
# scripted screen natively run just before it, and the size of the page's files.
setup_packages "${web_packages[@]}" chromium
setup_web_build
echo
echo "A dense generation in the web page (headless Chromium) against the scripted screen:"
for run in 1 2 3; do
  build/povvesk_screen_bench --scripted "$work/native.$run" 25
  node bench/web_generation.js build-web "$(command -v chromium)" "$work/native.$run" 25
done

# povvesk-export on a 5000-sphere packing that the program writes: nine runs of the
# whole command, the least and the median time, and the size of the export.
echo
echo "povvesk-export of a 5000-sphere packing:"
build/tests/povvesk_expect "$work/big.inc" line:1 line:1 line:300 line:7 line:5000 line:0.01 \
  line:75 line:1 key:87 >/dev/null
grep -q "Objects generated :  5000" "$work/big.inc" || echo "(the packing has fewer than 5000 spheres)"
for run in 1 2 3 4 5 6 7 8 9; do
  start=$(date +%s%N)
  build/povvesk-export "$work/big.inc" "$work/big.glb" 2>/dev/null
  echo $((($(date +%s%N) - start) / 1000))
done | sort -n | awk '{ t[NR] = $1 } END { printf "least %.1f ms, median %.1f ms", t[1] / 1000, t[5] / 1000 }'
echo "; $(stat -c %s "$work/big.glb") bytes (a fraction of a second and 1.5 MB at most wanted)"

# Past the dialogue: the million-sphere case of bench/cases.h placed, sorted and
# written without a screen at 10 000, 100 000 and 1 000 000 spheres, the literal scan
# at 10 000 and 100 000, then povvesk-export of the 100 000 and the million (time and
# peak memory by /usr/bin/time), and what glTF-Validator and three.js's GLTFLoader
# make of the 100 000 one.
echo
echo "A million spheres without a screen (m_million; goals: under 10 s, the time a sphere"
echo "at a million within 3x that at 10 000, peak memory under 400 MB):"
for n in 10000 100000 1000000; do
  build/povvesk_million_bench "$n" "$work/m$n.inc"
done
for n in 10000 100000; do
  build/povvesk_million_bench --scan "$n"
done
build/povvesk_million_bench --case m_million_bell 1000000
for n in 100000 1000000; do
  /usr/bin/time -f "povvesk-export of $n spheres: %e s, %U s user, peak %M KB" \
    build/povvesk-export "$work/m$n.inc" "$work/m$n.glb"
  echo "  $(stat -c %s "$work/m$n.glb") bytes"
done
node bench/big_export_clients.mjs web/node_modules "$work/m100000.glb"

# The Python module: povvesk.pack of the million against the batch run's placement,
# eight threads packing eight seeds at once against one after another, and how soon
# Ctrl+C ends a long placement; with the python3 the module is built for.
echo
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' build/CMakeCache.txt)
PYTHONPATH=build/python "${python:-python3}" bench/python_bench.py build
