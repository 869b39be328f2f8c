#!/usr/bin/env bash
# Server messages end to end: the real brimlo against the real brimlo-sim on a
# private Xvfb display. The demo scenario is copied with its messages and note
# due one second after login; what the member sees is read from the program's
# UI trace (notices with their place on the screen, the list and its rows,
# message windows), and clicks are made with xdotool where the trace says.
#   messages_e2e.sh popup_list_note|notices_off SIM BRIMLO SCENARIO
set -uo pipefail
CASE="$1" SIM="$2" BRIMLO="$3" SCENARIO="$4"

source "$(dirname "$0")/e2e_common.sh"

# The demo scenario with every message and the note due one second after
# login: the lines that carry a message code or a sender.
sed -E '/"(code|fromId)":/ s/"afterSeconds": *[0-9]+/"afterSeconds": 1/' "$SCENARIO" >"$WORK/scenario.json"

linkScenarioPictures "$SCENARIO"
startSim "$WORK/scenario.json"
noti=1
[ "$CASE" = notices_off ] && noti=9
writeServerSettings "Server%20Message%20Noti=$noti" "MsgBox%20IdleTime=30000"
startXvfb
startBrimlo BRIMLO_SPLASH_MS=0

xdotool windowactivate --sync "$(mainWindow)" 2>/dev/null || xdotool windowfocus --sync "$(mainWindow)" 2>/dev/null ||
    xdotool windowfocus "$(mainWindow)"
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
