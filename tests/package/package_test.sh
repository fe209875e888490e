#!/usr/bin/env bash
# The Debian package: its declared dependencies, its files, and the programs run from it.
set -euo pipefail
build=$1 version=$2
. "$(dirname "$0")/common.sh"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" > "$out/cpack.txt" 2>&1 || {
    cat "$out/cpack.txt"
    fail "cpack"
}
deb=$(ls "$out"/qor-studio_"$version"_*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqscintilla2-qt6 libunicorn libticalcs \
    libtifiles libticables qt6-qpa-plugins; do
    [[ $depends == *"$lib"* ]] || fail "the package does not depend on $lib"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
listing=$(dpkg-deb -c "$deb")
[[ $listing == *"./usr/share/applications/org.qorstudio.QorStudio.desktop"* ]] ||
    fail "no desktop entry in the package"

# A staging root stands in for the machine: unpack, then run what was unpacked.
dpkg-deb -x "$deb" "$out/root"
check_programs "$out/root" "$version"
echo "debian package: ok"
