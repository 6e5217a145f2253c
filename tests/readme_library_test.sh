#!/usr/bin/env bash
# The README's C++ program, as it stands there, compiled against this build's library
# and run: it writes the include file that the command it prints writes too.
#   readme_library_test.sh README CXX INCLUDE_DIR LIBRARY POVVESK WORK_DIR
set -euo pipefail
readme=$1 cxx=$2 include=$3 library=$4 povvesk=$5 work=$6
rm -rf "$work"
mkdir -p "$work/again"
cd "$work"
# The block between the README's first "```cpp" line and the next fence.
sed -n '/^```cpp$/,/^```$/p' "$readme" | sed '1d;$d' >pack.cpp
if ! grep -q 'povvesk::pack' pack.cpp; then
  echo "FAIL: no program calling povvesk::pack in $readme"
  exit 1
fi
# CXXFLAGS: what the library was built with that its users must link too (the sanitizers).
# shellcheck disable=SC2086
"$cxx" -std=c++20 -O2 ${CXXFLAGS:-} -I"$include" pack.cpp "$library" -o pack
./pack >pack.out
fail=0
check() { # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then
    echo "FAIL: $1"
    fail=1
  fi
}
check "it says what it placed" grep -qE '^3000 of 3000 spheres, volume [0-9]+$' pack.out
command=$(sed -n 2p pack.out)
check "the command it prints" \
  test "$command" = "povvesk --batch --seed 4711 --ray-tracer 1 --bounds 3 --depth 400 --textures 1 --spheres 3000 --min-radius 0.01 --max-radius 75 --distribution 1 vesk.inc"
# That command, run by this build's program in a folder of its own.
(cd again && "$povvesk" ${command#povvesk } 2>/dev/null)
check "the program writes the same file" cmp -s vesk.inc again/vesk.inc
exit $fail
