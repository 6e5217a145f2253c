#!/usr/bin/env bash
# Builds the Debian package from the sources in a fresh build directory, as a
# packager would, and checks its name, its control fields, its contents and that
# its dependencies cover every shared library the program needs. Leaves the
# package in WORK_DIR/package for the tests that lint and install it.
#   deb_build.sh SOURCE_DIR WORK_DIR CMAKE_GENERATOR DEB_VERSION EXPECTED_FILES
set -euo pipefail
src=$1 work=$2 generator=$3 version=$4 expected=$5

for tool in cpack dpkg-deb dpkg-shlibdeps readelf file; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing (Debian packages cmake, dpkg-dev, binutils, file)"
    exit 1
  fi
done

rm -rf "$work"
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp  # the compiler's and packer's temporary files
if ! { cmake -S "$src" -B "$work/build" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPOVVESK_TESTS=OFF -DPOVVESK_BENCH=OFF &&
  cmake --build "$work/build" --parallel "$(nproc)" &&
  cpack --config "$work/build/CPackConfig.cmake" -B "$work/package"; } >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  echo "FAIL: building the package"
  exit 1
fi

arch=$(dpkg --print-architecture)
deb="$work/package/povvesk_${version}_${arch}.deb"
debs=("$work"/package/*.deb)
if [ ! -f "$deb" ] || [ ${#debs[@]} -ne 1 ]; then
  echo "FAIL: expected the one package $(basename "$deb"), found: ${debs[*]##*/}"
  exit 1
fi
echo "built $(basename "$deb")"

fail=0
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local value
  value=$(field "$1")
  if [ "$value" != "$2" ]; then
    echo "FAIL: $1 is '$value', not '$2'"
    fail=1
  fi
}
expect_field Package povvesk
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section graphics
expect_field Priority optional
expect_field Suggests povray
if ! field Maintainer | grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+>$'; then
  echo "FAIL: Maintainer '$(field Maintainer)' is not 'Name <address>'"
  fail=1
fi
if [ -z "$(field Description | head -n 1)" ] || [ "$(field Description | wc -l)" -lt 2 ]; then
  echo "FAIL: Description needs a synopsis and a long description"
  fail=1
fi

# Contents: the expected files, owned by root.
dpkg-deb -c "$deb" >"$work/contents"
awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" | LC_ALL=C sort >"$work/files"
if ! diff -u <(LC_ALL=C sort "$expected") "$work/files"; then
  echo "FAIL: the package's files differ from the expected list ($expected)"
  fail=1
fi
if awk '$2 != "root/root"' "$work/contents" | grep -q .; then
  echo "FAIL: files not owned by root/root:"
  awk '$2 != "root/root"' "$work/contents"
  fail=1
fi

# Every library the program is linked against comes from a package in Depends.
# The package that ships a library: dpkg knows it under the path in the package,
# which may differ from ldconfig's by a symbolic link or by the /usr merge.
owner_of() {
  local real candidate
  real=$(readlink -f "$1")
  for candidate in "$1" "$(dirname "$1")/$(basename "$real")" "$real" "${real#/usr}"; do
    if dpkg -S "$candidate" >/dev/null 2>&1; then
      dpkg -S "$candidate" | sed -n '1s/:.*//p'
      return
    fi
  done
}
dpkg-deb -x "$deb" "$work/root"
ldconfig -p >"$work/ldconfig"
depends=$(field Depends)
echo "Depends: $depends"
depend_names=$(tr ',|' '\n' <<<"$depends" | awk '{ print $1 }')
while read -r lib; do
  path=$(awk -v lib="$lib" '$1 == lib { print $NF; exit }' "$work/ldconfig")
  if [ -z "$path" ]; then
    echo "FAIL: $lib, needed by povvesk, is not on this system"
    fail=1
    continue
  fi
  owner=$(owner_of "$path")
  if [ -z "$owner" ] || ! grep -qxF "$owner" <<<"$depend_names"; then
    echo "FAIL: povvesk needs $lib (package '${owner:-unknown}'), which Depends does not name"
    fail=1
  else
    echo "  $lib from $owner"
  fi
done < <(readelf -d "$work/root/usr/bin/povvesk" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

if readelf -S "$work/root/usr/bin/povvesk" | grep -q '\.debug_'; then
  echo "FAIL: /usr/bin/povvesk is not stripped"
  fail=1
fi
exit $fail
