#!/usr/bin/env bash
# Installs the package with dpkg into a root folder of the test's own, with a package
# database of its own there (dpkg --root), so the machine's packages and its package
# database are never touched and an installed povvesk is left as it is. Then runs the
# installed povvesk from that folder (in a pseudo-terminal, with the clock stopped,
# answering the dialogue as the installed sample include file was made, so the file it
# writes must be the sample to the byte), builds the installed library's example
# against it, reads its manual page with man, and purges
# the package again, checking that nothing of it is left. Runs as any user: as one
# other than root, dpkg is told that it may (--force-not-root), and the files are then
# the user's.
#   deb_install.sh WORK_DIR   (the directory deb_build.sh filled)
set -euo pipefail
work=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pty.sh"
sample_tool=$work/build/packaging/povvesk_sample

for tool in dpkg dpkg-deb dpkg-query; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing: this is not a Debian system"
    exit 77
  fi
done
for tool in man tmux cmake c++ pkg-config; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing (Debian packages man-db, tmux, cmake, g++, pkg-config)"
    exit 1
  fi
done
faketime_lib=
for f in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  [ -f "$f" ] && faketime_lib=$f && break
done
[ -n "$faketime_lib" ] || { echo "FAIL: libfaketime is missing (Debian package faketime)"; exit 1; }
debs=("$work"/package/povvesk_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: no package in $work/package"; exit 1; }
[ -x "$sample_tool" ] || { echo "FAIL: no $sample_tool"; exit 1; }

run=$(mktemp -d)
root=$run/root
admin=$root/var/lib/dpkg
pty_init "$run"
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  pty_stop
  rm -rf "$run"
}
trap cleanup EXIT

# The database of the scratch root: empty, but for the packages the package depends
# on, copied from the machine's database as they are installed here (and without
# files), so that dpkg checks the dependencies against this machine. A package named
# twice (python3, with a lower and an upper bound) is copied once.
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
: >"$admin/available"
while read -r dep; do
  [ -n "$dep" ] || continue
  if ! dpkg-query -s "$dep" >>"$admin/status" 2>/dev/null; then
    echo "FAIL: povvesk depends on $dep, which is not installed on this machine"
    exit 1
  fi
  echo >>"$admin/status"
  : >"$admin/info/$(dpkg-query -W -f='${binary:Package}' "$dep").list"
done < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*//' | awk '{ print $1 }' | sort -u)

# Every dpkg call names the scratch root and a log file of its own; the machine's
# database is only read, by dpkg-query, for the dependencies above. Some Debian
# images leave manual pages and documents out of every package they install
# (path-exclude in /etc/dpkg/dpkg.cfg.d); this package's are part of the test.
dpkg_here() {
  local force=()
  [ "$(id -u)" -eq 0 ] || force=(--force-not-root)
  dpkg "${force[@]}" --root="$root" --log="$run/dpkg-history.log" "$@"
}
if ! dpkg_here --path-include='/usr/share/man/man1/povvesk.1.gz' \
  --path-include='/usr/share/doc/povvesk/*' -i "$deb" >"$run/dpkg.log" 2>&1; then
  cat "$run/dpkg.log"
  echo "FAIL: dpkg --root -i $(basename "$deb")"
  exit 1
fi
echo "installed $(basename "$deb") into a scratch root"

fail=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what"
    fail=1
  fi
}

check "dpkg of the scratch root knows povvesk as installed" \
  test "$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' povvesk 2>/dev/null)" = "ii "
export PATH="$root/usr/bin:$PATH"
check "povvesk from PATH is the installed one" test "$(command -v povvesk)" = "$root/usr/bin/povvesk"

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
# the sample's moment (libfaketime with an absolute time; the monotonic clock, which
# only paces the screen, keeps running).
sample=$root/usr/share/povvesk/sample.inc
clock=$(date -u -d "@$("$sample_tool" --clock)" '+%Y-%m-%d %H:%M:%S')
mapfile -t answers < <("$sample_tool" --answers)
prompts=("Enter Ray Tracer" "Enter Type of Bounds" "Enter zmax" "Enter Number Textures"
  "Enter Max Spheres" "Enter Min Radius" "Enter Max Radius" "Enter Distribution Type")
pty_start "cd '$run' && env -u DISPLAY -u WAYLAND_DISPLAY HOME='$run' TZ=UTC LANG=C.UTF-8 \
  LD_PRELOAD='$faketime_lib' FAKETIME='$clock' FAKETIME_DONT_FAKE_MONOTONIC=1 \
  povvesk vesk.inc; echo \$? >'$run/status'"
ran=1
for i in "${!prompts[@]}"; do
  if ! pty_wait "${prompts[$i]}" 60; then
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
  for ((i = 0; i < 600; i++)); do
    [ -s "$run/status" ] && break
    sleep 0.1
  done
  check "povvesk ends after W" test -s "$run/status"
  check "povvesk exits with 0 after W (got '$(cat "$run/status" 2>/dev/null)')" \
    test "$(cat "$run/status" 2>/dev/null)" = 0
  if ! cmp "$run/vesk.inc" "$sample"; then
    diff "$run/vesk.inc" "$sample" | head -n 20
    check "the file written is the installed sample, byte for byte" false
  else
    echo "the run in a terminal wrote the sample include file, byte for byte"
  fi
