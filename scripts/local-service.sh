#!/usr/bin/env bash
# Starts the local service (a stand-in for the service's server on 127.0.0.1, over HTTPS and WSS)
# in the background, waits until it listens, and prints what an application started against it
# needs, as shell lines:
#
#   export KOLVO_PRODUCTION_SERVER=127.0.0.1:PORT
#   export KOLVO_PUSH_SERVER=127.0.0.1:PUSH_PORT
#   export KOLVO_SOCIAL_NETWORK_URL=https://127.0.0.1:PORT/social
#   export KOLVO_FACEBOOK_API_KEY=KEY
#   export KOLVO_CA_CERTIFICATES=DATA_DIR/authority.pem
#   export KOLVO_LOCAL_SERVICE_PID=PID
#
# so that, from a shell or another script:
#
#   eval "$(scripts/local-service.sh)"
#   build/kolvo &                     # as many instances as wanted, each with its own
#   ...                               # KOLVO_DOCUMENTS_DIR and KOLVO_DATA_DIR
#   kill "$KOLVO_LOCAL_SERVICE_PID"
#
# It builds nothing. Options:
#   --build DIR     the build folder holding tools/localservice/localservice (default: build)
#   --data-dir DIR  the service's data folder, where its certificate authority is made once and
#                   kept (default: ${XDG_DATA_HOME:-$HOME/.local/share}/kolvo/localservice)
#   --log FILE      the service's output (default: DATA_DIR/service.log)
# Further arguments after "--" go to the service (--accounts FILE, --account ...); without
# --accounts it serves tools/localservice/accounts.json.
#
# The authority's certificate (KOLVO_CA_CERTIFICATES) is what the application adds to its trusted
# roots; TLS checks stay on. The service runs until it is killed; its pid is printed last.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build
data_dir=${XDG_DATA_HOME:-$HOME/.local/share}/kolvo/localservice
log=""
service_args=()
while (($#)); do
    case $1 in
        --build) build_dir=${2:?--build DIR}; shift 2 ;;
        --data-dir) data_dir=${2:?--data-dir DIR}; shift 2 ;;
        --log) log=${2:?--log FILE}; shift 2 ;;
        --) shift; service_args=("$@"); break ;;
        *) echo "local-service.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
service=$build_dir/tools/localservice/localservice
if [[ ! -x $service ]]; then
    echo "local-service.sh: no $service (build the target localservice)" >&2
    exit 1
fi
[[ " ${service_args[*]:-} " == *" --accounts "* ]] ||
    service_args+=(--accounts "$source_dir/tools/localservice/accounts.json")
mkdir -p "$data_dir"
data_dir=$(cd "$data_dir" && pwd)
log=${log:-$data_dir/service.log}

ports=$(mktemp -d)
trap 'rm -rf "$ports"' EXIT
"$service" --data-dir "$data_dir" --port-file "$ports/port" \
    --push-port-file "$ports/push" "${service_args[@]}" </dev/null >"$log" 2>&1 &
pid=$!
for _ in $(seq 200); do
    [[ -s $ports/port ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
if [[ ! -s $ports/port ]]; then
    kill "$pid" 2>/dev/null || true
    echo "local-service.sh: the local service did not start:" >&2
    cat "$log" >&2
    exit 1
fi
# The push port is written before the service's port, so it is there by now.
printf 'export KOLVO_PRODUCTION_SERVER=127.0.0.1:%s\n' "$(<"$ports/port")"
printf 'export KOLVO_PUSH_SERVER=127.0.0.1:%s\n' "$(<"$ports/push")"
printf 'export KOLVO_AD_SERVER=127.0.0.1:%s\n' "$(<"$ports/port")"
printf 'export KOLVO_MICROBLOG_POST_URL=https://127.0.0.1:%s/microblog/post\n' "$(<"$ports/port")"
# The web pages of the settings screens (legal, coverage, support) come from the service too.
for site in KOLVO_WEB_SITE KOLVO_SUPPORT_SITE KOLVO_COVERAGE_SITE; do
    printf 'export %s=https://127.0.0.1:%s\n' "$site" "$(<"$ports/port")"
done
printf 'export KOLVO_SOCIAL_NETWORK_URL=https://127.0.0.1:%s/social\n' "$(<"$ports/port")"
# The application's key with the local social network (the one its chat-service list gives).
printf 'export KOLVO_FACEBOOK_API_KEY=5b7e0c2a9d41f3866c1e2a7b90d4f5e3\n'
printf 'export KOLVO_CA_CERTIFICATES=%q\n' "$data_dir/authority.pem"
printf 'export KOLVO_LOCAL_SERVICE_PID=%s\n' "$pid"
