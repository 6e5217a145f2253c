#!/usr/bin/env bash
# The example session of the manual page is what povvesk shows: the answers are
# taken from the page, typed into the program in a terminal, and each page of the
# dialogue on the screen must read as the manual prints it. The session then ends
# with Q, which leaves the file empty and the status 0.
#   manpage_example.sh POVVESK MANPAGE_SOURCE WORK_DIR
set -euo pipefail
povvesk=$(readlink -f "$1") page=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pty.sh"
trap pty_stop EXIT
command -v tmux >/dev/null || { echo "FAIL: tmux is missing (Debian package tmux)"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
pty_init "$work"

# The literal blocks of the EXAMPLES section, as the terminal shows them: roff
# requests dropped, fonts and the Return placeholder removed, \- as a minus.
block() {  # block N: the Nth .nf block of the section
  sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$page" |
    awk -v n="$1" '/^\.nf/ { k++; inside = 1; next } /^\.fi/ { inside = 0 } inside && k == n && !/^\./ { print }' |
    sed 's/\\fIReturn\\fP//; s/\\f[BIRP]//g; s/\\-/-/g; s/[[:space:]]*$//'
}
block 2 >"$work/page1"
block 3 >"$work/page2"
if ! grep -q 'Enter zmax' "$work/page1" || ! grep -q 'Enter Distribution Type' "$work/page2"; then
  echo "FAIL: the example pages are not found in $page"
  exit 1
fi
# The answers are what follows the " : " of each prompt line.
mapfile -t answers < <(cat "$work/page1" "$work/page2" | sed -n 's/.* : \(.*\)$/\1/p;/ :$/s/.*//p')
prompts=("Enter Ray Tracer" "Enter Type of Bounds" "Enter zmax" "Enter Number Textures"
  "Enter Max Spheres" "Enter Min Radius" "Enter Max Radius" "Enter Distribution Type")
if [ ${#answers[@]} -ne ${#prompts[@]} ]; then
  echo "FAIL: ${#answers[@]} answers in the example, not ${#prompts[@]}"
  exit 1
fi
echo "answers from the manual page: $(printf "'%s' " "${answers[@]}")"

# The screen without blank lines at its top and bottom and without trailing blanks,
# from the first line that holds FROM.
shown() {
  pty_screen | sed 's/[[:space:]]*$//' | awk -v from="$1" 'index($0, from) { on = 1 } on' |
    sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}
trimmed() { sed -e '/./,$!d' "$1" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }

fail=0
pty_start "cd '$work' && env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 '$povvesk' vesk.inc; echo \$? >'$work/status'"
for i in "${!prompts[@]}"; do
  if ! pty_wait "${prompts[$i]}" 20; then
    pty_screen
    echo "FAIL: the dialogue does not ask '${prompts[$i]}'"
    exit 1
  fi
  pty_type "${answers[$i]}"
  # The last prompt of each page: the screen, answer typed, is the manual's page.
  if [ "$i" -eq 2 ] || [ "$i" -eq 7 ]; then
    want=$work/page1 from="POV VESK"
    [ "$i" -eq 7 ] && want=$work/page2 from="Enter Number Textures"
    # Once the page's last line shows, answer echoed, the page is complete.
    pty_wait "$(trimmed "$want" | tail -n 1)" 60 || true
    if ! diff -u <(trimmed "$want") <(shown "$from"); then
      echo "FAIL: the screen differs from the manual's example ($(basename "$want"))"
      fail=1
    fi
  fi
  pty_key Enter
done
if ! pty_wait "<W>rite <Q>uit <R>edo" 120; then
  pty_screen
  echo "FAIL: the placement does not end with the prompt"
  exit 1
fi
pty_type q
for ((i = 0; i < 300; i++)); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
status=$(cat "$work/status" 2>/dev/null || true)
if [ "$status" != 0 ]; then
  echo "FAIL: after Q the status is '$status', not 0"
  fail=1
fi
if [ ! -f "$work/vesk.inc" ] || [ -s "$work/vesk.inc" ]; then
  echo "FAIL: after Q vesk.inc should exist and be empty"
  fail=1
fi
[ $fail -eq 0 ] && echo "the example session reads as the manual prints it; Q left the file empty"
exit $fail
