#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing. Safe to run
# again: it does nothing when everything is present. SDL2, Xvfb and xdotool
# give the demo its window mode and the test that drives it with real X input.
set -euo pipefail
packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev libfreetype-dev libfontconfig1-dev fonts-dejavu-core
          libsdl2-dev xvfb xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
