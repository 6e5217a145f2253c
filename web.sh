#!/usr/bin/env bash
# Builds the web page into build-web/page/ and serves it at http://127.0.0.1:8000/
# (the loopback address only; POVVESK_WEB_PORT chooses another port).
#   ./web.sh           build and serve (Ctrl+C stops)
#   ./web.sh --build   build only
# The page is a folder of static files: any static server can serve it.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
setup_packages "${web_packages[@]}" python3
setup_web_build
[ "${1:-}" = --build ] && exit 0
# Says the address once it serves there, or in one line that the port is taken.
exec python3 tools/serve_page.py "${POVVESK_WEB_PORT:-8000}" build-web/page
