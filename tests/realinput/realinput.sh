# Real input for the application's own windows: a private X server (Xvfb), real mouse and keyboard
# events through XTEST (xdotool), and the windows' pixels read back with xwd. Sourced by the
# real-input tests; every process it starts is ended by realinput_stop.

REALINPUT_TMP=""
REALINPUT_DISPLAY=""
REALINPUT_PIDS=()
declare -A REALINPUT_WINDOW=()
declare -A REALINPUT_PID=()
declare -A REALINPUT_SIZE=()
REALINPUT_SHOTS=${REALINPUT_SHOTS:-}
REALINPUT_SHOT_PREFIX=${REALINPUT_SHOT_PREFIX:-realinput}

realinput_log() { printf '[%s] %s\n' "$(date +%H:%M:%S.%3N)" "$*" >&2; }
realinput_fail() { realinput_log "FAILED: $*"; exit 1; }
realinput_now_ms() { date +%s%3N; }
realinput_x() { DISPLAY="$REALINPUT_DISPLAY" "$@"; }

# realinput_start: a fresh X server of its own; sets REALINPUT_TMP and REALINPUT_DISPLAY.
realinput_start() {
    REALINPUT_TMP=$(mktemp -d /tmp/kolvo-realinput.XXXXXX)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset \
        3>"$REALINPUT_TMP/displayfd" >"$REALINPUT_TMP/xvfb.log" 2>&1 &
    REALINPUT_PIDS+=($!)
    local i
    for i in $(seq 300); do
        [[ -s $REALINPUT_TMP/displayfd ]] && break
        sleep 0.1
    done
    [[ -s $REALINPUT_TMP/displayfd ]] || { cat "$REALINPUT_TMP/xvfb.log" >&2; realinput_fail "Xvfb did not start"; }
    REALINPUT_DISPLAY=":$(tr -d '[:space:]' <"$REALINPUT_TMP/displayfd")"
    realinput_log "X server on $REALINPUT_DISPLAY"
}

