#!/usr/bin/env bash
# Installs what is missing, builds and starts the application against the local service (a
# stand-in for the service's server on 127.0.0.1, seeded from tools/localservice/accounts.json).
# With KOLVO_PRODUCTION_SERVER set, the application talks to that server instead and no local
# service is started.
# Options are passed to the application (--smoke starts it, shows the window briefly and exits).
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVO_BUILD_TESTS=OFF >/dev/null
cmake --build build --target kolvo localservice

if [[ -z "${KOLVO_PRODUCTION_SERVER:-}" ]]; then
    port_file=$(mktemp)
    push_port_file=$(mktemp)
    build/tools/localservice/localservice --accounts tools/localservice/accounts.json \
        --port-file "$port_file" --push-port-file "$push_port_file" >/dev/null &
    service_pid=$!
    trap 'kill "$service_pid" 2>/dev/null || true; rm -f "$port_file" "$push_port_file"' EXIT
    for _ in $(seq 100); do
        [[ -s "$port_file" ]] && break
        kill -0 "$service_pid" 2>/dev/null || { echo "The local service did not start." >&2; exit 1; }
        sleep 0.1
    done
    [[ -s "$port_file" ]] || { echo "The local service did not start." >&2; exit 1; }
    export KOLVO_PRODUCTION_SERVER="127.0.0.1:$(cat "$port_file")"
    # The push port is written before the service's port, so it is there by now.
    export KOLVO_PUSH_SERVER="127.0.0.1:$(cat "$push_port_file")"
    echo "Local service on $KOLVO_PRODUCTION_SERVER, push on $KOLVO_PUSH_SERVER"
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
