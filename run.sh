#!/usr/bin/env bash
# Installs what is missing, builds and starts the application against the local service (a
# stand-in for the service's server on 127.0.0.1, seeded from tools/localservice/accounts.json),
# started by scripts/local-service.sh and stopped when this script ends. The service speaks HTTPS
# and WSS with a certificate from its own authority, which the application trusts through
# KOLVO_CA_CERTIFICATES. With KOLVO_PRODUCTION_SERVER set, the application talks to that server
# instead and no local service is started.
# Options are passed to the application (--smoke starts it, shows the window briefly and exits).
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVO_BUILD_TESTS=OFF >/dev/null
cmake --build build --target kolvo localservice

if [[ -z "${KOLVO_PRODUCTION_SERVER:-}" ]]; then
    # HTTPS and WSS with the service's own authority, which the application is told to trust.
    exports=$(scripts/local-service.sh --build build)
    eval "$exports"
    trap 'kill "$KOLVO_LOCAL_SERVICE_PID" 2>/dev/null || true' EXIT
    echo "Local service on $KOLVO_PRODUCTION_SERVER, push on $KOLVO_PUSH_SERVER," \
        "authority $KOLVO_CA_CERTIFICATES"
fi

app=(build/kolvo "$@")
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" || -n "${QT_QPA_PLATFORM:-}" ]]; then
    "${app[@]}"
elif [[ " $* " == *" --smoke "* ]]; then
    QT_QPA_PLATFORM=offscreen "${app[@]}"
else
    echo "No display: running under xvfb-run."
    xvfb-run -a "${app[@]}"
fi