realinput_stop() {
    local pid
    for pid in "${REALINPUT_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${REALINPUT_PIDS[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
    REALINPUT_PIDS=()
    # The programs' output stays beside the screenshots, for a look after a failure.
    if [[ -n $REALINPUT_SHOTS && -n $REALINPUT_TMP ]]; then
        local log
        for log in "$REALINPUT_TMP"/*.log; do
            [[ -f $log ]] && cp "$log" "$REALINPUT_SHOTS/$REALINPUT_SHOT_PREFIX-$(basename "$log")"
        done
    fi
    [[ -n $REALINPUT_TMP && -d $REALINPUT_TMP ]] && rm -rf "$REALINPUT_TMP"
    REALINPUT_TMP=""
}

# realinput_track PID: ended by realinput_stop.
realinput_track() { REALINPUT_PIDS+=("$1"); }

# realinput_launch NAME PROGRAM [ARGS...]: the application with fresh folders of its own on the
# private display, its window placed beside the previous one. The environment carries the
# service's settings.
realinput_launch() {
    local name=$1 program=$2
    shift 2
    local home=$REALINPUT_TMP/$name pid wid="" i
    mkdir -p "$home"/{documents,data,config,cache,share,runtime}
    chmod 700 "$home/runtime"
    env -u WAYLAND_DISPLAY -u QT_SCALE_FACTOR DISPLAY="$REALINPUT_DISPLAY" QT_QPA_PLATFORM=xcb \
        KOLVO_DOCUMENTS_DIR="$home/documents" KOLVO_DATA_DIR="$home/data" \
        XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/share" \
        XDG_RUNTIME_DIR="$home/runtime" "$program" "$@" >"$REALINPUT_TMP/app-$name.log" 2>&1 &
    pid=$!
    realinput_track "$pid"
    for i in $(seq 600); do
        wid=$(realinput_x xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
        [[ -n $wid ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [[ -n $wid ]] || { tail -30 "$REALINPUT_TMP/app-$name.log" >&2; realinput_fail "no window of $name"; }
    local count=${#REALINPUT_WINDOW[@]}
    realinput_x xdotool windowmove --sync "$wid" $((16 + count * 360)) 16 2>/dev/null || true
    REALINPUT_WINDOW[$name]=$wid
    REALINPUT_PID[$name]=$pid
    REALINPUT_SIZE[$name]=$(realinput_x xdotool getwindowgeometry --shell "$wid" |
        awk -F= '/^WIDTH/ { w = $2 } /^HEIGHT/ { h = $2 } END { print w, h }')
    realinput_log "$name: pid $pid, window $wid"
}

realinput_app_log() { cat "$REALINPUT_TMP/app-$1.log"; }

realinput_require_alive() {
    local pid=${REALINPUT_PID[$1]}
    if ! kill -0 "$pid" 2>/dev/null; then
        tail -30 "$REALINPUT_TMP/app-$1.log" >&2
        realinput_fail "$1 is no longer running"
    fi
}

# realinput_grab NAME FILE: the window's pixels (xwd).
realinput_grab() {
    realinput_require_alive "$1"
    realinput_x xwd -silent -id "${REALINPUT_WINDOW[$1]}" >"$2"
}

# realinput_region_sum NAME Y H: a checksum of the window's rows Y to Y+H-1, read straight from
# the capture (32 bits a pixel) so that a wait can look often.
realinput_region_sum() {
    local file=$REALINPUT_TMP/region-$1.xwd size width height
    realinput_grab "$1" "$file"
    read -r width height <<<"${REALINPUT_SIZE[$1]}"
    size=$(stat -c %s "$file")
    # The pixels end the file; the header and colour map come before them.
    dd if="$file" iflag=skip_bytes,count_bytes skip=$((size - width * height * 4 + width * 4 * $2)) \
        count=$((width * 4 * $3)) status=none | md5sum | cut -d' ' -f1
}

# realinput_shot NAME LABEL: a PNG of the window in the screenshots folder; prints its path.
realinput_shot() {
    local file=$REALINPUT_SHOTS/$REALINPUT_SHOT_PREFIX-$2.png
    realinput_grab "$1" "$REALINPUT_TMP/shot.xwd"
    convert "xwd:$REALINPUT_TMP/shot.xwd" "png:$file"
    realinput_log "screenshot $file"
}

# realinput_click NAME X Y: the pointer to X,Y of the window, a click.
realinput_click() {
    realinput_require_alive "$1"
    realinput_x xdotool mousemove --window "${REALINPUT_WINDOW[$1]}" --sync "$2" "$3" click 1
    sleep 0.15
}

# realinput_type NAME TEXT: keys into whatever has the focus of the window (click a field first).
realinput_type() {
    realinput_require_alive "$1"
    realinput_x xdotool type --delay 30 -- "$2"
    sleep 0.1
}

realinput_key() {
    realinput_require_alive "$1"
    local name=$1
    shift
    realinput_x xdotool key --delay 50 -- "$@"
    sleep 0.1
}

# realinput_wait_region NAME Y H BEFORE [TIMEOUT_S]: waits until the rows' checksum differs from
# BEFORE; prints the time it was seen (ms since the epoch). False on timeout.
realinput_wait_region() {
    local name=$1 y=$2 h=$3 before=$4 timeout=${5:-15} deadline sum
    deadline=$(($(realinput_now_ms) + timeout * 1000))
    while (($(realinput_now_ms) < deadline)); do
        sum=$(realinput_region_sum "$name" "$y" "$h")
        if [[ $sum != "$before" ]]; then
            realinput_now_ms
            return 0
        fi
    done
    return 1
}

# realinput_differ A B: two captures differ by more than a blinking text cursor (the changed
# pixels below the status bar span more than two columns).
realinput_differ() {
    cmp -s "$1" "$2" && return 1
    local box
    box=$(convert "xwd:$1" "xwd:$2" -chop 0x20 -compose difference -composite -threshold 0 \
        -format '%@' info: 2>/dev/null) || return 0
    box=${box%%x*}
    [[ $box =~ ^[0-9]+$ ]] || return 0
    ((box > 2))
}

# realinput_wait_still NAME [TIMEOUT_S]: waits until the window has stayed the same, a blinking
# text cursor and the status bar aside, for half a second (animations over).
realinput_wait_still() {
    local name=$1 timeout=${2:-15} deadline since
    local prev=$REALINPUT_TMP/still-prev-$name.xwd cur=$REALINPUT_TMP/still-cur-$name.xwd
    deadline=$(($(realinput_now_ms) + timeout * 1000))
    realinput_grab "$name" "$prev"
    since=$(realinput_now_ms)
    while (($(realinput_now_ms) < deadline)); do
        sleep 0.1
        realinput_grab "$name" "$cur"
        if realinput_differ "$prev" "$cur"; then
            mv "$cur" "$prev"
            since=$(realinput_now_ms)
        elif (($(realinput_now_ms) - since >= 500)); then
            return 0
        fi
    done
    realinput_log "$name: the window was still changing after ${timeout}s"
    return 1
}

# realinput_pixel NAME X Y: the colour of one pixel of the window, as "R G B" (0-255).
realinput_pixel() {
    local file=$REALINPUT_TMP/pixel-$1.xwd
    realinput_grab "$1" "$file"
    convert "xwd:$file" -crop "1x1+${2}+${3}" +repage -depth 8 rgb:- | od -An -tu1 | xargs
}

# realinput_wait_for TIMEOUT_S COMMAND...: runs COMMAND until it succeeds; false on timeout.
realinput_wait_for() {
    local timeout=$1 deadline
    shift
    deadline=$(($(realinput_now_ms) + timeout * 1000))
    while (($(realinput_now_ms) < deadline)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# realinput_watch_start NAME Y H TIMEOUT_S: starts watching the window's rows Y to Y+H-1 with the
# row watcher (REALINPUT_ROWWATCH) and returns once it has read them; realinput_watch_end then
# waits for the change and sets REALINPUT_CHANGED_AT to its time (ms since the epoch), or fails
# on the time-out. (Not in a command substitution: the watcher is this shell's child.)
realinput_watch_start() {
    local out=$REALINPUT_TMP/watch.out
    : >"$out"
    realinput_x "$REALINPUT_ROWWATCH" "${REALINPUT_WINDOW[$1]}" "$2" "$3" $(($4 * 1000)) >"$out" &
    REALINPUT_WATCH_PID=$!
    realinput_wait_for 10 grep -q ready "$out" || realinput_fail "the row watcher did not start"
}

realinput_watch_end() {
    local status=0
    wait "$REALINPUT_WATCH_PID" || status=$?
    ((status == 0)) || return 1
    REALINPUT_CHANGED_AT=$(sed -n 2p "$REALINPUT_TMP/watch.out")
}
