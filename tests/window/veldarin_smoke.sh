#!/usr/bin/env bash
# The program itself on an X server: it shows at its size, starts a run at a click on
# Start, and ends with status 0 when its window is closed during the run.
#   veldarin_smoke.sh VELDARIN WM-CLOSE SCREENSHOT-DIR     (run inside xvfb-run -a)
set -uo pipefail
bin=$1 wmclose=$2 shots=$3
mkdir -p "$shots"

fail() { echo "veldarin_smoke: $*" >&2; exit 1; }

# Mean brightness of the plot area, 1 when it is all white.
plot_mean() {
    import -window root "$1"
    convert "$1" -crop "389x333+$((X + 10))+$((Y + 226))" -format '%[fx:mean]' info:
}

"$bin" &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT

id=$(timeout 20 xdotool search --sync --name '^Вельдарин$' | head -1)
[ -n "$id" ] || fail "no window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$id")"
[ "$WIDTH" = 408 ] && [ "$HEIGHT" = 569 ] || fail "window is ${WIDTH}x${HEIGHT}"
[ "$(plot_mean "$shots/ready.png")" = 1 ] || fail "the plot is not empty at start-up"

# The middle of btnStart: frame at (120, 1200) twips, button at (120, 360), 2175 x 375.
xdotool mousemove $((X + 88)) $((Y + 116)) click 1
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
mean=$(plot_mean "$shots/running.png")
[ "$mean" != 1 ] || fail "no plot after Start"

"$wmclose" "$id" || fail "could not ask the window to close"
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running 10 s after the window was closed"
wait "$pid"
status=$?
trap - EXIT
[ "$status" = 0 ] || fail "exit status $status"
echo "veldarin_smoke: ok"
