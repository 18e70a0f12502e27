#!/usr/bin/env bash
# Fails when clang-format would change a C++ file of the repository. The version is pinned: another
# clang-format lays out some constructs differently and would fail a tree that is formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
changed=$(git ls-files '*.cpp' '*.h' | xargs "$format" --dry-run 2>&1 | grep ': warning:' | cut -d: -f1 | sort -u || true)
if [ -n "$changed" ]; then
    echo "These files are not formatted as .clang-format says (run $format -i on them):"
    echo "$changed"
    exit 1
fi
