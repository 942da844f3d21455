#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package with cpack in a temporary folder, unpacks it and checks its
# control fields, that it holds exactly the files it should, that the unpacked programs
# run, that the desktop validators accept the unpacked tree and that lintian finds no error.
#   deb_test.sh BUILD-DIR VERSION APP-ID
set -uo pipefail
build=$1 version=$2 app_id=$3
work=$(mktemp -d)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() {
    if [ "$failures" = 0 ]; then rm -rf "$work"; echo "deb package: ok"; exit 0; fi
    echo "deb package: $failures failures; the package and its files are in $work" >&2
    exit 1
}

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; finish; }
debs=("$work"/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { fail "cpack made no single .deb: ${debs[*]}"; finish; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "veldarin_${version}_${arch}.deb" ] || fail "package file $(basename "$deb")"

# Control fields.
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
while IFS='|' read -r name pattern; do
    value=$(field "$name")
    [[ $value =~ $pattern ]] || fail "field $name is '$value', not /$pattern/"
done <<FIELDS
Package|^veldarin$
Version|^${version//./\\.}$
Architecture|^$arch$
Section|^science$
Priority|^optional$
Maintainer|^[^<>]+ <[^@<> ]+@[^@<> ]+>$
Homepage|^https://
Depends|(^|, )libc6( |,|$)
Depends|(^|, )libqt6widgets6( |,|$)
Depends|(^|, )fonts-dejavu-core(,|$)
Depends|(^|, )qt6-translations-l10n(,|$)
FIELDS
summary=$(field Description | head -1)
[[ $summary =~ ^[a-z].{10,79}$ ]] || fail "the Description's summary is '$summary'"
[ "$(field Description | wc -l)" -ge 3 ] || fail "the Description has no long text"
# What the package holds, not only the window.
for part in "veldarin," "veldarin-flight" "Python module"; do
    [[ $(field Description) == *"$part"* ]] || fail "the Description does not name $part"
done

# Exactly these files: nothing missing, no stray install (a test program, an uncompressed page).
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected=(
    usr/bin/veldarin
    usr/share/applications/$app_id.desktop
    usr/share/metainfo/$app_id.metainfo.xml
    usr/share/icons/hicolor/16x16/apps/$app_id.png
    usr/share/icons/hicolor/32x32/apps/$app_id.png
    usr/share/icons/hicolor/48x48/apps/$app_id.png
    usr/share/icons/hicolor/256x256/apps/$app_id.png
    usr/share/icons/hicolor/scalable/apps/$app_id.svg
    usr/share/man/man1/veldarin.1.gz
    usr/bin/veldarin-flight
    usr/share/man/man1/veldarin-flight.1.gz
    "usr/lib/$multiarch/veldarin/veldarin-flight-plot.so"
    "usr/lib/$multiarch/veldarin/veldarin-flight-tune.so"
    usr/share/doc/veldarin/copyright
    usr/share/doc/veldarin/changelog.gz
)
programs=(veldarin veldarin-flight)
python_dir=usr/lib/python3/dist-packages/veldarin
with_python=0
if [ -n "$(ls "$build"/python/veldarin/_veldarin.*.so 2>/dev/null)" ]; then
    with_python=1
    expected+=("$python_dir/$(basename "$build"/python/veldarin/_veldarin.*.so)")
    expected+=("$python_dir/$(basename "$build"/python/veldarin/_search.*.so)")
    for file in __init__.py __init__.pyi dask.py dask.pyi py.typed; do expected+=("$python_dir/$file"); done
fi
root=$work/root
dpkg-deb -x "$deb" "$root"
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) \
    || fail "the package's files differ from the list above (< missing, > not expected)"

# The unpacked program finds its plotting module beside its own folder.
QT_QPA_PLATFORM=offscreen "$root/usr/bin/veldarin-flight" --radius-end 6600000 --plot "$work/plot.png" >/dev/null \
    && [ -s "$work/plot.png" ] || fail "the unpacked veldarin-flight --plot drew no picture"
# And its tuning module.
"$root/usr/bin/veldarin-flight" --tune tetta=170:190 --objectives time,dv --radius-end 6600000 --population 8 \
    --generations 1 -o "$work/front.csv" >/dev/null && [ -s "$work/front.csv" ] \
    || fail "the unpacked veldarin-flight --tune wrote no front"

# The unpacked module imports from the package's files and flies.
if [ "$with_python" = 1 ]; then
    out=$(env -u PYTHONPATH /usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1])
