#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-private-dev qt6-svg-dev libgl-dev libglib2.0-dev
  libqcustomplot-dev libqcustomplot2.1-qt6 help2man
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core libxcb1-dev libxcb-xtest0-dev xfonts-base openbox
  qt6-translations-l10n
  clang libclang-rt-14-dev
  desktop-file-utils appstream librsvg2-bin dpkg-dev file lintian man-db
  slurm-wlm munge parallel
  libboost-dev python3 libpagmo-dev
  pybind11-dev python3-dev python3-numpy python3-pytest python3-pandas python3-distributed python3-matplotlib
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
