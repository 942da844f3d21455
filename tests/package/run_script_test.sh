#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/run.sh without a display says so in one line and stops before it installs or
# builds anything; with any way to show a window it goes on. It runs from a copy whose
# deps.sh only notes that it was reached.   run_script_test.sh RUN.SH
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir "$work/scripts"
cp "$1" "$work/scripts/run.sh"
printf 'echo reached > "%s/deps-reached"\nexit 3\n' "$work" > "$work/scripts/deps.sh"

run() {
    rm -f "$work/deps-reached"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" bash "$work/scripts/run.sh" \
        >"$work/out" 2>"$work/err"
}

run
status=$?
[ "$status" = 1 ] || fail "no display: exit status $status, not 1"
[ ! -e "$work/deps-reached" ] || fail "no display: went on to install and build"
[ ! -s "$work/out" ] || fail "no display: wrote to stdout: $(cat "$work/out")"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q 'needs a display' "$work/err" \
    || fail "no display: stderr is not the one line about the display: $(cat "$work/err")"

for display in DISPLAY=:99 WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=offscreen; do
    run "$display"
    [ -e "$work/deps-reached" ] || fail "$display: stopped before installing: $(cat "$work/err")"
done

[ "$failures" = 0 ] || exit 1
echo "run.sh without a display: ok"
