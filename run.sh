#!/usr/bin/env bash
# Installs what is missing, builds and starts the application against the local service (a
# stand-in for the service's server on 127.0.0.1, seeded from tools/localservice/accounts.json),
# started by scripts/local-service.sh and stopped when this script ends. The service speaks HTTPS
# and WSS with a certificate from its own authority, which the application trusts through
# KOLVO_CA_CERTIFICATES. With KOLVO_PRODUCTION_SERVER set, the application talks to that server
# instead and no local service is started.
#
# A second person on the same machine: `./run.sh --instance NAME` starts another instance of the
# application with folders of its own (under the user's data folder, kolvo/instances/NAME) against
# the local service that an earlier ./run.sh started, so that two instances can text each other.
# Other options are passed to the application (--smoke starts it, shows the window briefly and
# exits).
set -euo pipefail
cd "$(dirname "$0")"

instance=""
args=()
while (($#)); do
    case $1 in
        --instance)
            instance=${2:-}
            [[ $instance =~ ^[A-Za-z0-9_-]+$ ]] ||
                { echo "run.sh: --instance wants a name of letters, digits, _ and -" >&2; exit 2; }
            shift 2 ;;
        *) args+=("$1"); shift ;;
    esac
done
set -- "${args[@]+"${args[@]}"}"
data_home=${XDG_DATA_HOME:-$HOME/.local/share}/kolvo
if [[ -n $instance ]]; then
    # Its own documents, data and runtime folders: its own account, database and link hand-over.
    home=$data_home/instances/$instance
    mkdir -p "$home/documents" "$home/data" "$home/runtime"
    chmod 700 "$home" "$home/runtime"
    export KOLVO_DOCUMENTS_DIR=$home/documents KOLVO_DATA_DIR=$home/data XDG_RUNTIME_DIR=$home/runtime
fi

scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVO_BUILD_TESTS=OFF >/dev/null
cmake --build build --target kolvo localservice

# The exports of the local service that a running ./run.sh started, while it runs.
running=$data_home/localservice/running.env
if [[ -z "${KOLVO_PRODUCTION_SERVER:-}" ]]; then
    if [[ -f $running ]] && (eval "$(cat "$running")" && kill -0 "$KOLVO_LOCAL_SERVICE_PID" 2>/dev/null); then
        eval "$(cat "$running")"
        echo "Using the local service of an earlier ./run.sh on $KOLVO_PRODUCTION_SERVER"
    else
        # HTTPS and WSS with the service's own authority, which the application is told to trust.
        exports=$(scripts/local-service.sh --build build --data-dir "$data_home/localservice")
        eval "$exports"
        printf '%s\n' "$exports" >"$running"
        trap 'kill "$KOLVO_LOCAL_SERVICE_PID" 2>/dev/null || true; rm -f "$running"' EXIT
        echo "Local service on $KOLVO_PRODUCTION_SERVER, push on $KOLVO_PUSH_SERVER," \
            "authority $KOLVO_CA_CERTIFICATES"
    fi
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
