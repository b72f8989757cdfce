#!/usr/bin/env bash
# Two instances of the application against the local service, driven through a real X server with
# real clicks and keys, as two people would use them:
#   - both sign in with the welcome screen's "I Already Have One";
#   - the first composes to the second's number and sends with a click on Send;
#   - the second sees the conversation in its inbox, opens it, and, while it is open, sees each of
#     the first's next messages appear in it without leaving it (the time from the Send click to
#     the change of the second window is measured and printed);
#   - the second answers with a click on Send; the first sees the answer in its open thread;
#   - the local service's log shows every message once, from the right account to the right one.
#
#   two-devices.sh --build BUILD_DIR --shots SCREENSHOT_DIR [--rowwatch PROGRAM]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build_dir=$source_dir/build
REALINPUT_SHOTS=$PWD
while (($#)); do
    case $1 in
        --build) build_dir=$2; shift 2 ;;
        --shots) REALINPUT_SHOTS=$2; shift 2 ;;
        --rowwatch) REALINPUT_ROWWATCH=$2; shift 2 ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
REALINPUT_ROWWATCH=${REALINPUT_ROWWATCH:-$build_dir/tests/realinput_rowwatch}
mkdir -p "$REALINPUT_SHOTS"
REALINPUT_SHOT_PREFIX=two-devices
# shellcheck source=tests/realinput/realinput.sh
source "$here/realinput.sh"
[[ -x $REALINPUT_ROWWATCH ]] || realinput_fail "no row watcher at $REALINPUT_ROWWATCH (build the target realinput_rowwatch)"
for tool in Xvfb xdotool xwd convert; do
    command -v "$tool" >/dev/null || realinput_fail "$tool is not installed (scripts/deps.sh installs it)"
done
trap realinput_stop EXIT

# Window coordinates (the window is 320x480 points; rows 0-19 are the status bar).
NAV_BAR=(20 44)                 # rows of the navigation bar: the screen's title and its buttons
CONTENT=(104 320)               # rows of a thread's bubbles, below the Call / Add to Contacts bar
ALREADY_HAVE_ONE=(160 432)      # welcome screen
NUMBER_FIELD=(160 164)
PASSWORD_FIELD=(160 199)
SIGN_IN_OK=(160 239)
INBOX_COMPOSE=(294 42)
INBOX_FIRST_ROW=(160 135)
INBOX_GREETING=(160 300)        # the first-run picture over the inbox
SEND_BAR_EDITOR=(120 458)       # the send bar at the bottom of a thread or the compose screen
SEND_BUTTON=(283 458)

realinput_start
# No banner fills here (banners move the send bar; ads have tests of their own).
eval "$("$source_dir/scripts/local-service.sh" --build "$build_dir" --data-dir "$REALINPUT_TMP/service" \
    --log "$REALINPUT_TMP/service.log" -- --ad-networks none --ad iad=nofill)"
realinput_track "$KOLVO_LOCAL_SERVICE_PID"
realinput_log "local service on $KOLVO_PRODUCTION_SERVER, push on $KOLVO_PUSH_SERVER"

realinput_launch a "$build_dir/kolvo"
realinput_launch b "$build_dir/kolvo"

# The welcome screen's panel has a green border; a screen with a navigation bar has a bar of
# one dark teal across its top.
welcome_shown() {
    local r g b
    read -r r g b < <(realinput_pixel "$1" 10 240)
    ((r > 90 && r < 150 && g > 170 && b < 100))
}
signed_in() {
    local r g b
    welcome_shown "$1" && return 1
    read -r r g b < <(realinput_pixel "$1" 160 24)
    ((r < 12 && g > 60 && b > 80))
}

sign_in() {
    local name=$1 number=$2 password=$3
    # The inbox may show until the push token comes; then the welcome screen covers it.
    realinput_wait_for 90 welcome_shown "$name" ||
        { realinput_shot "$name" "$name-no-welcome"; realinput_fail "$name: the welcome screen never showed"; }
    realinput_wait_still "$name" 90 || realinput_fail "$name: the welcome screen never settled"
    realinput_shot "$name" "$name-welcome"
    realinput_click "$name" "${ALREADY_HAVE_ONE[@]}"
    realinput_wait_still "$name" 30
    realinput_click "$name" "${NUMBER_FIELD[@]}"
    realinput_type "$name" "$number"
    realinput_click "$name" "${PASSWORD_FIELD[@]}"
    realinput_type "$name" "$password"
    realinput_click "$name" "${SIGN_IN_OK[@]}"
    realinput_wait_for 60 signed_in "$name" ||
        { realinput_shot "$name" "$name-sign-in-failed"; realinput_fail "$name: not signed in"; }
    realinput_wait_still "$name" 30
    # The inbox greets a new user with a picture over it; a touch puts it away.
    realinput_click "$name" "${INBOX_GREETING[@]}"
    realinput_wait_still "$name" 30
    realinput_log "$name signed in as $number"
}

