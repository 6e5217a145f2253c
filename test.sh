#!/usr/bin/env bash
# Installs what the tests need, builds povvesk and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
setup_packages "${build_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev faketime tmux \
  clang-format git xvfb xdotool x11-apps imagemagick \
  lintian dpkg-dev binutils file man-db groff-base povray
setup_build
ctest --test-dir build --output-on-failure -j "$(nproc)"
