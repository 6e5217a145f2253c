#!/usr/bin/env bash
# The README's Makefile rule, as it stands there, run by make with this build's
# povvesk and povvesk-render: it makes the packing, renders it, and a second make
# finds both up to date.
#   readme_make_test.sh README POVVESK POVVESK_RENDER WORK_DIR
set -euo pipefail
readme=$1 povvesk=$2 render=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
# The block between the README's first "```make" line and the next fence.
sed -n '/^```make$/,/^```$/p' "$readme" | sed '1d;$d' >Makefile
if ! grep -q -- '--batch' Makefile; then
  echo "FAIL: no Makefile rule with --batch in $readme"
  exit 1
fi
if ! command -v povray >/dev/null 2>&1; then
  echo "povray is not installed (Debian package povray): the rule renders with it"
  exit 77
fi
fail=0
check() { # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then
    echo "FAIL: $1"
    fail=1
  fi
}
make POVVESK="$povvesk" POVVESK_RENDER="$render" vesk.png </dev/null >make.out 2>&1 ||
  { cat make.out; echo "FAIL: make"; exit 1; }
check "the packing is an include file" grep -q '^//  File generated with POV-Vesk' vesk.inc
check "800 spheres in it" grep -q '^//  Objects generated :   800 $' vesk.inc
check "its again-line" grep -q '^povvesk: vesk.inc: 800 spheres; again with: povvesk --batch --seed 4711 ' make.out
check "the picture is a PNG" \
  test "$(head -c 8 vesk.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a
make POVVESK="$povvesk" POVVESK_RENDER="$render" vesk.png </dev/null >again.out 2>&1
check "nothing made again" grep -q "'vesk.png' is up to date" again.out
exit $fail
