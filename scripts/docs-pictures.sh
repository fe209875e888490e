#!/usr/bin/env bash
# Takes the pictures of the documentation from the example game and keeps them small in
# docs/pictures: the simulator's screenshots (written uncompressed, packed again here), the
# studio's windows (qor_docs_shots, in sixteen greys), and each step of "Your first game" from
# the test that follows it in the studio (tutorial_tests, also in sixteen greys).
# Usage: bash scripts/docs-pictures.sh [BUILD-FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
qor="$build/src/cli/qor"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/game/* "$work/"
mkdir -p docs/pictures

shot() {  # shot NAME ARGS...: runs the game with ARGS and keeps the last screen as NAME.png
    local name=$1
    shift
    "$qor" run "$work/game.qpr" "$@" --screenshot "$work/$name.png" >/dev/null 2>&1 || true
    python3 - "$work/$name.png" "docs/pictures/$name.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
chunks, p = [], 8
while p < len(data):
    length, kind = struct.unpack('>I4s', data[p:p + 8])
    chunks.append((kind, data[p + 8:p + 8 + length]))
    p += 12 + length
raw = zlib.decompress(b''.join(c for k, c in chunks if k == b'IDAT'))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
out = data[:8] + chunk(b'IHDR', dict(chunks)[b'IHDR']) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(out)
PY
}

shot first-game-title --timeout 1
shot first-game-play --keys "ENTER" --press KEY89_RIGHT@0.3+1.6 --press KEY89_UP@1.7+0.1 --timeout 2
shot first-game-table --keys "ENTER ENTER Y O U ENTER" --press KEY89_RIGHT@0.3+9 --press KEY89_UP@0.3+9 --timeout 20
QT_QPA_PLATFORM=offscreen "$build/tests/wizards_studio/qor_docs_shots" docs/pictures
QT_QPA_PLATFORM=offscreen QOR_TUTORIAL_PICTURES="$PWD/docs/pictures" \
    "$build/tests/tutorial/tutorial_tests" --gtest_brief=1
QT_QPA_PLATFORM=offscreen QOR_DEBUG_PICTURES="$PWD/docs/pictures" \
    "$build/tests/studio/studio_tests" --gtest_filter='*Debugging*' --gtest_brief=1
ls -l docs/pictures/*.png
