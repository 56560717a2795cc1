#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing, benchmarking and
# taking screenshots of Tessaview needs. Quiet when everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-translations-l10n libgl-dev
  qt6-svg-dev qt6-webengine-dev libqscintilla2-qt6-dev
  libpugixml-dev nlohmann-json3-dev libudev-dev libcurl4-openssl-dev libzstd-dev liblz4-dev libxxhash-dev
  fonts-nanum fonts-nanum-coding
  adb python3 python3-pyftpdlib
  libbenchmark-dev
  clang libclang-rt-14-dev g++-mingw-w64-x86-64-posix
  xvfb xauth xdotool x11-apps x11-utils imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
