#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program itself on an X server, driven with real mouse and keys:
#  1. it shows at its size with an empty plot, a click on Start starts a run (Tetta 0: a
#     year-long flight), and closing the window during the run ends the program with
#     status 0;
#  2. closing it while the end message is open ends it with status 0 as well;
#  3. a start radius of 0 gives the run-error message, and OK ends it with status 1, as
#     closing the message or the window instead of OK does.
#   veldarin_smoke.sh VELDARIN WM-CLOSE SCREENSHOT-DIR     (run inside xvfb-run -a)
set -uo pipefail
# xdotool matches titles with the C library's regular expressions: the Cyrillic ones need a
# UTF-8 locale, whatever the session has.
export LC_ALL=C.UTF-8
bin=$1 wmclose=$2 shots=$3
mkdir -p "$shots"
pid=

fail() { echo "veldarin_smoke: $*" >&2; exit 1; }
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null' EXIT

launch() {
    "$bin" &
    pid=$!
    id=$(timeout 20 xdotool search --sync --name '^Вельдарин$' | head -1)
    [ -n "$id" ] || fail "no window"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$id")"
}

# A point of the client area given in twips.
click_at() { xdotool mousemove $((X + $1 / 15)) $((Y + $2 / 15)) click 1; }
click_start() { click_at 1327 1747; }  # frame (120, 1200) + button (120, 360), 2175 x 375

# Mean brightness of the plot area, 1 when it is all white.
plot_mean() {
    import -window root "$1"
    convert "$1" -crop "389x333+$((X + 10))+$((Y + 226))" -format '%[fx:mean]' info:
}

wait_box() {
    box=$(timeout 60 xdotool search --sync --name "^$1\$" | head -1)
    [ -n "$box" ] || fail "no message box \"$1\""
    sleep 0.3
}

expect_exit() {
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$2: still running after 10 s"
    wait "$pid"
    local status=$?
    pid=
    [ "$status" = "$1" ] || fail "$2: exit status $status, not $1"
}

launch
[ "$WIDTH" = 408 ] && [ "$HEIGHT" = 569 ] || fail "window is ${WIDTH}x${HEIGHT}"
[ "$(plot_mean "$shots/ready.png")" = 1 ] || fail "the plot is not empty at start-up"
xdotool windowfocus --sync "$id"
click_at 5070 2182  # txtInput(17), Tetta
xdotool key ctrl+a type 0
click_start
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
[ -z "$(xdotool search --name '^Внимание!$')" ] || fail "the run ended within a second"
[ "$(plot_mean "$shots/running.png")" != 1 ] || fail "no plot after Start"
"$wmclose" "$id" || fail "could not ask the window to close"
expect_exit 0 "closed during a run"

launch
click_start
wait_box "Внимание!"
import -window root "$shots/finished.png"
"$wmclose" "$id"
expect_exit 0 "closed with the end message open"

run_error() {
    launch
    xdotool windowfocus --sync "$id"
    click_at 5070 742  # txtInput(16), the start radius
    xdotool key ctrl+a type 0
    click_start
    wait_box "Внимание!"
}

run_error
import -window root "$shots/run-error.png"
xdotool windowfocus --sync "$box" key Return
expect_exit 1 "after the run-error message"

run_error
"$wmclose" "$box"
expect_exit 1 "the run-error message closed"

run_error
"$wmclose" "$id"
expect_exit 1 "the window closed with the run-error message open"

echo "veldarin_smoke: ok"
