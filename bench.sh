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

# A pass of each case of bench/cases.h as a user sees it, from the dialogue's last
# Return to the prompt: on the page in headless Chromium, against the same pass on the
# terminal (a pseudo-terminal, 80 x 24).
echo
echo "A pass of each case on the page against the terminal (medians of nine):"
build/povvesk_terminal_bench --benchmark_filter=terminal_case --benchmark_repetitions=9 \
  --benchmark_report_aggregates_only=true --benchmark_out="$work/terminal.json" \
  --benchmark_out_format=json >/dev/null
for k in $(build/povvesk_bench --cases); do
  read -r _ bounds depth _ spheres small large distribution <<<"$(build/povvesk_bench --answers="$k")"
  echo "$k $bounds $depth $spheres $small $large $distribution"
done >"$work/cases"
node bench/web_cases.js build-web "$(command -v chromium)" "$work/cases" 9 "$work/terminal.json"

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
# at 10 000 and 100 000, then povvesk-export of the 100 000 and the million in both
# forms (time and peak memory by /usr/bin/time), what glTF-Validator and three.js's
# GLTFLoader make of them, povvesk-render of them, and the page's 3D view turning them.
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
  /usr/bin/time -f "povvesk-export --instanced of $n spheres: %e s, %U s user, peak %M KB" \
    build/povvesk-export --instanced "$work/m$n.inc" "$work/m${n}i.glb"
  echo "  $(stat -c %s "$work/m${n}i.glb") bytes"
done
echo "(goals: a million under 3 s and 300 MB peak)"
node bench/big_export_clients.mjs web/node_modules "$work/m100000.glb"
# three.js opening the instanced million (goal: under 5 s); the million with a node a
# sphere takes a minute and 4.4 GB there, so only glTF-Validator reads it.
node bench/big_export_clients.mjs web/node_modules "$work/m1000000i.glb"
node -e '
  const v = require(process.argv[1]);
  const bytes = require("fs").readFileSync(process.argv[2]);
  const t = performance.now();
  v.validateBytes(new Uint8Array(bytes)).then((r) => console.log("glTF-Validator of the million, a node a sphere: " +
    r.issues.numErrors + " errors, " + r.issues.numWarnings + " warnings, " + r.issues.numInfos + " infos, " +
    ((performance.now() - t) / 1000).toFixed(1) + " s"));
' "$PWD/web/node_modules/gltf-validator" "$work/m1000000.glb"

# povvesk-render at 320 x 240 of the 100 000 and the million (goals: under 300 MB and
# 2.5 GB peak): the scene it makes (awk) and POV-Ray's render, each its own peak.
if command -v povray >/dev/null; then
  for n in 100000 1000000; do
    /usr/bin/time -f "povvesk-render of $n spheres at 320 x 240: %e s, largest process's peak %M KB" \
      build/povvesk-render --size 320x240 "$work/m$n.inc" "$work/m$n.png" 2>&1 | grep -v "^povvesk-render: "
  done
fi

# The page's 3D view turning 10 000 and 100 000 spheres in headless Chromium
# (SwiftShader), the instanced form; and 10 000 in the view before it took that form
# (a node a sphere, gathered into instances in the page), from the commit before it.
git show 8b70975:web/view3d.js >"$work/view3d-before.js" 2>/dev/null || rm -f "$work/view3d-before.js"
build/povvesk_million_bench 10000 "$work/m10000.inc" >/dev/null
build/povvesk-export "$work/m10000.inc" "$work/m10000.glb" 2>/dev/null
build/povvesk-export --instanced "$work/m10000.inc" "$work/m10000i.glb" 2>/dev/null
node bench/view3d_fps.js build-web "$(command -v chromium)" \
  "instanced 10 000=build-web/page/3d/view3d.js:$work/m10000i.glb" \
  "instanced 100 000=build-web/page/3d/view3d.js:$work/m100000i.glb"
if [ -e "$work/view3d-before.js" ]; then
  POVVESK_FRAMES=3 node bench/view3d_fps.js build-web "$(command -v chromium)" \
    "before, 10 000=$work/view3d-before.js:$work/m10000.glb"
fi

# What a simulation takes from a packing: the full-precision files (random doubles of
# 17 digits; csv at 100 000, a million and 10 million spheres, xyz and vtp at a
# million; time and peak memory also by /usr/bin/time) and the packing's figures at a
# million spheres deep and half a million flat (radii 0.1 to 2, which fill the
# screen-sized region at about 745 000).
echo
echo "Full-precision files and the figures (povvesk_sim_bench):"
for n in 100000 1000000 10000000; do
  /usr/bin/time -f "  %e s elapsed, %U s user, peak %M KB" \
    build/povvesk_sim_bench write csv "$n" "$work/sim.csv"
  rm -f "$work/sim.csv"
done
for f in xyz vtp; do
  /usr/bin/time -f "  %e s elapsed, %U s user, peak %M KB" \
    build/povvesk_sim_bench write "$f" 1000000 "$work/sim.$f"
  rm -f "$work/sim.$f"
done
build/povvesk_sim_bench stats 1000000
build/povvesk_sim_bench stats 500000 flat

# Ten million spheres placed and written as csv by the program itself, on one core:
# whole spheres in a box 639 x 479 x 2000, radii 0.1 to 12, centres the mean of 5
# draws (the setting docs/performance.md names); then the placement alone at 100 000,
# a million and ten million with the same setting, for the time per sphere.
echo
echo "Ten million spheres as csv (povvesk --batch):"
/usr/bin/time -f "  %e s elapsed, %U s user, peak %M KB" \
  taskset -c 0 build/povvesk --batch --seed 1994 --spheres 10000000 --bounds 2 --depth 2000 \
  --min-radius 0.1 --max-radius 12 --distribution 2 "$work/ten.csv"
ls -l "$work/ten.csv" | awk '{print "  " $5 " bytes"}'
rm -f "$work/ten.csv"
for n in 100000 1000000 10000000; do
  taskset -c 0 build/povvesk_million_bench --case m_million_bell --depth 2000 "$n"
done

# The Python module: povvesk.pack of the million against the batch run's placement,
# eight threads packing eight seeds at once against one after another, and how soon
# Ctrl+C ends a long placement; with the python3 the module is built for.
echo
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' build/CMakeCache.txt)
PYTHONPATH=build/python "${python:-python3}" bench/python_bench.py build
