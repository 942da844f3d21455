#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The scalable icon is the same picture as the PNGs: rendered at each of their sizes it
# differs from them by little more than anti-aliasing (a continent left out already
# doubles the difference at 256 pixels).   icon_test.sh ICONS-DIR OUT-DIR
set -euo pipefail
icons=$1 out=$2
mkdir -p "$out"
limit=0.085
for size in 16 32 48 256; do
    rsvg-convert -w "$size" -h "$size" "$icons/icon.svg" -o "$out/icon-$size.png"
    convert "$out/icon-$size.png" -background white -alpha remove "$out/svg-$size.png"
    convert "$icons/icon-$size.png" -background white -alpha remove "$out/png-$size.png"
    # "4837.55 (0.0738163)": the second figure is the normalised RMSE.
    rmse=$(compare -metric RMSE "$out/svg-$size.png" "$out/png-$size.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/') || true
    echo "icon $size px: difference $rmse (limit $limit)"
    awk -v d="$rmse" -v l="$limit" 'BEGIN { exit !(d != "" && d + 0 < l) }' \
        || { echo "icon.svg does not match icon-$size.png; renders in $out" >&2; exit 1; }
done
