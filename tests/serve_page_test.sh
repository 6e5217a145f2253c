#!/usr/bin/env bash
# tools/serve_page.py, which web.sh serves the page with: a folder served on a free
# port of the loopback address; a port that is taken, or no port, said in one plain
# line with status 1.
#   serve_page_test.sh SERVE_PAGE SCRATCH
set -u
serve=$1
scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch/page" || exit 1
echo "the page" >"$scratch/page/index.html"
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

# A port this test holds, listening, for as long as the test runs.
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
print(s.getsockname()[1], flush=True)
time.sleep(600)
' >"$scratch/held-port" &
pids+=($!)
for _ in $(seq 500); do [ -s "$scratch/held-port" ] && break; sleep 0.02; done
held=$(cat "$scratch/held-port")
[ -n "$held" ] || { echo "could not hold a port" >&2; exit 1; }

python3 "$serve" "$held" "$scratch/page" >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" = 1 ] || fail "a taken port: status $status, not 1"
[ ! -s "$scratch/out" ] || fail "a taken port: printed an address: $(cat "$scratch/out")"
[ "$(wc -l <"$scratch/err")" = 1 ] || fail "a taken port: not one line: $(cat "$scratch/err")"
grep -q "port $held of 127.0.0.1 .*POVVESK_WEB_PORT" "$scratch/err" ||
  fail "a taken port: the line names neither: $(cat "$scratch/err")"

python3 "$serve" "80x" "$scratch/page" >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" = 1 ] && [ "$(wc -l <"$scratch/err")" = 1 ] && grep -q POVVESK_WEB_PORT "$scratch/err" ||
  fail "no port number: status $status, $(cat "$scratch/err")"

# A free port (one the system just gave and took back; tried again if another took it).
for _ in 1 2 3; do
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 "$serve" "$port" "$scratch/page" >"$scratch/out" 2>"$scratch/err" &
  pids+=($!)
  for _ in $(seq 500); do [ -s "$scratch/out" ] || [ -s "$scratch/err" ] && break; sleep 0.02; done
  [ -s "$scratch/out" ] && break
done
[ "$(cat "$scratch/out")" = "POV VESK: http://127.0.0.1:$port/ (Ctrl+C stops)" ] ||
  fail "a free port: $(cat "$scratch/out" "$scratch/err")"
got=$(python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode(), end="")' \
  "http://127.0.0.1:$port/index.html" 2>&1)
[ "$got" = "the page" ] || fail "a free port: served $got"

[ "$failed" = 0 ] && echo "serve_page: all passed"
exit "$failed"
