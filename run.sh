#!/usr/bin/env bash
# Builds povvesk if needed and runs it: ./run.sh OUTFILE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
. tools/setup.sh
setup_packages "${build_packages[@]}"
setup_build
cd - >/dev/null
exec "$here/build/povvesk" "$@"
