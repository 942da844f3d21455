#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes docs/validation.md and its plots (docs/validation-*.png): the program's flights against an
# independent integration of the same equations. Exit status 1 when a bound of the report
# does not hold, 2 on bad usage.
#
#   bash validation/make_report.sh            builds veldarin-validate in build/ and writes docs/
#   bash validation/make_report.sh --short    the test suite's short form
#   options: --validate PROGRAM (a built veldarin-validate), --python PYTHON3, --out FOLDER,
#            --jobs N (flights at once, 4 by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

short=()
validate=""
python=/usr/bin/python3
out="$root/docs"
jobs=4
usage() { echo "make_report.sh: $1" >&2; sed -n '7,10p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=(--short) ;;
    --validate) [ $# -ge 2 ] || usage "--validate needs a program"; validate="$2"; shift ;;
    --python) [ $# -ge 2 ] || usage "--python needs a program"; python="$2"; shift ;;
    --out) [ $# -ge 2 ] || usage "--out needs a folder"; out="$2"; shift ;;
    --jobs) [ $# -ge 2 ] || usage "--jobs needs a number"; jobs="$2"; shift ;;
    *) usage "unexpected argument '$1'" ;;
  esac
  shift
done

if [ -z "$validate" ]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target veldarin-validate -j"$jobs" >/dev/null)
  validate="$root/build/validation/veldarin-validate"
fi
[ -x "$validate" ] || usage "no program at $validate"
mkdir -p "$out"

found="$(mktemp "$out/.validation-XXXXXX.json")"
trap 'rm -f "$found"' EXIT
"$validate" "${short[@]}" --jobs "$jobs" -o "$found"
"$python" "$root/validation/report.py" "$found" --out "$out"
echo "make_report.sh: wrote $out/validation.md and its plots, $out/validation-*.png"
