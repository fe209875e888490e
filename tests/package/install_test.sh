#!/usr/bin/env bash
# cmake --install into a staging prefix: the layout, the desktop files validate, the programs run.
set -euo pipefail
build=$1 src=$2 version=$3
. "$(dirname "$0")/common.sh"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" --strip > /dev/null

id=org.qorstudio.QorStudio
share=$root/usr/share
for f in bin/qor bin/qor-studio share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/mime/packages/$id.xml share/icons/hicolor/scalable/apps/$id.svg \
    share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/256x256/apps/$id.png \
    share/qor-studio/docs/index.md share/qor-studio/examples/game/game.qpr; do
    [ -e "$root/usr/$f" ] || fail "not installed: $f"
done

desktop-file-validate "$share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$share/metainfo/$id.metainfo.xml" || fail "metainfo version"

# The MIME database takes the types, and a .qpr file is known as a project.
mime=$(mktemp -d)
mkdir -p "$mime/packages"
cp "$share/mime/packages/$id.xml" "$mime/packages/"
out=$(update-mime-database "$mime" 2>&1 | grep -v -e "is not in the search path" \
    -e "XDG_DATA" -e "environment variables" -e "applications may not" -e "directories currently" \
    -e "^- " -e "be able to find it" -e "^$" || true)
[ -z "$out" ] || fail "update-mime-database: $out"
grep -q "application/x-qor-project:\*\.qpr" "$mime/globs" || fail "no glob for .qpr"
[ -f "$mime/application/x-qor-project.xml" ] || fail "no application/x-qor-project type"
grep -q "^MimeType=.*application/x-qor-project;" "$share/applications/$id.desktop" ||
    fail "the desktop entry does not open projects"
rm -rf "$mime"

# The installed programs find their data beside themselves, never in the source tree.
for program in qor qor-studio; do
    if grep -q -a -F "$src/docs" "$root/usr/bin/$program" ||
        grep -q -a -F "$src/examples" "$root/usr/bin/$program"; then
        fail "$program refers to the source tree"
    fi
done

check_programs "$root" "$version"
# The installed studio builds the installed example headless too.
work=$(mktemp -d)
cp -r "$share/qor-studio/examples/game" "$work/"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/qor-studio" --no-splash --compile --quit-after-build \
    --print-output "$work/game/game.qpr" > "$work/out.txt" 2>&1 || {
    cat "$work/out.txt"
    fail "the installed studio did not build the example"
}
rm -rf "$work"
echo "install layout: ok"
