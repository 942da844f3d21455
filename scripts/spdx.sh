#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the tree starts with an SPDX licence line.
#   spdx.sh --check   lists the files without one; status 1 if there are any
#   spdx.sh --add     puts "GPL-3.0-or-later" at the top of those, in their comment syntax
#                     (below a #! or <?xml line)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
[ "$mode" = --check ] || [ "$mode" = --add ] || { echo "usage: $0 --check | --add" >&2; exit 2; }

sources() {
    find . \( -name .git -o -name .ci -o -name 'build*' -o -path ./tests/fuzz/corpus \) -prune -o -type f \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name CMakeLists.txt -o -name '*.cmake' \
           -o -name '*.desktop' -o -name '*.svg' -o -name '*.xml' -o -name '*.xml.in' -o -name '*.[1-9]' -o -name '*.py' -o -name '*.pyi' \) \
        -printf '%P\n' | sort
}

has_line() { head -n 3 "$1" | grep -q 'SPDX-License-Identifier:'; }

comment() {
    local text="SPDX-License-Identifier: GPL-3.0-or-later"
    case $1 in
        *.cpp | *.h) echo "// $text" ;;
        *.svg | *.xml | *.xml.in) echo "<!-- $text -->" ;;
        *.[1-9]) echo ".\\\" $text" ;;
        *) echo "# $text" ;;
    esac
}

missing=0
while IFS= read -r file; do
    has_line "$file" && continue
    missing=$((missing + 1))
    if [ "$mode" = --check ]; then
        echo "no SPDX line: $file"
        continue
    fi
    line=$(comment "$file")
    if head -n 1 "$file" | grep -q -e '^#!' -e '^<?xml'; then
        LINE=$line awk 'NR == 1 { print; print ENVIRON["LINE"]; next } { print }' "$file" >"$file.spdx"
    else
        { printf '%s\n' "$line"; cat "$file"; } >"$file.spdx"
    fi
    chmod --reference="$file" "$file.spdx"
    mv "$file.spdx" "$file"
    echo "added: $file"
done < <(sources)

[ "$mode" = --add ] && exit 0
[ "$missing" = 0 ] || { echo "$missing files without an SPDX line; bash scripts/spdx.sh --add" >&2; exit 1; }
echo "SPDX lines: all present"
