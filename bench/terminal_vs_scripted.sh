#!/usr/bin/env bash
# A whole generation with its drawing, on the terminal backend writing to a tmux
# pseudo-terminal, against the same run on the scripted backend, under the same frozen
# clock. Each run is the whole program (start-up, dialogue, generation, redraw, quit).
# Prints the median CPU time of RUNS runs of each (perf's task-clock; /usr/bin/time, to
# 10 ms, without perf), their ratio, and the largest peak resident memory seen.
#   bench/terminal_vs_scripted.sh [BUILD_DIR] [RUNS] [COLSxROWS] [CASE]
# CASE names the settings in bench/cases.h (a_dense_flat when left out); the dialogue
# gets that case's answers. The clock, not the case's seed, seeds the generator.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-9}
size=${3:-80x24}
read -r -a answers <<<"$("$build/povvesk_bench" --answers="${4:-a_dense_flat}")"
[ ${#answers[@]} -eq 8 ] || exit 2
lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n 1)
work=$(mktemp -d)
sock="povvesk-bench-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
export FAKETIME='2026-12-20 03:14:15' FAKETIME_DONT_FAKE_MONOTONIC=1
events=()
for a in "${answers[@]}"; do events+=("line:$a"); done
if perf stat -e task-clock -x, true 2>/dev/null; then
  measure() { # OUT CMD...: CPU ms and peak RSS (kB) of CMD to OUT
    local out=$1
    shift
    perf stat -e task-clock -x, -o "$out.perf" /usr/bin/time -f '%M' -o "$out.rss" "$@"
    echo "$(grep task-clock "$out.perf" | cut -d, -f1) $(cat "$out.rss")" >"$out"
  }
else
  measure() {
    local out=$1
    shift
    /usr/bin/time -f '%U %S %M' -o "$out.t" "$@"
    read -r u s m <"$out.t"
    echo "$(python3 -c "print(($u + $s) * 1000)") $m" >"$out"
  }
fi
export -f measure

printf 'set -g default-terminal tmux-256color\nset -g status off\n' >"$work/tmux.conf"

scripted_run() {
  LD_PRELOAD=$lib measure "$work/one" "$build/tests/povvesk_expect" "$work/s.inc" \
    "${events[@]}" key:113 >/dev/null
  cat "$work/one"
}

terminal_run() {
  rm -f "$work/done" "$work/one"
  cat >"$work/run.sh" <<EOS
$(declare -f measure)
unset DISPLAY WAYLAND_DISPLAY  # the terminal, even on a desktop
LD_PRELOAD=$lib LC_ALL=C.UTF-8 measure "$work/one" "$build/povvesk" "$work/t.inc"
echo done >"$work/done"
sleep 30
EOS
  tmux -u -L "$sock" -f "$work/tmux.conf" new-session -d -x "${size%x*}" -y "${size#*x}" -s b \
    "bash $work/run.sh"
  # The answers are typed ahead: the terminal keeps them until the dialogue reads them.
  for a in "${answers[@]}"; do
    tmux -L "$sock" send-keys -t b -l "$a"
    tmux -L "$sock" send-keys -t b Enter
  done
  for _ in $(seq 1200); do
    tmux -L "$sock" capture-pane -p -t b 2>/dev/null | grep -q '<W>rite' && break
    [ -e "$work/done" ] && break
    sleep 0.05
  done
  tmux -L "$sock" send-keys -t b q 2>/dev/null || true
  for _ in $(seq 200); do
    [ -e "$work/done" ] && break
    sleep 0.05
  done
  tmux -L "$sock" kill-server 2>/dev/null || true
  cat "$work/one"
}

for _ in $(seq "$runs"); do
  scripted_run >>"$work/scripted.all"
  terminal_run >>"$work/terminal.all"
done
python3 - "$work/scripted.all" "$work/terminal.all" "$size" <<'EOP'
import statistics, sys
def read(path):
    rows = [line.split() for line in open(path) if line.strip()]
    return statistics.median(float(r[0]) for r in rows), max(int(r[1]) for r in rows)
s_cpu, s_mem = read(sys.argv[1])
t_cpu, t_mem = read(sys.argv[2])
print(f"scripted:          median cpu {s_cpu:.1f} ms, peak RSS {s_mem / 1024:.1f} MB")
print(f"terminal {sys.argv[3]:>7}: median cpu {t_cpu:.1f} ms, peak RSS {t_mem / 1024:.1f} MB")
print(f"terminal / scripted: {t_cpu / s_cpu:.3f}")
EOP
