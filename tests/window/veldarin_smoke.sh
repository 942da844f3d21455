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
bin=$1 wmclose=$2 shots=$3
source "$(dirname "${BASH_SOURCE[0]}")/smoke_lib.sh"
mkdir -p "$shots"

launch() {
    start_program
    wait_window 'Вельдарин'
    id=$found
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
    wait_window "$1"
    box=$found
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
find_window 'Внимание!' && fail "the run ended within a second"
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