fi
pty_stop

# The installed example scene renders that file, as the manual page tells.
share=$root/usr/share/povvesk
if [ -f "$share/vesk.pov" ] && [ -s "$run/vesk.inc" ] && command -v povray >/dev/null; then
  cp "$share/vesk.pov" "$share/vesk-frame.inc" "$run/"
  if (cd "$run" && HOME=$run timeout 120 povray +Ivesk.pov +Ovesk.png +W160 +H120 -D -P \
    >povray.log 2>&1) && [ -s "$run/vesk.png" ]; then
    echo "povray rendered the installed vesk.pov with the file written"
  else
    tail -n 20 "$run/povray.log"
    check "povray renders the installed vesk.pov with the file written" false
  fi
fi

# The installed povvesk-export writes that file as binary glTF.
if [ -s "$run/vesk.inc" ]; then
  if (cd "$run" && povvesk-export vesk.inc) >"$run/export.log" 2>&1 &&
    [ "$(head -c 4 "$run/vesk.glb" 2>/dev/null)" = glTF ]; then
    echo "the installed povvesk-export wrote vesk.glb: $(cat "$run/export.log")"
  else
    cat "$run/export.log"
    check "the installed povvesk-export writes vesk.glb from the file written" false
  fi
fi

# The installed library, as a program of one's own uses it: the installed example built
# with find_package and by hand with pkg-config (the file names /usr, which lies under
# the scratch root here), each run; each writes what the installed povvesk --batch
# writes for the command it prints.
example=$root/usr/share/doc/povvesk/examples
pc=$(find "$root/usr/lib" -path '*/pkgconfig/povvesk.pc' | head -n 1)
library_run() { # library_run PROGRAM DIR WHAT
  local command
  mkdir -p "$2/again"
  if ! (cd "$2" && "$1" >out 2>err); then
    cat "$2/err"
    check "$3 runs" false
    return
  fi
  command=$(sed -n 2p "$2/out")
  # shellcheck disable=SC2086  # the command's words, none of them with a blank
  (cd "$2/again" && $command 2>/dev/null) || check "the installed povvesk runs $3's command" false
  if cmp -s "$2/vesk.inc" "$2/again/vesk.inc"; then
    echo "$3 wrote what povvesk --batch writes: $(head -n 1 "$2/out")"
  else
    check "$3 writes the file the installed povvesk --batch writes" false
  fi
}
if [ ! -f "$example/pack.cpp" ] || [ -z "$pc" ]; then
  check "the package installs the library's example and povvesk.pc" false
else
  if cmake -S "$example" -B "$run/pack-cmake" -DCMAKE_PREFIX_PATH="$root/usr" \
    >"$run/pack-cmake.log" 2>&1 && cmake --build "$run/pack-cmake" >>"$run/pack-cmake.log" 2>&1; then
    check "find_package found the installed povvesk" \
      grep -qxF "povvesk_DIR:PATH=$(dirname "$pc" | sed 's|/pkgconfig$||')/cmake/povvesk" \
      "$run/pack-cmake/CMakeCache.txt"
    library_run "$run/pack-cmake/pack" "$run/pack-cmake-run" "the example built with find_package"
  else
    tail -n 20 "$run/pack-cmake.log"
    check "the installed example builds with find_package(povvesk)" false
  fi
  # shellcheck disable=SC2046  # pkg-config's flags are words
  if c++ "$example/pack.cpp" $(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$(dirname "$pc") \
    pkg-config --cflags --libs povvesk) -o "$run/pack" 2>"$run/pack.log"; then
    library_run "$run/pack" "$run/pack-run" "the example built with pkg-config"
  else
    cat "$run/pack.log"
    check "the installed example builds with pkg-config's flags" false
  fi
fi

# The manual page, found by man in the installed tree.
export MANPATH=$root/usr/share/man
check "man finds the installed page" \
  test "$(man -w povvesk 2>/dev/null)" = "$root/usr/share/man/man1/povvesk.1.gz"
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

# Purged, nothing of the package is left in the scratch root.
files=$(dpkg-query --admindir="$admin" -L povvesk | grep -v '^/\.$')
dpkg_here --purge povvesk >"$run/dpkg.log" 2>&1 ||
  { cat "$run/dpkg.log"; check "dpkg --root --purge povvesk" false; }
check "dpkg of the scratch root knows no povvesk after the purge" \
  test -z "$(dpkg-query --admindir="$admin" -W -f='${Status}' povvesk 2>/dev/null |
    grep -v not-installed || true)"
while read -r path; do
  case $path in
    /usr | /usr/bin | /usr/share | /usr/share/doc | /usr/share/man | /usr/share/man/man1) ;;
    *) check "$path is removed" test ! -e "$root$path" ;;
  esac
done <<<"$files"
[ $fail -eq 0 ] && echo "installed, ran, read the manual page and purged, in a scratch root: all as expected"
exit $fail
