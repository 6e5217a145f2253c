#!/usr/bin/env bash
# povvesk-render from the outside: the scene for each dialect, the picture's name,
# and what it says when POV-Ray is missing or the file is not povvesk's.
#   render_command_test.sh POVVESK_RENDER TEST_DATA WORK_DIR
set -euo pipefail
render=$1 data=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail=0
check() {  # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then
    echo "FAIL: $1"
    fail=1
  fi
}
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }

# POV-Ray missing: a PATH with the tools the script uses, but no povray.
mkdir bin
for t in sh sed head cp mktemp rm tail; do ln -s "$(command -v "$t")" "bin/$t"; done
cp "$data/worked-2.0.inc" flat.inc
status=0
PATH="$work/bin" "$render" flat.inc 2>err || status=$?
check "without POV-Ray the status is not 0" test "$status" -ne 0
check "without POV-Ray it says so" grep -q "POV-Ray is not installed" err
check "without POV-Ray no picture is written" test ! -e flat.png

# Not an include file written by povvesk.
echo '#declare Mine = sphere { <0, 0, 0> 1 }' >mine.inc
status=0
"$render" mine.inc 2>err || status=$?
check "a file of another's gives status 1 (got $status)" test "$status" -eq 1
check "a file of another's is named as such" grep -q "not an include file written by povvesk" err

# An empty file, as Q or any end but W leaves a new one: it says so, and that W writes it.
: >empty.inc
status=0
"$render" empty.inc 2>err || status=$?
check "an empty file gives status 1 (got $status)" test "$status" -eq 1
check "an empty file is named as such, with W" grep -q "empty.inc is empty: .* press W" err
check "an empty file is not called another's" sh -c '! grep -q "not an include file" err'

# A picture that cannot be written: one line before any render, status 1, whether
# POV-Ray is there or not. A folder without write permission only where the test is
# not root, whom it does not stop.
mkdir folder locked && chmod a-w locked
pictures="nosuchdir/x.png flat.inc/x.png folder"
[ "$(id -u)" -ne 0 ] && pictures="$pictures locked/x.png"
for picture in $pictures; do
  status=0
  "$render" flat.inc "$picture" 2>err || status=$?
  check "a picture at $picture gives status 1 (got $status)" test "$status" -eq 1
  check "a picture at $picture is one line: $(cat err)" test "$(wc -l <err)" -eq 1
  check "a picture at $picture names it" grep -q "^povvesk-render: can't write $picture: " err
  check "a picture at $picture starts no render" sh -c '! grep -q rendering err'
done
chmod u+w locked

# No file, or an option it does not know: the usage line, status 2.
for args in "" "-x"; do
  status=0
  # shellcheck disable=SC2086
  "$render" $args 2>err || status=$?
  check "'povvesk-render $args' gives status 2 (got $status)" test "$status" -eq 2
  check "'povvesk-render $args' shows the usage" grep -q "^Usage: povvesk-render \[--view front|iso|top\] \[--size WxH\] \[--scene DIR\] FILE" err
done

