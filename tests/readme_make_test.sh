#!/usr/bin/env bash
# The README's Makefile rule, as it stands there, run by make in a folder laid out as
# a fresh clone after run.sh (this build as its build-run/): it makes the packing,
# renders it, a second make finds both up to date, and the again-line runs as printed
# from that folder. Before it, the rule without --batch, run by make with no terminal
# and no display: it fails and leaves no file, so the next make runs it again. And
# the manual page the build makes beside the program, which --help names.
#   readme_make_test.sh README BUILD_DIR WORK_DIR
set -euo pipefail
readme=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
ln -s "$build" build-run
fail=0
check() { # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then
    echo "FAIL: $1"
    fail=1
  fi
}

# The build's manual page, with its paths filled in.
check "the build makes build-run/povvesk.1" test -s build-run/povvesk.1
check "build-run/povvesk.1 has its paths filled in" sh -c '! grep -q "@[A-Z_]*@" build-run/povvesk.1'
check "--help names it" sh -c 'build-run/povvesk --help | grep -q "man build-run/povvesk.1"'
if command -v man >/dev/null 2>&1; then
  check "man build-run/povvesk.1 shows the page" sh -c 'MANPAGER=cat man build-run/povvesk.1 2>/dev/null | grep -q "POVVESK"'
fi

# The rule without --batch, from make with no terminal and no display: the graphics
# error as ever, and no target left behind, so the second make tries again.
printf 'vesk.inc: Makefile\n\tbuild-run/povvesk --seed 4711 --spheres 800 vesk.inc\n' >Makefile
for attempt in first second; do
  status=0
  DISPLAY= WAYLAND_DISPLAY= make </dev/null >screen.out 2>&1 || status=$?
  check "the $attempt make without --batch fails (got $status)" test "$status" -ne 0
  check "the $attempt make says why" grep -q "^Graphics error: " screen.out
  check "the $attempt make ran the rule" grep -q "^build-run/povvesk --seed 4711" screen.out
  check "the $attempt make leaves no vesk.inc" test ! -e vesk.inc
done
rm -f Makefile screen.out

# The block between the README's first "```make" line and the next fence.
sed -n '/^```make$/,/^```$/p' "$readme" | sed '1d;$d' >Makefile
if ! grep -q -- '--batch' Makefile; then
  echo "FAIL: no Makefile rule with --batch in $readme"
  exit 1
fi
if ! command -v povray >/dev/null 2>&1; then
  echo "povray is not installed (Debian package povray): the rule renders with it"
  [ $fail -eq 0 ] && exit 77
  exit 1
fi
make vesk.png </dev/null >make.out 2>&1 || { cat make.out; echo "FAIL: make"; exit 1; }
check "the packing is an include file" grep -q '^//  File generated with POV-Vesk' vesk.inc
check "800 spheres in it" grep -q '^//  Objects generated :   800 $' vesk.inc
again='^povvesk: vesk.inc: 800 spheres; again with: build-run/povvesk --batch --seed 4711 '
check "its again-line names the program as make started it" grep -q "$again" make.out
check "the picture is a PNG" \
  test "$(head -c 8 vesk.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a
make vesk.png </dev/null >again.out 2>&1
check "nothing made again" grep -q "'vesk.png' is up to date" again.out

# The again-line's command, run as printed from the same folder, makes the same bytes.
mv vesk.inc first.inc
command=$(sed -n 's/^povvesk: vesk.inc: 800 spheres; again with: //p' make.out)
check "the again-line is there to run" test -n "$command"
sh -c "$command" 2>again-line.err || { cat again-line.err; echo "FAIL: the again-line runs"; fail=1; }
check "the again-line makes the same file" cmp -s first.inc vesk.inc
exit $fail
