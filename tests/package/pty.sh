# shellcheck shell=bash
# Runs a program in a pseudo-terminal of its own, a detached tmux session on a
# private server whose socket lies in the test's own folder, and types into it.
# Sourced by the tests that drive povvesk.
#   pty_init DIR           the server's socket goes into DIR (call this first)
#   pty_start COMMAND      start COMMAND (a shell command line) in an 80 x 25 pane
#   pty_screen             print what the pane shows
#   pty_wait TEXT SECONDS  wait until the pane shows TEXT; false after SECONDS
#   pty_type TEXT          type TEXT (literally)
#   pty_key KEY            press a named key (Enter, Escape, ...)
#   pty_stop               end the session and the server
pty_socket=
pty_init() { pty_socket=$1/tmux.sock; }
pty_tmux() { tmux -S "$pty_socket" -f /dev/null "$@"; }
pty_start() {
  pty_tmux new-session -d -s run -x 80 -y 25 "$1"
}
pty_screen() { pty_tmux capture-pane -p -t run 2>/dev/null || true; }
pty_wait() {
  local text=$1 tenths=$(($2 * 10)) i
  for ((i = 0; i < tenths; i++)); do
    [[ "$(pty_screen)" == *"$text"* ]] && return 0
    sleep 0.1
  done
  return 1
}
pty_type() { pty_tmux send-keys -t run -l "$1"; }
pty_key() { pty_tmux send-keys -t run "$1"; }
pty_stop() { [ -z "$pty_socket" ] || pty_tmux kill-server >/dev/null 2>&1 || true; }
