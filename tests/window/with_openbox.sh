#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a Russian session under the openbox window manager (inside
# xvfb-run -a), as a user's desktop would have it.
#   with_openbox.sh COMMAND [ARGUMENTS...]
set -uo pipefail
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null' EXIT
# Openbox is ready once it has put its check window on the root window: within a second
# on an idle machine, many more while a parallel build and test run load every core.
for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "with_openbox: no window manager" >&2; exit 1; }
LANG=ru_RU.UTF-8 LANGUAGE= LC_ALL= "$@"
