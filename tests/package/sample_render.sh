#!/usr/bin/env bash
# POV-Ray renders the sample include file with the scene that the manual page
# gives, and the packing shows in the picture.
#   sample_render.sh MANPAGE_SOURCE SAMPLE_INC WORK_DIR
set -euo pipefail
page=$1 sample=$2 work=$3
if ! command -v povray >/dev/null; then
  echo "SKIP: povray is not installed (Debian package povray)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cp "$sample" "$work/vesk.inc"
# The scene is the first literal block of the RENDERING section, from its #version
# line to the end of the block, with the page's \- turned back into minus signs.
sed -n '/^\.SH RENDERING/,/^\.SH /p' "$page" | sed -n '/^#version 3.7;/,/^\.fi/p' |
  sed '/^\.fi/,$d; s/\\-/-/g' >"$work/scene.pov"
grep -q '#include "vesk.inc"' "$work/scene.pov" || { echo "FAIL: no scene found in $page"; exit 1; }

width=160 height=120
if ! (cd "$work" && timeout 120 povray +Iscene.pov +Oscene.ppm +FP +W$width +H$height -D -P \
  >povray.log 2>&1); then
  cat "$work/povray.log"
  echo "FAIL: povray could not render the scene"
  exit 1
fi
if grep -E 'Parse Warning|Possible Parse Error|Parse Error' "$work/povray.log"; then
  echo "FAIL: povray warns about the scene or the include file"
  exit 1
fi
# The last width*height*3 bytes of the picture are its pixels; the corner pixel
# is background. At least a tenth of the picture must be spheres.
covered=$(tail -c $((width * height * 3)) "$work/scene.ppm" | od -An -v -tu1 -w3 |
  awk 'NR == 1 { bg = $0 } $0 != bg { n++ } END { print n + 0 }')
echo "$covered of $((width * height)) pixels show the packing"
if [ "$covered" -lt $((width * height / 10)) ]; then
  echo "FAIL: the packing does not show"
  exit 1
fi