# A view, a size or a folder it does not take: one line that says so, status 2.
for c in "--view side:--view side: the view must be front, iso or top" \
  "--view=:--view : the view must be front, iso or top" \
  "--size 640:--size 640: the size must be WIDTHxHEIGHT" \
  "--size=0x480:--size 0x480: the size must be WIDTHxHEIGHT" \
  "--size 64x-48:--size 64x-48: the size must be WIDTHxHEIGHT" \
  "--size 1x999999:--size 1x999999: the size must be WIDTHxHEIGHT" \
  "--scene nowhere:--scene nowhere: no such folder"; do
  args=${c%%:*} says=${c#*:}
  status=0
  # shellcheck disable=SC2086
  "$render" $args flat.inc 2>err || status=$?
  check "'povvesk-render $args' gives status 2 (got $status)" test "$status" -eq 2
  check "'povvesk-render $args' says '$says' (got '$(head -n 1 err)')" grep -qF -- "$says" err
  check "'povvesk-render $args' says it in one line" test "$(wc -l <err)" -eq 1
done
status=0
"$render" --view 2>err || status=$?
check "'povvesk-render --view' without its value gives the usage, status 2 (got $status)" \
  sh -c "test $status -eq 2 && grep -q '^Usage: povvesk-render' err"
check "no picture for a wrong option" test ! -e flat.png

if ! command -v povray >/dev/null; then
  echo "SKIP: povray is not installed (Debian package povray); the renders are left out"
  [ $fail -eq 0 ] && exit 77
  exit 1
fi

# The 1.0 dialect goes through vesk-v1.pov, the picture named after the file.
cp "$data/worked-1.0.inc" deep.inc
check "a 1.0 file renders" "$render" deep.inc +W80 +H60 2>err
check "a 1.0 file goes through vesk-v1.pov" grep -q "rendering deep.inc (POV-Ray v1.0) with vesk-v1.pov" err
check "it tells the picture's name" grep -q "wrote deep.png" err
check "deep.png is a PNG picture" is_png deep.png

# The 2.0 dialect through vesk.pov, into the picture named, over an old one in place.
mkdir pictures
echo old >pictures/old.png
ln -s old.png pictures/flat.png
check "a 2.0 file renders" "$render" flat.inc pictures/flat.png +W80 +H60 2>err
check "a 2.0 file goes through vesk.pov" grep -q "rendering flat.inc (POV-Ray v2.0) with vesk.pov" err
check "it tells the picture's name" grep -q "wrote pictures/flat.png" err
check "the link to the picture stays a link" test -L pictures/flat.png
check "the picture named is a PNG picture" is_png pictures/old.png

# --size sets the picture's size, --view the view; --scene leaves the scene given to
# POV-Ray: the example scene, its framing, the camera made for the view and the
# packing with its spheres gathered by texture.
mkdir kept
check "--view iso --size 96x40 renders" "$render" --view iso --size 96x40 --scene kept flat.inc iso.png 2>err
check "iso.png is 96 x 40" test "$(od -An -tu1 -j16 -N8 iso.png | tr -s ' ')" = " 0 0 0 96 0 0 0 40"
check "the scene is left in kept/" test -s kept/vesk.pov -a -s kept/vesk-frame.inc -a -s kept/vesk-view.inc
check "the camera looks from the front, the right and above" \
  grep -q "^#declare Vesk_View_Forward = <-0.57735026918962" kept/vesk-view.inc
check "the packing given has its spheres in a union for texture 1" \
  sh -c "grep -A1 '^  union {\$' kept/vesk.inc | grep -q 'object { VeskObject scale <75, 75, 75> translate <300.5, 203, 0> }'"
check "and names the texture once" test "$(grep -c 'veskTex1' kept/vesk.inc)" -eq 3
check "and POV-Ray renders it as it is" sh -c "cd kept && povray +Ivesk.pov +Oagain.png +FN +W96 +H40 -D -P >log 2>&1"

# The iso scene of examples/, to copy, renders a packing as it stands.
mkdir iso
cp "$data/../../examples/vesk-iso.pov" "$data/deep-2.0.inc" iso/
mv iso/deep-2.0.inc iso/vesk.inc
check "examples/vesk-iso.pov renders" sh -c "cd iso && povray +Ivesk-iso.pov +Oiso.png +FN +W80 +H60 -D -P >log 2>&1"
check "its picture is a PNG" is_png iso/iso.png

# A name without .inc gets .png added.
cp flat.inc flat.txt
check "a file not named .inc renders" "$render" flat.txt +W80 +H60 2>err
check "its picture is named FILE.png" is_png flat.txt.png

[ $fail -eq 0 ] && echo "povvesk-render: every case as expected"
exit $fail
