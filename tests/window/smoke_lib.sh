# SPDX-License-Identifier: GPL-3.0-or-later
# What the smoke tests of the program on an X server share; sourced, after `bin` (the
# program) is set. The program runs in the session's locale; only xdotool gets one of its own.

me=$(basename "$0" .sh)
pid=

fail() { echo "$me: $*" >&2; exit 1; }

# xdotool in a UTF-8 locale, whatever the session has.
xdo() { LC_ALL=C.UTF-8 xdotool "$@"; }

stop_program() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; }
trap stop_program EXIT

start_program() {
    "$bin" &
    pid=$!
}

# A window of the program titled exactly TITLE, now: its id in $found. The titles are
# compared here, as getwindowname prints them: xdotool's --name cannot match a Cyrillic
# title that the program sets in a non-UTF-8 or missing locale (a Russian session on a
# machine without ru_RU), whatever xdotool's own locale.
find_window() {
    for found in $(xdo search --pid "$pid" 2>/dev/null); do
        [ "$(xdo getwindowname "$found" 2>/dev/null)" = "$1" ] && return 0
    done
    found=
    return 1
}

# The same, waiting up to 60 s for it to show.
wait_window() {
    for _ in $(seq 600); do
        if find_window "$1"; then
            sleep 0.5
            return 0
        fi
        sleep 0.1
    done
    fail "no window \"$1\""
}

# The program ends within 10 s with STATUS:   expect_exit STATUS WHAT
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
