#!/usr/bin/env bash
# Installs the Debian 12 packages that Terravane needs, and only those that are missing, so a
# second run costs a second. Runs apt-get update only when something is missing.
#   install-deps.sh run    what building and running the programs needs
#   install-deps.sh test   that, and what the tests, the benchmarks and the cross build need
set -euo pipefail

RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libjpeg-dev libx11-dev libxtst-dev libxrandr-dev
  fonts-dejavu-core fonts-liberation
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick openbox fluxbox python3
  clang libclang-rt-14-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine64 gcc-mingw-w64-x86-64
)

case "${1:-test}" in
  run) packages=("${RUN_PACKAGES[@]}") ;;
  test) packages=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

# Whether installing is possible at all is found out before anything is said to be installed.
# debconf asks no question: sudo resets the environment, so apt-get is given its front end by env.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
    echo "install-deps: installing them needs root, and sudo is not installed. Install them as root" >&2
    echo "install-deps: (su -c 'apt-get install ${missing[*]}'), then run the same command again." >&2
    exit 1
  fi
  as_root=(sudo "${as_root[@]}")
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
