#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The running window names the desktop entry it belongs to: its WM_CLASS is the entry's
# StartupWMClass, which X11 docks match. Qt versions that also put the desktop file name on
# the window (_KDE_NET_WM_DESKTOP_FILE) must give the entry's id; desktop_name_test checks
# the name Qt is given, which Wayland uses as the app id. Run inside xvfb-run -a.
#   desktop_identity_test.sh VELDARIN DESKTOP-ENTRY
set -uo pipefail
# xdotool matches titles with the C library's regular expressions: the Cyrillic ones need a
# UTF-8 locale, whatever the session has.
export LC_ALL=C.UTF-8
bin=$1 entry=$2
id=$(basename "$entry" .desktop)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Icon)" = "$id" ] || fail "Icon=$(key Icon) in $entry, not $id"
[ "$(key Exec)" = "$(basename "$bin")" ] || fail "Exec=$(key Exec) in $entry, not $(basename "$bin")"

"$bin" &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^Вельдарин$' | head -1)
[ -n "$window" ] || fail "no window"

# WM_CLASS(STRING) = "veldarin", "veldarin"
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/.* = "\(.*\)", "\(.*\)"$/\2/p')
desktop_file=$(xprop -id "$window" _KDE_NET_WM_DESKTOP_FILE | sed -n 's/.* = "\(.*\)"$/\1/p')
echo "WM_CLASS class \"$wm_class\", desktop file \"$desktop_file\""
[ "$wm_class" = "$(key StartupWMClass)" ] || fail "StartupWMClass=$(key StartupWMClass), the window's class is $wm_class"
[ -z "$desktop_file" ] || [ "$desktop_file" = "$id" ] || fail "the window names the desktop file \"$desktop_file\", not $id"
echo "desktop identity: ok"
