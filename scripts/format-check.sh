#!/usr/bin/env bash
# Fails when a C++ source of the tree differs from what clang-format makes of it (.clang-format at
# the root). Usage: scripts/format-check.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

# The tree is formatted with this major version; another version formats some constructs
# differently, so the check is skipped (exit 77) rather than failed under it.
formatted_with=14

if ! command -v clang-format >/dev/null 2>&1; then
    echo "error: clang-format is not installed (scripts/deps.sh installs it)" >&2
    exit 1
fi
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [[ "$version" != "$formatted_with" && "${1:-}" != "--fix" ]]; then
    echo "skipped: clang-format $version is not version $formatted_with, which the tree is formatted with"
    exit 77
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find Classes platform tests tools bench main.cpp \
        \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
fi

if [[ "${1:-}" == "--fix" ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi

# One clang-format run over every file; each file that differs is named once.
report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1) && exit 0
differing=$(grep -oE '^[^:]+\.(cpp|h):[0-9]+:[0-9]+: (error|warning)' <<<"$report" | cut -d: -f1 | sort -u)
if [[ -z "$differing" ]]; then
    echo "$report" >&2
    exit 1
fi
while read -r file; do
    echo "not formatted: $file (scripts/format-check.sh --fix formats it)"
done <<<"$differing"
exit 1
