#!/usr/bin/env bash
# cmake --install puts exactly the expected files under the prefix, with the
# permissions a Debian package wants, and the manual page compressed without a
# name or date in its header.
#   install_tree.sh BUILD_DIR WORK_DIR EXPECTED_FILES
set -euo pipefail
build=$1 work=$2 expected=$3

rm -rf "$work"
mkdir -p "$work"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log"

(cd "$work/root" && find . -mindepth 1 ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/files"
if ! diff -u <(LC_ALL=C sort "$expected") "$work/files"; then
  echo "FAIL: the installed files differ from the expected list ($expected)"
  exit 1
fi

fail=0
while read -r mode path; do
  case $path in
    usr/bin/*) want=755 ;;
    *) want=644 ;;
  esac
  [ -d "$work/root/$path" ] && want=755
  if [ "$mode" != "$want" ]; then
    echo "FAIL: $path has mode $mode, not $want"
    fail=1
  fi
done < <(cd "$work/root" && find . -mindepth 1 -printf '%m %P\n')

# Compressed by gzip -n: the flags byte has no file name bit and the time is 0.
for gz in usr/share/man/man1/povvesk.1.gz usr/share/doc/povvesk/changelog.Debian.gz; do
  header=$(od -An -v -tu1 -N8 "$work/root/$gz" | tr -s ' ' | sed 's/^ //')
  read -r id1 id2 method flags t0 t1 t2 t3 <<<"$header"
  if [ "$id1 $id2 $method" != "31 139 8" ] || [ $((flags & 8)) -ne 0 ] ||
    [ "$t0$t1$t2$t3" != "0000" ]; then
    echo "FAIL: $gz is not gzip -n output (header $header)"
    fail=1
  fi
  gzip -t "$work/root/$gz" || fail=1
done

[ $fail -eq 0 ] && echo "installed tree as expected: $(wc -l <"$work/files") files"
exit $fail
