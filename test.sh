#!/usr/bin/env bash
# Installs what the tests need, builds the web page (build-web/) and povvesk and runs
# every test through ctest; then the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), and each fuzz target for a short while
# (fuzz.sh, build-fuzz/). Warnings are errors in all of these builds.
#   POVVESK_FUZZ_SECONDS   seconds per fuzz target (default 30; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
stage "Checking the Debian packages the tests need"
setup_packages "${build_packages[@]}" libgtest-dev libgmock-dev libbenchmark-dev libchafa-dev faketime \
  tmux clang-format git xvfb xdotool x11-apps xterm kitty libgl1-mesa-dri fonts-dejavu-core \
  imagemagick povray libpng-dev clang \
  lintian dpkg-dev binutils file man-db groff-base python3 python3-numpy python3-ase python3-vtk9 \
  "${web_packages[@]}" chromium
# The sanitizer and libFuzzer runtimes of the clang that is installed.
clang_runtime=$(clang_runtime_package)
[ -z "$clang_runtime" ] || setup_packages "$clang_runtime"
setup_web_build
setup_build
stage "Running the tests (build/)"
ctest --test-dir build --output-on-failure -j "$(nproc)" | tee build/ctest.log

stage "Building with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (log: build-asan.log)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOVVESK_SANITIZE=ON \
  -DPOVVESK_BENCH=OFF -DPOVVESK_WERROR=ON >build-asan.log 2>&1 || { cat build-asan.log >&2; exit 1; }
cmake --build build-asan -j "$(nproc)" >>build-asan.log 2>&1 || { tail -n 60 build-asan.log >&2; exit 1; }
stage "Running the tests with the sanitizers (build-asan/)"
# libfaketime is preloaded in some end-to-end runs; the sanitizers accept it after their own runtime.
ASAN_OPTIONS=verify_asan_link_order=0 ctest --test-dir build-asan --output-on-failure -j "$(nproc)" |
  tee build-asan/ctest.log

fuzz_seconds="${POVVESK_FUZZ_SECONDS:-30}"
if [ "$fuzz_seconds" -gt 0 ]; then
  stage "Fuzzing each target for ${fuzz_seconds}s (build-fuzz/)"
  ./fuzz.sh "$fuzz_seconds"
fi

# One closing line for both runs of the suite (a failure has ended the script already).
passed=0
for n in $(sed -nE 's/.*tests passed, 0 tests failed out of ([0-9]+).*/\1/p' \
  build/ctest.log build-asan/ctest.log); do
  passed=$((passed + n))
done
echo "povvesk: ${passed} passed, 0 failed"
