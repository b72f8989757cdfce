#!/usr/bin/env bash
# Installs what is missing, builds and starts the application.
# Options are passed to the application (--smoke starts it, shows the window briefly and exits).
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVO_BUILD_TESTS=OFF >/dev/null
cmake --build build --target kolvo

app=(build/kolvo "$@")
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" || -n "${QT_QPA_PLATFORM:-}" ]]; then
    exec "${app[@]}"
elif [[ " $* " == *" --smoke "* ]]; then
    QT_QPA_PLATFORM=offscreen exec "${app[@]}"
else
    echo "No display: running under xvfb-run."
    exec xvfb-run -a "${app[@]}"
fi
