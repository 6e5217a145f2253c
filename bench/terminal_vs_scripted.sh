#!/usr/bin/env bash
# A whole dense generation (5000 spheres of radius 1 to 5) on the terminal backend,
# writing to a tmux pseudo-terminal, against the same generation on the scripted
# backend, under the same frozen clock. Prints the least CPU time of RUNS runs of
# each, their ratio, and the peak resident memory of the program in the terminal.
#   bench/terminal_vs_scripted.sh [BUILD_DIR] [RUNS] [COLSxROWS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
size=${3:-80x24}
lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n 1)
work=$(mktemp -d)
sock="povvesk-bench-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
answers=(1 1 0 1 5000 1 5 1)
export FAKETIME='2026-12-20 03:14:15' FAKETIME_DONT_FAKE_MONOTONIC=1
events=()
for a in "${answers[@]}"; do events+=("line:$a"); done

cat >"$work/tmux.conf" <<EOS
set -g default-terminal tmux-256color
set -g status off
EOS

scripted_run() {
  LD_PRELOAD=$lib /usr/bin/time -f '%U %S %M' -o "$work/time" \
    "$build/tests/povvesk_expect" "$work/s.inc" "${events[@]}" key:113 >/dev/null
  cat "$work/time"
}

terminal_run() {
  rm -f "$work/done" "$work/time"
  cat >"$work/run.sh" <<EOS
env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD=$lib LC_ALL=C.UTF-8 /usr/bin/time -f '%U %S %M' -o "$work/time" "$build/povvesk" "$work/t.inc"
echo done >"$work/done"
sleep 30
EOS
  tmux -u -L "$sock" -f "$work/tmux.conf" new-session -d -x "${size%x*}" -y "${size#*x}" -s b "sh $work/run.sh"
  # The answers are typed ahead: the terminal keeps them until the dialogue reads them.
  for a in "${answers[@]}"; do
    tmux -L "$sock" send-keys -t b -l "$a"
    tmux -L "$sock" send-keys -t b Enter
  done
  for _ in $(seq 1200); do
    tmux -L "$sock" capture-pane -p -t b | grep -q '<W>rite' && break
    sleep 0.1
  done
  tmux -L "$sock" send-keys -t b q
  for _ in $(seq 100); do
    [ -e "$work/done" ] && break
    sleep 0.1
  done
  tmux -L "$sock" kill-server
  cat "$work/time"
}

for _ in $(seq "$runs"); do
  scripted_run >>"$work/scripted.all"
  terminal_run >>"$work/terminal.all"
done
python3 - "$work/scripted.all" "$work/terminal.all" <<'EOP'
import sys
def least(path):
    rows = [list(map(float, line.split())) for line in open(path) if line.strip()]
    return min(u + s for u, s, _ in rows), max(m for _, _, m in rows)
s_cpu, s_mem = least(sys.argv[1])
t_cpu, t_mem = least(sys.argv[2])
print(f"scripted: least cpu {s_cpu:.2f} s, peak RSS {s_mem / 1024:.1f} MB")
print(f"terminal: least cpu {t_cpu:.2f} s, peak RSS {t_mem / 1024:.1f} MB")
print(f"terminal / scripted: {t_cpu / s_cpu:.3f}")
EOP
