#!/usr/bin/env bash
# Installs the package with dpkg, runs the installed povvesk from PATH (in a
# pseudo-terminal, with the clock stopped, answering the dialogue as the installed
# sample include file was made, so the file it writes must be the sample to the
# byte), reads its manual page with man, and purges the package again, checking
# that nothing of it is left. Needs root; skips where it is not, and where povvesk is installed
# already (an installation that is not ours is left alone).
#   deb_install.sh WORK_DIR   (the directory deb_build.sh filled)
set -euo pipefail
work=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pty.sh"
sample_tool=$work/build/packaging/povvesk_sample

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root (run as root, or in a container)"
  exit 77
fi
if dpkg-query -W -f='${Status}' povvesk 2>/dev/null | grep -q 'installed'; then
  echo "SKIP: povvesk is installed on this machine already; this test leaves it alone"
  exit 77
fi
if [ -e /usr/bin/povvesk ] || [ -e /usr/share/povvesk ]; then
  echo "SKIP: /usr/bin/povvesk or /usr/share/povvesk exists already; this test leaves it alone"
  exit 77
fi
for tool in man faketime tmux; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing (Debian packages man-db, faketime, tmux)"
    exit 1
  fi
done
debs=("$work"/package/povvesk_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: no package in $work/package"; exit 1; }
[ -x "$sample_tool" ] || { echo "FAIL: no $sample_tool"; exit 1; }

run=$(mktemp -d)
installed=0
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  pty_stop
  if [ "$installed" -eq 1 ]; then dpkg --purge povvesk >/dev/null 2>&1 || true; fi
  rm -rf "$run"
}
trap cleanup EXIT

# Some Debian images leave manual pages and documents out of every package they
# install (path-exclude in /etc/dpkg/dpkg.cfg.d); this package's are part of the test.
# dpkg does not wait for a lock that another package tool holds; this waits up to
# a minute for it.
installed=1
for ((try = 0; ; try++)); do
  if dpkg --path-include='/usr/share/man/man1/povvesk.1.gz' \
    --path-include='/usr/share/doc/povvesk/*' -i "$deb" >"$run/dpkg.log" 2>&1; then
    break
  fi
  if [ $try -lt 30 ] && grep -q 'lock' "$run/dpkg.log"; then
    sleep 2
    continue
  fi
  cat "$run/dpkg.log"
  echo "FAIL: dpkg -i $(basename "$deb")"
  exit 1
done
echo "installed $(basename "$deb")"

fail=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what"
    fail=1
  fi
}

check "povvesk from PATH is /usr/bin/povvesk" test "$(command -v povvesk)" = /usr/bin/povvesk

# The command line: no argument, or two, give the usage text and status 1.
cd "$run"
for args in "" "one two"; do
  status=0
  # shellcheck disable=SC2086
  povvesk $args >"$run/out" 2>"$run/err" </dev/null || status=$?
  check "'povvesk $args' exits with 1 (got $status)" test $status -eq 1
  check "'povvesk $args' prints the usage text" \
    cmp -s "$run/out" <(printf '\nPOV Vesk\n  Usage: POVVESK <outfile>\n')
  check "'povvesk $args' writes nothing to standard error" test ! -s "$run/err"
done
check "'povvesk one two' creates no file" test ! -e "$run/one"

# A whole run in a terminal: the dialogue answered as for the sample, the
# placement, and W. The generator is seeded from the clock, which stands still at
# the sample's moment (faketime -f; the monotonic clock, which only paces the
# screen, keeps running).
clock=$(date -u -d "@$("$sample_tool" --clock)" '+%Y-%m-%d %H:%M:%S')
mapfile -t answers < <("$sample_tool" --answers)
prompts=("Enter Ray Tracer" "Enter Type of Bounds" "Enter zmax" "Enter Number Textures"
  "Enter Max Spheres" "Enter Min Radius" "Enter Max Radius" "Enter Distribution Type")
