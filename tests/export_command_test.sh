#!/usr/bin/env bash
# povvesk-export from the outside: the output's name and form, the command line, and
# a file it cannot read: a message naming the file and line, status 1, and no output
# left behind (an old one kept as it was).
#   export_command_test.sh POVVESK_EXPORT TEST_DATA WORK_DIR
set -euo pipefail
export_cmd=$1 data=$2 work=$3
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
# Nothing in the folder but the files named (no temporary file left behind).
only() { diff <(printf '%s\n' "$@" | LC_ALL=C sort) <(LC_ALL=C ls -A | LC_ALL=C sort); }

# The default name: .glb in place of .inc, or added; a .gltf is JSON.
cp "$data/worked-2.0.inc" flat.inc
cp "$data/deep-1.0.inc" deep
check "flat.inc exports" "$export_cmd" flat.inc 2>err
check "it says what it wrote" grep -q "^povvesk-export: wrote flat.glb: 2 spheres, 1 texture, [0-9]* bytes$" err
check "flat.glb is binary glTF 2.0" test "$(head -c 4 flat.glb)$(od -An -tu4 -j4 -N4 flat.glb | tr -d ' ')" = glTF2
check "a name without .inc gets .glb added" "$export_cmd" deep 2>err
check "deep.glb is written" test "$(head -c 4 deep.glb)" = glTF
check "an OUT ending in .gltf" "$export_cmd" deep out.gltf 2>err
check "out.gltf is JSON with its buffer inside" grep -q '"uri": "data:application/octet-stream;base64,' out.gltf
check "the folder holds the inputs and the three exports" only deep deep.glb err flat.glb flat.inc out.gltf
mkdir sub
check "OUT in another folder" "$export_cmd" flat.inc sub/x.glb 2>err
check "sub/x.glb is the same export as flat.glb" cmp sub/x.glb flat.glb
rm -r sub deep.glb out.gltf

# The bytes of each golden file's export in both forms, as the export has always
# written them (SHA-256), whatever the size of the blocks it is read and written in.
while read -r sum name; do
  inc=${name%.*}.inc
  cp "$data/$inc" "golden-$inc"
  "$export_cmd" "golden-$inc" "golden-$name" 2>err
  check "$name is the export it has always been" \
    test "$(sha256sum <"golden-$name" | cut -d' ' -f1)" = "$sum"
  rm -f "golden-$inc" "golden-$name"
done <<'END'
9447ecd13a70409e472f98f67f7e877054564f7e449f41bcbe25f1ab0715c348 deep-1.0.glb
1cbc09c60c2e0cc3070667a29145df8855183197f292c7de402aa7a8e63210d2 deep-2.0.glb
0a40e3e156830c468a4680c0c437463b6b151217186e7e7ee57033e9ada7de55 soak-0.glb
e5ca673d2ce9812a830cb28fc7730369104d7e9538f8db8cd846b3c9dd5fc5ec soak-1.glb
f782df2b87e09926bb6e95e95cfabf5a5d86543a3d305399823d46196881ad71 soak-2.glb
6d0e44d989e2d8799f5ee1fae1110aa55683f3b21b61eface797ceed6d0d0ae1 worked-1.0.glb
6d0e44d989e2d8799f5ee1fae1110aa55683f3b21b61eface797ceed6d0d0ae1 worked-2.0.glb
61d4ebb1a10f3685567eb34d228cd71377d907077499e19b1386b1ae1a201fd0 deep-1.0.gltf
ff42dbb1cc349ab5c44159312ebd6b9b5aa5a0fd710c019518adf8701dbc55f6 deep-2.0.gltf
572e9d6f001ef32a39f630418ed02efa739e6c3b1dd5f1832804c9b63d7324e4 soak-0.gltf
1194ce19f31aae5f7f4f91eac183376fbe55c43d7b2ea3c52e3c0df4456ca492 soak-1.gltf
75bdba96ee92687a2fb5995dbc274e065815daf81dc9d89b650fb69e9ff4089e soak-2.gltf
7d5e7cc86babf8f6c0c99113a22193c55122fc1f1e0697588a5243cd851ef1fa worked-1.0.gltf
7d5e7cc86babf8f6c0c99113a22193c55122fc1f1e0697588a5243cd851ef1fa worked-2.0.gltf
END
rm -f err

