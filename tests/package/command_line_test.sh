#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# veldarin --help and --version answer and exit 0 without a display; other arguments are
# ignored; the man page carries the same version and options.
#   command_line_test.sh VELDARIN MAN-PAGE VERSION
set -uo pipefail
bin=$1 page=$2 version=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# No display at all: a QApplication created by mistake would abort here.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$@"; }

version_text="veldarin $version"
errors=$(mktemp)
while IFS='|' read -r args expected; do
    # shellcheck disable=SC2086
    out=$(nodisplay "$bin" $args 2>"$errors")
    status=$?
    err=$(cat "$errors")
    [ "$status" = 0 ] || fail "veldarin $args: exit status $status"
    [ -z "$err" ] || fail "veldarin $args: wrote to stderr: $err"
    case $expected in
        version) [ "$out" = "$version_text" ] || fail "veldarin $args printed '$out', not '$version_text'" ;;
        help) grep -q '^Usage: .*veldarin \[options\]$' <<<"$out" && grep -q -- '-h, --help' <<<"$out" \
                  && grep -q -- '-v, --version' <<<"$out" || fail "veldarin $args: no help, printed '$out'" ;;
    esac
done <<'CASES'
--version|version
-v|version
--help|help
-h|help
--bogus --version|version
-platform offscreen --help|help
file.txt -v|version
-hv|help
CASES
rm -f "$errors"

# A failed write is not success.
nodisplay "$bin" --version >/dev/full 2>/dev/null && fail "veldarin --version >/dev/full: exit status 0"

# Anything else starts the window, as without arguments.
QT_QPA_PLATFORM=offscreen "$bin" --bogus extra >/dev/null 2>&1 &
pid=$!
sleep 2
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
else
    wait "$pid"
    fail "veldarin --bogus extra: ended with status $? instead of showing the window"
fi

# The man page: this version, every option of --help, no warning from man.
grep -q "^\.TH VELDARIN 1 .*\"veldarin $version\"" "$page" || fail "$page: not for version $version"
for option in $(nodisplay "$bin" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -q -- "${option//-/\\\\-}" "$page" || fail "$page: no option $option"
done
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "$page: man warns: $warnings"

[ "$failures" = 0 ] && echo "command line: ok"
exit $((failures > 0))