sign_in a +15550000001 demo-pass-1
realinput_shot a a-empty-inbox
sign_in b +15550000002 demo-pass-2

# A writes to B from the compose screen.
realinput_click a "${INBOX_COMPOSE[@]}"
realinput_wait_still a 30
realinput_type a +15550000002
realinput_click a "${SEND_BAR_EDITOR[@]}"
realinput_type a "Hello from A"
b_inbox=$(realinput_region_sum b "${CONTENT[@]}")
realinput_click a "${SEND_BUTTON[@]}"
realinput_wait_still a 30
a_thread_bar=$(realinput_region_sum a "${NAV_BAR[@]}")

# B's inbox shows the conversation; B stays on the inbox until it opens it.
realinput_wait_region b "${CONTENT[@]}" "$b_inbox" 30 >/dev/null || realinput_fail "b: the first message never reached the inbox"
realinput_wait_still b 30
b_inbox_bar=$(realinput_region_sum b "${NAV_BAR[@]}")
realinput_shot b b-inbox-after-arrival
realinput_click b "${INBOX_FIRST_ROW[@]}"
realinput_wait_still b 30
b_thread_bar=$(realinput_region_sum b "${NAV_BAR[@]}")
[[ $b_thread_bar != "$b_inbox_bar" ]] || realinput_fail "b: the thread did not open"

# Each of A's next messages appears in B's open thread; B stays in it.
delays=()
for run in 1 2 3 4 5; do
    realinput_click a "${SEND_BAR_EDITOR[@]}"
    realinput_type a "Delivery run $run"
    [[ $run == 1 ]] && realinput_shot a a-thread-typing
    realinput_x xdotool mousemove --window "${REALINPUT_WINDOW[a]}" --sync "${SEND_BUTTON[@]}"
    realinput_watch_start b "${CONTENT[@]}" 30
    clicked=$(realinput_now_ms)
    realinput_x xdotool click 1
    realinput_watch_end ||
        { realinput_shot b "b-run-$run-missing"; realinput_fail "b: message $run never appeared in the open thread"; }
    delays+=($((REALINPUT_CHANGED_AT - clicked)))
    realinput_log "run $run: shown in b's thread ${delays[-1]} ms after the Send click"
    realinput_wait_still b 30
    [[ $(realinput_region_sum b "${NAV_BAR[@]}") == "$b_thread_bar" ]] ||
        { realinput_shot b "b-run-$run-left"; realinput_fail "b: left the thread when message $run arrived"; }
    [[ $(realinput_region_sum a "${NAV_BAR[@]}") == "$a_thread_bar" ]] || realinput_fail "a: left its thread"
done
realinput_shot b b-thread-after-arrivals

# B answers from its open thread; A sees the answer in its own.
realinput_click b "${SEND_BAR_EDITOR[@]}"
realinput_type b "Answer from B"
realinput_shot b b-thread-typing
before=$(realinput_region_sum a "${CONTENT[@]}")
realinput_click b "${SEND_BUTTON[@]}"
realinput_wait_region a "${CONTENT[@]}" "$before" 30 >/dev/null ||
    { realinput_shot a a-answer-missing; realinput_fail "a: the answer never appeared"; }
realinput_wait_still a 30
[[ $(realinput_region_sum a "${NAV_BAR[@]}") == "$a_thread_bar" ]] || realinput_fail "a: left its thread for the answer"
realinput_shot a a-thread-after-answer

# The service received each message once, from and to the right accounts, each text whole.
log=$REALINPUT_TMP/service.log
expect_message() {
    local from=$1 to=$2 text=$3 count
    count=$(grep -cF "message from $from to $to: $text" "$log" || true)
    [[ $count == 1 ]] || { cat "$log" >&2; realinput_fail "the service holds \"$text\" from $from to $to $count times"; }
}
expect_message +15550000001 +15550000002 "Hello from A"
for run in 1 2 3 4 5; do expect_message +15550000001 +15550000002 "Delivery run $run"; done
expect_message +15550000002 +15550000001 "Answer from B"

sorted=$(printf '%s\n' "${delays[@]}" | sort -n | xargs)
median=$(printf '%s\n' "${delays[@]}" | sort -n | sed -n 3p)
realinput_log "delivery from the Send click to the other window, ms: $sorted (median $median)"
echo "DELIVERY_MEDIAN_MS=$median"
