#!/usr/bin/env bash
# Formats the C++ sources with the committed .clang-format.
#   scripts/format.sh            format every tracked source file
#   scripts/format.sh --changed  format the files changed against main (and uncommitted ones)
#   scripts/format.sh --check    list unformatted files and fail; formats nothing
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-all}
if ! command -v clang-format >/dev/null; then
    echo "format.sh: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
case "$mode" in
    --changed)
        files=$( { git diff --name-only main...HEAD; git diff --name-only HEAD; } | sort -u) ;;
    all|--check)
        files=$(git ls-files) ;;
    *)
        echo "usage: scripts/format.sh [--changed|--check]" >&2; exit 2 ;;
esac
sources=()
for f in $files; do
    case "$f" in *.cpp|*.h|*.c) [ -f "$f" ] && sources+=("$f") ;; esac
done
[ ${#sources[@]} -eq 0 ] && exit 0
if [ "$mode" = --check ]; then
    # One process for all files: the warnings name each unformatted file.
    if ! report=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1); then
        echo "not formatted (run scripts/format.sh):" >&2
        printf '%s\n' "$report" | grep -o '^[^:]*:[0-9]*:[0-9]*: error' | cut -d: -f1 | sort -u >&2
        exit 1
    fi
    echo "format.sh: ${#sources[@]} files formatted"
else
    clang-format -i "${sources[@]}"
fi
