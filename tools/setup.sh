# Shared by run.sh, test.sh and bench.sh: installs the Debian packages that are
# missing, then configures and builds povvesk into build/.
#   setup_packages PACKAGE...   install what is missing (apt-get; sudo when not root)
#   setup_build [CMAKE ARGS]    configure and build into build/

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
