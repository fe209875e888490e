#!/usr/bin/env bash
# Installs what the project needs, builds it, and opens the studio on the example game Coin Run.
# Without a display the studio builds the example headless and prints the build output instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The same settings as scripts/test.sh, so a test run after this one reuses the build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_WERROR=ON
# Only what this script runs: the studio opens without waiting for the tests to build.
cmake --build build -j "$(nproc)" --target qor qor-studio
./build/src/cli/qor info examples/game/game.qpr

# A working copy, so builds and edits never touch the example in the repository.
work=build/example-game
if [ ! -f "$work/game.qpr" ]; then
    mkdir -p "$work"
    cp examples/game/* "$work/"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec ./build/src/studio/qor-studio "$work/game.qpr"
fi
echo "No display is available: building the example headless with the studio instead."
QT_QPA_PLATFORM=offscreen ./build/src/studio/qor-studio --no-splash --compile --print-output \
    --quit-after-build "$work/game.qpr"
ls -l "$work"/*.89z "$work"/*.9xz 2>/dev/null || true
