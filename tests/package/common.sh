# Shared checks of an installed tree: the programs answer, and build the installed example.
fail() { echo "FAIL: $*" >&2; exit 1; }

# check_programs ROOT VERSION: ROOT is the folder that holds usr/ (or the install prefix's parent).
check_programs() {
    local prefix=$1/usr version=$2 work
    [ "$("$prefix/bin/qor" --version)" = "qor $version" ] || fail "qor --version"
    [ "$("$prefix/bin/qor-studio" --version)" = "qor-studio $version" ] || fail "qor-studio --version"
    # The installed example is read-only for a user: build a copy, as the studio's user would.
    work=$(mktemp -d)
    cp -r "$prefix/share/qor-studio/examples/game" "$work/"
    "$prefix/bin/qor" build "$work/game/game.qpr" > "$work/build.txt" || {
        cat "$work/build.txt"
        fail "qor build of the installed example"
    }
    ls "$work"/game/*.89z "$work"/game/*.9xz > /dev/null || fail "no program files were written"
    rm -rf "$work"
}
