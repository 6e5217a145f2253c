#!/usr/bin/env bash
# The project's own source checks, run by ctest:
#  - platform headers (SDL, curses) are included only by their own backend's file;
#  - every C++ file is formatted by the project's .clang-format.
set -u
cd "$(dirname "$0")/.."
status=0
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find control packing display writer tests bench -name '*.cpp' -o -name '*.h')

for f in $files; do
  if grep -qE '#include *[<"](SDL2?/|SDL\.h|n?curses(w)?/?|n?curses\.h)' "$f"; then
    case "$f" in
      display/terminal_backend.cpp | display/window_backend.cpp | tests/terminal_*.cpp | tests/window_*.cpp) ;;
      *)
        echo "$f: includes a platform header outside its backend" >&2
        status=1
        ;;
    esac
  fi
done

if command -v clang-format >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  if ! clang-format --dry-run -Werror $files; then
    echo "Run clang-format -i on the files above." >&2
    status=1
  fi
fi
exit $status
