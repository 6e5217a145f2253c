# Shared by run.sh, test.sh, bench.sh and web.sh: installs the Debian packages that
# are missing, then configures and builds povvesk into build/ (the web page into
# build-web/).
#   setup_packages PACKAGE...   install what is missing (apt-get; sudo when not root)
#   setup_build [CMAKE ARGS]    configure and build into build/
#   setup_web_build             configure and build the web page into build-web/

setup_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}" >&2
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
    ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "Could not install: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# What building the program needs.
build_packages=(cmake g++ make pkg-config libncurses-dev libsdl2-dev unifont)

setup_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >build.log 2>&1 || { cat build.log >&2; return 1; }
  cmake --build build -j "$(nproc)" >>build.log 2>&1 || { tail -n 60 build.log >&2; return 1; }
}

# What building the web page needs: Debian's Emscripten, whose compiler needs acorn
# from node's system folder.
web_packages=(cmake make emscripten node-acorn unifont)

# Configures and builds the web page into build-web/ (the page itself in build-web/page/).
setup_web_build() {
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >build-web.log 2>&1 || { cat build-web.log >&2; return 1; }
  cmake --build build-web -j "$(nproc)" >>build-web.log 2>&1 || { tail -n 60 build-web.log | cut -c1-400 >&2; return 1; }
}
