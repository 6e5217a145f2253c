#!/usr/bin/env bash
# The library as a user's program meets it: this build's library installed alone
# (`cmake --install --component library`) into a scratch prefix, examples/ built
# against it as a project of its own (find_package) and examples/pack.cpp compiled by
# hand with pkg-config, each run; what each writes is what `povvesk --batch` writes for
# the command it prints, byte for byte. The README shows that very program, and the
# programs need nothing of the screen.
#   library_example.sh BUILD_DIR SOURCE_DIR CXX POVVESK WORK_DIR
set -euo pipefail
build=$1 src=$2 cxx=$3 povvesk=$(realpath "$4") work=$5
examples=$src/examples

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
fail=0
check() { # check DESCRIPTION COMMAND...
  if ! "${@:2}"; then
    echo "FAIL: $1"
    fail=1
  fi
}
for tool in cmake pkg-config readelf; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (Debian packages cmake, pkg-config, binutils)"; exit 1; }
done

# The README's C++ block, between its first "```cpp" line and the next fence.
sed -n '/^```cpp$/,/^```$/p' "$src/README.md" | sed '1d;$d' >"$work/readme.cpp"
if ! diff -u "$examples/pack.cpp" "$work/readme.cpp"; then
  echo "FAIL: the README's C++ program is not examples/pack.cpp"
  fail=1
fi

if ! cmake --install "$build" --component library --prefix "$prefix" >"$work/install.log"; then
  cat "$work/install.log"
  echo "FAIL: cmake --install --component library"
  exit 1
fi
pc=$(find "$prefix" -path '*/pkgconfig/povvesk.pc' | head -n 1)
[ -n "$pc" ] || { echo "FAIL: no povvesk.pc under $prefix"; exit 1; }
check "povvesk.pc names the prefix it was installed to" \
  grep -qxF "prefix=$prefix" "$pc"
targets=$(find "$prefix" -name povveskTargets.cmake | head -n 1)
check "the CMake package exports povvesk::povvesk, a static library" \
  grep -qF "add_library(povvesk::povvesk STATIC IMPORTED)" "$targets"
check "povvesk::povvesk brings no other library into the programs that link it" \
  test -z "$(grep INTERFACE_LINK_LIBRARIES "$targets")"

# Runs the program $1 in folder $2; its output file is the batch run's for the command
# it printed.
run_and_compare() {
  local program=$1 dir=$2 what=$3 command
  mkdir -p "$dir/again"
  if ! (cd "$dir" && "$program" >out 2>err); then
    cat "$dir/err"
    check "$what runs" false
    return
  fi
  check "$what says what it placed" grep -qE '^3000 of 3000 spheres, volume [0-9]+$' "$dir/out"
  command=$(sed -n 2p "$dir/out")
  check "$what prints the command that writes its file again" test "$command" = \
    "povvesk --batch --seed 4711 --ray-tracer 1 --bounds 3 --depth 400 --textures 1 --spheres 3000 --min-radius 0.01 --max-radius 75 --distribution 1 vesk.inc"
  # shellcheck disable=SC2086  # the command's words, none of them with a blank
  (cd "$dir/again" && "$povvesk" ${command#povvesk } 2>/dev/null) ||
    check "povvesk runs $what's command" false
  check "$what writes the file povvesk --batch writes" cmp "$dir/vesk.inc" "$dir/again/vesk.inc"
  # The C++ and C run-time libraries and nothing else: no curses, SDL or X11.
  local needed
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
    grep -Ev '^(libstdc\+\+|libm|libgcc_s|libc)\.so' || true)
  check "$what needs no library but C++'s and C's (it needs: $needed)" test -z "$needed"
}

# examples/ as a project of one's own, found through CMAKE_PREFIX_PATH.
if cmake -S "$examples" -B "$work/cmake-build" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake-build" >>"$work/cmake.log" 2>&1; then
  run_and_compare "$work/cmake-build/pack" "$work/cmake-run" "the CMake project's pack"
else
  tail -n 30 "$work/cmake.log"
  check "examples/ configures and builds with find_package(povvesk)" false
fi

# The same program by hand: the compiler's own default language, and pkg-config's flags.
if flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs povvesk) &&
  # shellcheck disable=SC2086  # the flags are words
  "$cxx" "$examples/pack.cpp" $flags -o "$work/pack" 2>"$work/cxx.log"; then
  run_and_compare "$work/pack" "$work/pkg-config-run" "pack built with pkg-config"
else
  cat "$work/cxx.log"
  check "c++ pack.cpp \$(pkg-config --cflags --libs povvesk) compiles and links" false
fi

[ $fail -eq 0 ] && echo "the installed library: examples/ built with find_package and with pkg-config, each writes the batch run's file"
exit $fail
