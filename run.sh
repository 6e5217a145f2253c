#!/usr/bin/env bash
# Installs what building needs, builds the program alone into build-run/ (only what
# changed since the last run) and runs it: ./run.sh OUTFILE
set -euo pipefail
. "$(dirname "$0")/tools/setup.sh"
setup_packages "${build_packages[@]}"
build_program
exec "$povvesk_root/build-run/povvesk" "$@"
