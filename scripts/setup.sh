#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the saver need.
# Does nothing when everything is already present.
set -euo pipefail

PACKAGES=(
  cmake make g++ clang ninja-build pkg-config
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  googletest libgtest-dev
  libstb-dev libvorbis-dev libogg-dev
  # Wine's Vulkan layer writes an error line at every start when the Vulkan loader is missing.
  wine wine64 wine32:i386 libvulkan1 libvulkan1:i386
  libgl1-mesa-dri libglx-mesa0 libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386
  libasound2-plugins:i386 libasound2:i386
  xvfb xdotool x11-utils x11-apps imagemagick
  unar gzip
  libclang-rt-14-dev
  alsa-utils sox
  fonts-dejavu-core
  nsis
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
