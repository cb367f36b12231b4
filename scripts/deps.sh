#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing skyduel need.
# Only what is missing is installed; run as root or with sudo available.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libsdl2-dev
  libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libavformat-dev libavcodec-dev libswresample-dev libswscale-dev libavutil-dev
  libfluidsynth-dev timgm6mb-soundfont
  libosmesa6-dev
  libenet-dev
  lld  # the game's release link lays out its start-up code first (src/CMakeLists.txt)
)
# The test suite also drives the real SDL backend under a virtual X server
# and checks our pictures with outside readers.
TEST_PACKAGES=(xvfb xauth imagemagick netpbm desktop-file-utils man-db sox ffmpeg fluidsynth)
# scripts/fuzz.sh installs what fuzzing needs itself (clang libclang-rt-14-dev);
# CI replays the fuzz targets' inputs without them.

want=("${PACKAGES[@]}")
if [ "${1:-}" = "--test" ]; then
  want+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
