#!/usr/bin/env bash
# The manual page as built renders with groff and with man without a warning.
#   manpage.sh MANPAGE.1.gz
set -euo pipefail
page=$1
for tool in groff man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (Debian packages groff-base, man-db)"; exit 1; }
done
fail=0
if ! err=$(zcat "$page" | groff -man -ww -z 2>&1) || [ -n "$err" ]; then
  echo "$err"
  echo "FAIL: groff -man -ww warns"
  fail=1
fi
if ! err=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null) || [ -n "$err" ]; then
  echo "$err"
  echo "FAIL: man --warnings warns"
  fail=1
fi
# Lines wider than the page mean an unbreakable line that man had to overrun.
if wide=$(MANWIDTH=80 LC_ALL=C man -l "$page" 2>/dev/null | awk 'length > 80') && [ -n "$wide" ]; then
  echo "$wide"
  echo "FAIL: lines wider than 80 columns"
  fail=1
fi
[ $fail -eq 0 ] && echo "the manual page renders cleanly at 80 columns"
exit $fail
