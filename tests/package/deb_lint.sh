#!/usr/bin/env bash
# lintian accepts the package: no error and no warning.
#   deb_lint.sh WORK_DIR   (the directory deb_build.sh filled)
set -euo pipefail
work=$1
if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed (Debian package lintian)"
  exit 77
fi
debs=("$work"/package/povvesk_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no package in $work/package"; exit 1; }
# lintian leaves some of its temporary files behind: they go into a folder of this
# test's own.
export TMPDIR=$work/lint-tmp
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT

# initial-upload-closes-no-bugs: the first changelog entry of a package new to
# Debian should close its "intent to package" bug. This package is not uploaded
# to the Debian archive, so there is no such bug to name.
status=0
out=$(lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs \
  --display-info "${debs[0]}" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$out" || true
if [ $status -ne 0 ]; then
  echo "FAIL: lintian reports errors or warnings (status $status)"
  exit 1
fi
echo "lintian: no errors, no warnings"
