#!/usr/bin/env bash
# Installs the desktop entry for the current user, so that the desktop shows Kolvo among its
# applications and opens kolvo:// links with it (a link given to a second start is handed to the
# running application).
#
#   scripts/install-desktop-entry.sh [PROGRAM]   # PROGRAM defaults to build/kolvo
#   scripts/install-desktop-entry.sh --uninstall
set -euo pipefail
cd "$(dirname "$0")/.."

entry_name=kolvo.desktop
scheme_type=x-scheme-handler/kolvo
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
target="$applications/$entry_name"

refresh_database() {
    if command -v update-desktop-database >/dev/null 2>&1; then
        update-desktop-database "$applications" >/dev/null 2>&1 || true
    fi
}

if [[ "${1:-}" == "--uninstall" ]]; then
    rm -f "$target"
    refresh_database
    echo "Removed $target"
    exit 0
fi

program="${1:-build/kolvo}"
if [[ ! -x "$program" || -d "$program" ]]; then
    echo "No program at $program: build it first (./run.sh) or name it." >&2
    exit 1
fi
program="$(cd "$(dirname "$program")" && pwd -P)/$(basename "$program")"

# The Exec key's quoting: inside double quotes, \ " ` $ take a backslash; % is doubled. The
# entry's own string escaping then doubles every backslash once more.
quoted="$program"
quoted="${quoted//\\/\\\\}"
quoted="${quoted//\"/\\\"}"
quoted="${quoted//\`/\\\`}"
quoted="${quoted//\$/\\\$}"
quoted="${quoted//%/%%}"
quoted="${quoted//\\/\\\\}"
if [[ "$program" == *$'\n'* ]]; then
    echo "The program's path holds a line break; it cannot be put in a desktop entry." >&2
    exit 1
fi

mkdir -p "$applications"
temporary="$(mktemp "$applications/.$entry_name.XXXXXX")"
trap 'rm -f "$temporary"' EXIT
while IFS= read -r line; do
    if [[ "$line" == Exec=* ]]; then
        printf 'Exec="%s" %%u\n' "$quoted"
    else
        printf '%s\n' "$line"
    fi
done <resources/kolvo.desktop >"$temporary"
chmod 0644 "$temporary"
mv -f "$temporary" "$target"
trap - EXIT

refresh_database
if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default "$entry_name" "$scheme_type"
else
    echo "xdg-mime is not installed (package xdg-utils): kolvo:// links may open elsewhere." >&2
fi
echo "Installed $target (Exec: $program)"
