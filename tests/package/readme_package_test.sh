#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the README's commands that build and install the Debian package, as a reader copies
# them, with apt's installation simulated: they must find the package cpack makes, of
# whatever version, and apt must take it as a file.
#   readme_package_test.sh README.md BUILD-DIR VERSION
set -uo pipefail
readme=$1 build=$2 version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
make_line=$(grep -m1 '^deb=\$(cd build && cpack' "$readme") || fail "the README has no line deb=\$(cd build && cpack ...)"
install_line=$(grep -m1 '^sudo apt install "\$deb"' "$readme") || fail "the README has no line sudo apt install \"\$deb\""
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$(realpath "$build")" "$work/build"
cd "$work" || exit 1
eval "$make_line" 2>"$work/cpack.err" || { cat "$work/cpack.err"; fail "the README's cpack line failed"; }
[ -f "$deb" ] || fail "the README's cpack line gave '$deb', not a file"
[[ $(basename "$deb") == veldarin_${version}_*.deb ]] || fail "the package is $(basename "$deb"), not of version $version"
# The install line with apt-get's simulation for sudo apt: nothing is installed.
simulated=${install_line/#sudo apt install/apt-get install --simulate}
out=$(eval "$simulated" 2>&1) || { echo "$out"; fail "apt does not take the README's package: $simulated"; }
grep -q "^Inst veldarin (${version//./\\.} " <<<"$out" || { echo "$out"; fail "apt would not install veldarin $version"; }
echo "README package commands: ok ($(basename "$deb"))"
