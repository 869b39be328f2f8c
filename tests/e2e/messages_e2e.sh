#!/usr/bin/env bash
# Server messages end to end: the real brimlo against the real brimlo-sim on a
# private Xvfb display. The demo scenario is copied with its messages and note
# due one second after login; what the member sees is read from the program's
# UI trace (notices with their place on the screen, the list and its rows,
# message windows), and clicks are made with xdotool where the trace says.
#   messages_e2e.sh popup_list_note|notices_off SIM BRIMLO SCENARIO
set -uo pipefail
CASE="$1" SIM="$2" BRIMLO="$3" SCENARIO="$4"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/brimlo-e2e-msg.XXXXXX")"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_CONFIG_HOME/Brimlo" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QT_QPA_PLATFORM=xcb
TRACE="$WORK/trace.jsonl" JOURNAL="$WORK/journal.jsonl"

PIDS=()
cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null; wait "${PIDS[i]}" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- journal"; cat "$JOURNAL" 2>/dev/null
    echo "--- trace"; cat "$TRACE" 2>/dev/null
    echo "--- brimlo"; tail -20 "$WORK/brimlo.log" 2>/dev/null
    exit 1
}
count() { grep -c -- "$1" "$2" 2>/dev/null || true; }
# Polls `$1` (a command) every 0.1 s for up to $2 seconds.
waitFor() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do eval "$1" && return 0; sleep 0.1; done
    return 1
}
lastLayout() {
    grep '"event":"layout"' "$TRACE" 2>/dev/null | tail -n1 | sed 's/.*"layout":"\([^"]*\)".*/\1/'
}
# A number field of a trace line.
field() { sed 's/.*"'"$1"'":\(-\{0,1\}[0-9]*\).*/\1/' <<<"$2"; }

# The demo scenario with every message and the note due one second after
# login: the lines that carry a message code or a sender.
sed -E '/"(code|fromId)":/ s/"afterSeconds": *[0-9]+/"afterSeconds": 1/' "$SCENARIO" >"$WORK/scenario.json"

"$SIM" --scenario "$WORK/scenario.json" --data-dir "$WORK/sim" --journal "$JOURNAL" --agent-port 0 \
    --evidence-port 0 --tsa-port 0 --http-port 0 --cycle-time 2000 >"$WORK/sim.log" 2>&1 &
PIDS+=($!)
waitFor "grep -q ready '$WORK/sim.log' 2>/dev/null" 20 || fail "brimlo-sim did not start: $(cat "$WORK/sim.log")"
ready="$(grep ready "$WORK/sim.log")"
agentPort="$(sed 's/.* agent=\([0-9]*\).*/\1/' <<<"$ready")"
evidencePort="$(sed 's/.* evidence=\([0-9]*\).*/\1/' <<<"$ready")"
tsaPort="$(sed 's/.* tsa=\([0-9]*\).*/\1/' <<<"$ready")"
noti=1
[ "$CASE" = notices_off ] && noti=9
cat >"$XDG_CONFIG_HOME/Brimlo/Brimlo.conf" <<CONF
[Settings]
Agent%20Count=1
Agent0%20IP=127.0.0.1
Agent%20Port=$agentPort
Evidence%20Count=1
Evidence0%20IP=127.0.0.1
Evidence%20Port=$evidencePort
TSA%20IP=127.0.0.1
TSA%20Port=$tsaPort
Connect%20Count=3
Server%20Message%20Noti=$noti
MsgBox%20IdleTime=30000
CONF

Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
waitFor "[ -s '$WORK/display' ]" 30 || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")"

BRIMLO_TRACE_FILE="$TRACE" BRIMLO_SPLASH_MS=0 "$BRIMLO" >"$WORK/brimlo.log" 2>&1 &
PIDS+=($!)
waitFor 'window="$(xdotool search --onlyvisible --classname brimlo 2>/dev/null | head -n1)"; [ -n "$window" ]' 30 ||
    fail "no Brimlo window"
waitFor '[ "$(lastLayout)" = login ]' 30 || fail "the login layout did not show"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null ||
    xdotool windowfocus "$window"
xdotool type --delay 40 demo
xdotool key Return
xdotool type --delay 40 demo1234
xdotool key Return
waitFor '[ "$(lastLayout)" = loggedIn ]' 30 || fail "the logged-in layout did not show"

case "$CASE" in
popup_list_note)
    welcome() { grep '"event":"popup"' "$TRACE" 2>/dev/null | grep '환영합니다' | tail -n1; }
    waitFor '[ -n "$(welcome)" ]' 20 || fail "the welcome notice did not show"
    line="$(welcome)"
    [ "$(field bitmap "$line")" = 195 ] || fail "the welcome notice is not on picture 195: $line"
    # Its body, well away from the close box in the top-right corner.
    x=$(($(field x "$line") + 80)) y=$(($(field y "$line") + 70))
    xdotool mousemove --sync "$x" "$y" click 1
    waitFor "grep -q '\"event\":\"messageList\"' '$TRACE'" 10 || fail "clicking the notice did not open the list"
    noteRow() { grep '"event":"messageRow"' "$TRACE" | grep '"category":"받은쪽지"' | tail -n1; }
    waitFor '[ -n "$(noteRow)" ]' 20 || fail "the list shows no note row"
    [ "$(count '"event":"messageRow"' "$TRACE")" -ge 5 ] || fail "the list lacks the demo's messages"
    list="$(grep '"event":"messageList"' "$TRACE" | tail -n1)"
    number="$(field number "$(noteRow)")"
    rowY=$(($(field y "$list") + (number - 1) * $(field rowHeight "$list") + $(field rowHeight "$list") / 2))
    rowX=$(($(field x "$list") + 250))
    # The note's own window opened when it arrived; the row opens another.
    before="$(grep '"event":"messageWindow"' "$TRACE" | grep -c '"kind":"note"')"
    xdotool mousemove --sync "$rowX" "$rowY" click --repeat 2 --delay 120 1
    waitFor "[ \$(grep '\"event\":\"messageWindow\"' '$TRACE' | grep -c '\"kind\":\"note\"') -gt $before ]" 10 ||
        fail "double-clicking the note row opened no note"
    grep '"event":"messageWindow"' "$TRACE" | grep '"kind":"note"' | tail -n1 | grep -q '로랜시아 광장에서 뵐게요' ||
        fail "the opened note does not show the buyer's text"
    xdotool search --onlyvisible --name "받은쪽지" >/dev/null 2>&1 || fail "no note window on the screen"
    ;;
notices_off)
    waitFor "grep -q '\"text\":\"메시지가 도착했습니다.\"' '$TRACE'" 20 || fail "no status text for the messages"
    grep -q 'message_arrival.wav' "$TRACE" || fail "the arrival sound was not asked for"
    # Everything due has arrived once two more cycles have run.
    cycles="$(count '"type":"0x21"' "$JOURNAL")"
    waitFor "[ \$(count '\"type\":\"0x21\"' '$JOURNAL') -ge $((cycles + 2)) ]" 20 || fail "the cycle stopped"
    [ "$(count '"event":"popup"' "$TRACE")" = 0 ] || fail "a notice showed although notices are off"
    ;;
*) fail "unknown case $CASE" ;;
esac
# No cycle failed on a message or a note.
[ "$(count '"event":"error-report"' "$JOURNAL")" = 0 ] || fail "the program reported errors"
echo "PASS: $CASE"
