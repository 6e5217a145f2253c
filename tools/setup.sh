# Shared by run.sh, test.sh, bench.sh and web.sh: installs the Debian packages that
# are missing, then configures and builds povvesk (the web page into build-web/).
#   stage TEXT                  says what the script is doing now
#   setup_packages PACKAGE...   install what is missing (apt-get; sudo when not root)
#   clang_runtime_package       the sanitizer runtime package of the installed clang
#   setup_build [CMAKE ARGS]    configure and build everything into build/ (the tests'
#                               build: warnings are errors), logged in build.log
#   build_program               only the program, into build-run/, showing the build's
#                               progress; configured once, then only what changed
#   setup_npm                   install the npm packages of web/ (three.js for the
#                               page's 3D view, glTF-Validator for the tests) with
#                               npm ci, when package-lock.json changed since
#   setup_web_build             configure and build the web page into build-web/,
#                               logged in build-web.log

povvesk_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

stage() {
  echo "==> $*" >&2
}

setup_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  stage "Installing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "povvesk needs these Debian packages: ${missing[*]}" >&2
      echo "Install them as root: apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
    ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    echo "Could not install: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# From clang 14 on, Debian ships the sanitizer and libFuzzer runtimes of clang N in
# libclang-rt-N-dev; before, clang's own dependencies brought them (nothing to add).
clang_runtime_package() {
  local major
  major=$(clang --version 2>/dev/null | sed -nE '1s/.*clang version ([0-9]+)\..*/\1/p')
  if [ -z "$major" ]; then
    echo "clang is not installed, or its version can't be read" >&2
    return 1
  fi
  [ "$major" -ge 14 ] && echo "libclang-rt-${major}-dev"
  return 0
}

# What building the program needs.
build_packages=(cmake g++ make pkg-config libncurses-dev zlib1g-dev libsdl2-dev libx11-dev
  python3-dev python3-numpy python3-pytest pybind11-dev
  unifont libtinygltf-dev nlohmann-json3-dev)

setup_build() {
  local log="$povvesk_root/build.log"
  stage "Configuring and building into build/ (log: build.log)"
  cmake -S "$povvesk_root" -B "$povvesk_root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPOVVESK_WERROR=ON "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
  cmake --build "$povvesk_root/build" -j "$(nproc)" >>"$log" 2>&1 || { tail -n 60 "$log" >&2; return 1; }
}

build_program() {
  local dir="$povvesk_root/build-run"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    stage "Configuring the program's build in build-run/"
    cmake -S "$povvesk_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOVVESK_TESTS=OFF \
      -DPOVVESK_BENCH=OFF >&2
  fi
  # The build tool checks what changed; with nothing changed this takes a moment.
  stage "Building povvesk in build-run/"
  cmake --build "$dir" --target povvesk povvesk-export -j "$(nproc)" >&2
}

# What building the web page needs: Debian's Emscripten, whose compiler needs acorn
# from node's system folder.
web_packages=(cmake make emscripten node-acorn unifont nodejs libtinygltf-dev nlohmann-json3-dev)

# npm ci once, and again only when the lock file is newer than what it installed; so
# the web build needs the npm registry only the first time.
setup_npm() {
  local web="$povvesk_root/web"
  if ! command -v npm >/dev/null 2>&1; then
    setup_packages npm
  fi
  [ "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ] && return 0
  stage "Installing the npm packages of web/ (npm ci)"
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error) >&2
}

# Configures and builds the web page into build-web/ (the page itself in build-web/page/).
setup_web_build() {
  local log="$povvesk_root/build-web.log"
  setup_npm
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  stage "Configuring and building the web page into build-web/ (log: build-web.log)"
  emcmake cmake -S "$povvesk_root" -B "$povvesk_root/build-web" -DCMAKE_BUILD_TYPE=Release \
    -DPOVVESK_WERROR=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >"$log" 2>&1 ||
    { cat "$log" >&2; return 1; }
  cmake --build "$povvesk_root/build-web" -j "$(nproc)" >>"$log" 2>&1 ||
    { tail -n 60 "$log" | cut -c1-400 >&2; return 1; }
}