import veldarin
assert veldarin.__file__.startswith(sys.argv[1]) and veldarin._veldarin.__file__.startswith(sys.argv[1])
print(veldarin.__version__, veldarin.fly(radius_end=7e6, points=False).end)' "$root/${python_dir%/veldarin}") \
        && [ "$out" = "$version radius" ] || fail "the unpacked Python module: '$out'"
    file -b "$root/$python_dir"/_veldarin.*.so | grep -q ', stripped' || fail "the Python module is not stripped"
    [[ $(field Recommends) == *python3-numpy* ]] || fail "Recommends: $(field Recommends)"
fi

for program in "${programs[@]}"; do
    [ -f "$root/usr/bin/$program" ] || continue
    file -b "$root/usr/bin/$program" | grep -q ', stripped' || fail "usr/bin/$program is not stripped"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version) \
        || fail "the unpacked $program --version failed"
    [[ $out == *"$version"* ]] || fail "the unpacked $program --version printed '$out'"
    "$root/usr/bin/$program" --help >/dev/null || fail "the unpacked $program --help failed"
    grep -q "<binary>$program</binary>" "$root/usr/share/metainfo/$app_id.metainfo.xml" \
        || fail "the metainfo does not list $program"
    page=$root/usr/share/man/man1/$program.1.gz
    [ -f "$page" ] && warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) && [ -z "$warnings" ] \
        || fail "man page of $program: ${warnings:-missing}"
done
provided=$(grep -c '<binary>' "$root/usr/share/metainfo/$app_id.metainfo.xml")
[ "$provided" = ${#programs[@]} ] || fail "the metainfo lists $provided programs, the package has ${#programs[@]}"

# The release notes of the metadata and of Debian both name this version first.
first_release=$(grep -o -m1 '<release version="[^"]*"' "$root/usr/share/metainfo/$app_id.metainfo.xml")
[ "$first_release" = "<release version=\"$version\"" ] || fail "metainfo's newest release: $first_release"
zcat "$root/usr/share/doc/veldarin/changelog.gz" | head -1 | grep -q "^veldarin ($version) " \
    || fail "changelog.gz does not start with version $version"

out=$(desktop-file-validate "$root/usr/share/applications/$app_id.desktop" 2>&1)
[ -z "$out" ] || fail "desktop-file-validate: $out"
echo "== appstreamcli validate-tree --no-net"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

# Installed and removed as apt does it, in a mount namespace whose /usr, /etc and /var
# are overlays of this machine's, which stays as it was: the module is byte-compiled at
# install, and a removal after an import as root leaves none of its folder.
install_and_remove() {
    set -e
    for dir in usr etc var; do
        mkdir -p "$work/overlay/$dir/upper" "$work/overlay/$dir/work"
        mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$work/overlay/$dir/upper,workdir=$work/overlay/$dir/work" "/$dir"
    done
    dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; echo "dpkg -i failed"; return 1; }
    local module=/$python_dir
    compiled=$(find "$module/__pycache__" -name '__init__.cpython-*.pyc' 2>/dev/null | wc -l)
    [ "$compiled" -ge 1 ] || { echo "not byte-compiled at install: $(ls -A "$module")"; return 1; }
    env -u PYTHONPATH /usr/bin/python3 -c 'import veldarin, veldarin.dask' >/dev/null 2>&1 || true
    dpkg -r veldarin >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; echo "dpkg -r failed"; return 1; }
    if [ -e "$module" ]; then
        cat "$work/remove.log"
        echo "left after removal: $(find "$module" | tr '\n' ' ')"
        return 1
    fi
}
if [ "$with_python" = 1 ] && [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    echo "== install and removal"
    out=$(export -f install_and_remove; work=$work deb=$deb python_dir=$python_dir unshare -m bash -c install_and_remove 2>&1) \
        || fail "install and removal: $out"
else
    echo "== install and removal: not tried (needs root, a mount namespace and the Python module)"
fi

echo "== lintian"
lintian --fail-on error --display-level '>=warning' "$deb" 2>&1 | grep -v '^running with root privileges'
[ "${PIPESTATUS[0]}" = 0 ] || fail "lintian reports errors"

finish
