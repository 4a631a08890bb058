#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that C++ files follow the root .clang-format: the files named, or else every C++
# file of the project. With --fix first, rewrites the files that do not. Exits 1 and names
# each file that differs.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fix=0
if [ "${1:-}" = "--fix" ]; then
    fix=1
    shift
fi

files=()
if [ $# -gt 0 ]; then
    files=("$@")
else
    while IFS= read -r -d '' f; do
        files+=("$ROOT/$f")
    done < <(git -C "$ROOT" ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
fi

bad=0
for f in "${files[@]}"; do
    [ "$fix" -eq 1 ] && clang-format --style="file:$ROOT/.clang-format" -i "$f"
    if ! clang-format --style="file:$ROOT/.clang-format" --dry-run --Werror "$f" >/dev/null 2>&1; then
        echo "not formatted: $f (scripts/format.sh --fix rewrites it)"
        bad=$((bad + 1))
    fi
done
if [ "$bad" -ne 0 ]; then
    echo "$bad of ${#files[@]} files differ from .clang-format"
    exit 1
fi
echo "all ${#files[@]} files follow .clang-format"
