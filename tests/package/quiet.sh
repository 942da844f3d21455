#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a validator that must not only pass but print nothing, as desktop-file-validate's
# hints are meant to be fixed.   quiet.sh COMMAND [ARG...]
set -uo pipefail
out=$("$@" 2>&1)
status=$?
[ -z "$out" ] || printf '%s\n' "$out"
[ "$status" = 0 ] && [ -z "$out" ]