# --instanced: one node for each texture, in either place on the command line.
check "--instanced exports" "$export_cmd" --instanced flat.inc inst.glb 2>err
check "it says what it wrote" grep -q "^povvesk-export: wrote inst.glb: 2 spheres, 1 texture, [0-9]* bytes$" err
check "the instanced export names the extension" grep -q '"extensionsRequired":\["EXT_mesh_gpu_instancing"\]' inst.glb
check "--instanced after the names" "$export_cmd" flat.inc inst2.glb --instanced 2>err
check "is the same export" cmp inst.glb inst2.glb
check "the export without --instanced does not use the extension" sh -c '! grep -q EXT_mesh flat.glb'
# A sphere beyond a float's range, which only the form with a node for each sphere holds.
sed 's/translate <403, 203, 0>/translate <4e+300, 203, 0>/' flat.inc >far.inc
status=0
"$export_cmd" --instanced far.inc 2>err || status=$?
check "a sphere beyond the floats gives status 1 (got $status)" test "$status" -eq 1
check "it says to export without --instanced" grep -q "far.inc: a sphere lies beyond .* without --instanced" err
check "nothing written for it" test ! -e far.glb
check "without --instanced it exports" "$export_cmd" far.inc 2>err
rm inst.glb inst2.glb far.inc far.glb

# The command line: status 2 and the usage.
for args in "" "-x" "flat.inc a.glb b.glb" "flat.inc -o" "--instanced" "--instance flat.inc" \
  "flat.inc picture.png"; do
  status=0
  # shellcheck disable=SC2086
  "$export_cmd" $args 2>err >out || status=$?
  check "'povvesk-export $args' gives status 2 (got $status)" test "$status" -eq 2
done
check "an OUT of another kind is named as such" grep -q "picture.png: the output's name must end in .glb or .gltf" err
check "--help tells the usage on standard output" \
  sh -c "'$export_cmd' --help | grep -q '^Usage: povvesk-export \[--instanced\] FILE \[OUT\]'"
check "--version tells the version" sh -c "'$export_cmd' --version | grep -Eq '^povvesk-export [0-9.]+$'"
check "no output for a wrong command line" only deep err flat.glb flat.inc out

# Files it cannot read: the line named, status 1, an old output kept as it was.
echo "an old export" >old.glb
head -n 25 "$data/worked-2.0.inc" >cut.inc
sed 's/translate <300.5, 203, 0>/translate <300.5, 2O3, 0>/' "$data/worked-2.0.inc" >typo.inc
: >empty.inc
echo '#declare Mine = sphere { <0, 0, 0> 1 }' >mine.inc
mkdir folder.inc
for c in "cut.inc:cut.inc:25: the file ends before the end of the Vesk union: it is cut short" \
  "typo.inc:typo.inc:25: \"2O3\" is not a number (the sphere's centre)" \
  "empty.inc:empty.inc:1: the file is empty" \
  "mine.inc:mine.inc:1: not an include file written by povvesk" \
  "missing.inc:can't read missing.inc: No such file or directory" \
  "folder.inc:can't read folder.inc: it is a folder"; do
  file=${c%%:*} says=${c#*:}
  status=0
  "$export_cmd" "$file" old.glb 2>err || status=$?
  check "$file gives status 1 (got $status)" test "$status" -eq 1
  check "$file: the message is 'povvesk-export: $says' (got '$(cat err)')" \
    grep -qF "povvesk-export: $says" err
  check "$file: the old output is kept" test "$(cat old.glb)" = "an old export"
  status=0
  "$export_cmd" "$file" 2>err || status=$?
  check "$file: nothing written under the default name" test ! -e "${file%.inc}.glb"
done
check "no output or temporary file is left behind" \
  only cut.inc deep empty.inc err flat.glb flat.inc folder.inc mine.inc old.glb out typo.inc

# A folder that cannot be written to.
if [ "$(id -u)" -ne 0 ]; then
  mkdir locked && chmod a-w locked
  status=0
  "$export_cmd" flat.inc locked/x.glb 2>err || status=$?
  check "an unwritable folder gives status 1 (got $status)" test "$status" -eq 1
  check "it says it can't write" grep -q "can't write locked/x.glb" err
  chmod u+w locked
fi
status=0
"$export_cmd" flat.inc no/such/folder.glb 2>err || status=$?
check "a missing folder gives status 1 (got $status)" test "$status" -eq 1
check "it says it can't write" grep -q "can't write no/such/folder.glb: No such file or directory" err

[ $fail -eq 0 ] && echo "povvesk-export: all checks passed"
exit $fail
