#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The two man pages point to each other in SEE ALSO, and man renders both without a warning.
#   man_pages_test.sh VELDARIN.1 VELDARIN-FLIGHT.1
set -uo pipefail
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

render() { LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$@"; }

# The lines of the rendered SEE ALSO section, up to the next heading or the footer.
see_also() { render "$1" 2>/dev/null | col -b | sed -n '/^SEE ALSO$/,/^[A-Za-z]/{/^ /p}'; }

check() {
    local page=$1 other=$2
    [ -f "$page" ] || { fail "$page: no such page"; return; }
    warnings=$(render -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: man warns: $warnings"
    see_also "$page" | grep -qw "$other(1)" || fail "$page: SEE ALSO does not name $other(1)"
}

check "$1" veldarin-flight
check "$2" veldarin

[ "$failures" = 0 ] || exit 1
echo "man pages: ok"
