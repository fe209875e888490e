#!/usr/bin/env bash
# Writes the assembly text and messages of every program the tests compile, and the files of
# the examples built with `qor build`, into one folder: run before and after a change that must
# keep the compiler's output, then `diff -r` the two folders.
# Usage: scripts/dump-asm.sh BUILD_DIR OUT_DIR   (the test executables must be built)
set -euo pipefail
build=$(realpath "$1")
out=$2
rm -rf "$out" "$out.logs"
mkdir -p "$out/asm" "$out/examples" "$out.logs"
out=$(realpath "$out")
cd "$(dirname "$0")/.."
repo=$(pwd)
export QOR_DUMP_ASM="$out/asm"
for t in compiler/compiler_tests library/library_tests library/library_calculator_tests \
    sim/sim_e2e_tests build/build_tests cli/cli_tests assembler/assembler_tests \
    sprites/sprites_e2e_tests wizards/wizards_e2e_tests difftest/difftest_tests; do
    exe="$build/tests/$t"
    if [ -x "$exe" ]; then
        "$exe" --gtest_brief=1 >"$out.logs/${t//\//_}.log" 2>&1 || echo "failures in $t (see its log)"
    else
        echo "not built: $t"
    fi
done
unset QOR_DUMP_ASM
# Built from inside the dump folder, so that the paths in the logs are the same for any folder.
for ex in demo game; do
    (cd "$out/examples" && "$build/src/cli/qor" build "$repo/examples/$ex/$ex.qpr" --out "$ex" \
        --asm "$ex/$ex.s" >"$ex.log" 2>&1) || echo "build of $ex failed"
done

echo "$(find "$out/asm" -type f | wc -l) compiles, $(find "$out/examples" -type f | wc -l) example files in $out"