pty_start "cd '$run' && env -u DISPLAY -u WAYLAND_DISPLAY TZ=UTC LANG=C.UTF-8 DONT_FAKE_MONOTONIC=1 \
  faketime -f '$clock' povvesk vesk.inc; echo \$? >'$run/status'"
ran=1
for i in "${!prompts[@]}"; do
  if ! pty_wait "${prompts[$i]}" 20; then
    pty_screen
    check "the dialogue asks '${prompts[$i]}'" false
    ran=0
    break
  fi
  pty_type "${answers[$i]}"
  pty_key Enter
done
if [ $ran -eq 1 ] && ! pty_wait "<W>rite <Q>uit <R>edo" 120; then
  pty_screen
  check "the placement ends with the prompt <W>rite <Q>uit <R>edo" false
  ran=0
fi
if [ $ran -eq 1 ]; then
  pty_type w
  for ((i = 0; i < 300; i++)); do
    [ -s "$run/status" ] && break
    sleep 0.1
  done
  check "povvesk ends after W" test -s "$run/status"
  check "povvesk exits with 0 after W (got '$(cat "$run/status" 2>/dev/null)')" \
    test "$(cat "$run/status" 2>/dev/null)" = 0
  if ! cmp "$run/vesk.inc" /usr/share/povvesk/sample.inc; then
    diff "$run/vesk.inc" /usr/share/povvesk/sample.inc | head -n 20
    check "the file written is the installed sample, byte for byte" false
  else
    echo "the run in a terminal wrote the sample include file, byte for byte"
  fi
fi
pty_stop

# The installed example scene renders that file, as the manual page tells.
if [ -f /usr/share/povvesk/vesk.pov ] && [ -s "$run/vesk.inc" ] && command -v povray >/dev/null; then
  cp /usr/share/povvesk/vesk.pov /usr/share/povvesk/vesk-frame.inc "$run/"
  if (cd "$run" && timeout 120 povray +Ivesk.pov +Ovesk.png +W160 +H120 -D -P >povray.log 2>&1) &&
    [ -s "$run/vesk.png" ]; then
    echo "povray rendered the installed vesk.pov with the file written"
  else
    tail -n 20 "$run/povray.log"
    check "povray renders the installed vesk.pov with the file written" false
  fi
fi

# The manual page, found by man through the normal search path.
check "man finds the installed page" \
  test "$(man -w povvesk 2>/dev/null)" = /usr/share/man/man1/povvesk.1.gz
MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings povvesk >"$run/man.txt" 2>"$run/man.err" ||
  check "man povvesk succeeds" false
if [ -s "$run/man.err" ]; then
  cat "$run/man.err"
  check "man povvesk renders without warnings" false
fi
check "the page starts with its name line" grep -Eq '^ *povvesk +- +pack +a +region' "$run/man.txt"
for section in SYNOPSIS DESCRIPTION "THE DIALOGUE" KEYS "THE INCLUDE FILE" RENDERING \
  "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
  check "the page has the section $section" grep -q "^$section\$" "$run/man.txt"
done
cd /

# Purged, nothing of the package is left.
files=$(dpkg -L povvesk | grep -v '^/\.$')
dpkg --purge povvesk >"$run/dpkg.log" 2>&1 || { cat "$run/dpkg.log"; check "dpkg --purge povvesk" false; }
installed=0
check "dpkg knows no povvesk after the purge" \
  test -z "$(dpkg-query -W -f='${Status}' povvesk 2>/dev/null | grep -v not-installed || true)"
while read -r path; do
  case $path in
    /usr | /usr/bin | /usr/share | /usr/share/doc | /usr/share/man | /usr/share/man/man1) ;;
    *) check "$path is removed" test ! -e "$path" ;;
  esac
done <<<"$files"
[ $fail -eq 0 ] && echo "installed, ran, read the manual page and purged: all as expected"
exit $fail
