#!/usr/bin/env bash
# The project's own source checks, run by ctest:
#  - platform headers (SDL, curses) are included only by their own backend's file;
#  - the layers include only what lies beneath them: core/ nothing of the project's
#    own but itself; packing/ core/ and itself; writer/ those and itself; the library
#    (library/, include/) those, itself and its public header: nothing of display/ or
#    control/; the Python module (python/) the same;
#  - every C++ file is formatted by the project's .clang-format.
set -u
cd "$(dirname "$0")/.."
status=0
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find control packing display writer tests bench -name '*.cpp' -o -name '*.h')

for f in $files; do
  if grep -qE '#include *[<"](SDL2?/|SDL\.h|n?curses(w)?/?|n?curses\.h)' "$f"; then
    case "$f" in
      display/terminal/*.cpp | display/window/* | tests/terminal_*.cpp | tests/window_*.cpp) ;;
      *)
        echo "$f: includes a platform header outside its backend" >&2
        status=1
        ;;
    esac
  fi
done

# Prints the project headers that file $1 includes, one a line ("display/screen.h").
own_includes() {
  sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$1"
}

for f in $files; do
  case "$f" in
    core/*) allowed='^core/' ;;
    packing/*) allowed='^(core/|packing/)' ;;
    writer/*) allowed='^(core/|packing/|writer/)' ;;
    library/* | include/* | python/*) allowed='^(core/|packing/|writer/|library/|povvesk/)' ;;
    *) continue ;;
  esac
  for inc in $(own_includes "$f"); do
    if ! [[ $inc =~ $allowed ]]; then
      echo "$f: includes $inc, which lies above or beside its layer" >&2
      status=1
    fi
  done
done

if command -v clang-format >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  if ! clang-format --dry-run -Werror $files; then
    echo "Run clang-format -i on the files above." >&2
    status=1
  fi
fi
exit $status
