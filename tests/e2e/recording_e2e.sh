#!/usr/bin/env bash
# Recording a trade end to end: the real brimlo against the real brimlo-sim
# on a private Xvfb display. The demo member selects trade 10003 (selling,
# the buyer's contact known), starts with the record button, pauses and
# resumes with F12 (a global key, taken by the key hook), and ends with the
# end button. The simulator must then hold the recording: its token passes
# openssl's own check and ffprobe finds the video's frames. A second start,
# from the trade menu, meets the recording on the server and asks first.
#   recording_e2e.sh record SIM BRIMLO SCENARIO
set -uo pipefail
CASE="$1" SIM="$2" BRIMLO="$3" SCENARIO="$4"

source "$(dirname "$0")/e2e_common.sh"

failDetails() {
    echo "--- journal"; grep -v '"0x21"' "$JOURNAL" 2>/dev/null
    echo "--- trace"; grep -v '"event":"\(sound\|category\)"' "$TRACE" 2>/dev/null
    echo "--- brimlo"; tail -20 "$WORK/brimlo.log" 2>/dev/null
    echo "--- sim"; tail -20 "$WORK/sim.log" 2>/dev/null
    echo "--- files"; find "$WORK/sim/evidence" "$XDG_DATA_HOME/Brimlo" 2>/dev/null
}
statusShown() { grep '"event":"status"' "$TRACE" 2>/dev/null | grep -q "\"text\":\"$1\""; }
waitStatus() { waitFor "statusShown '$1'" "${2:-15}" || fail "never shown: \"$1\" (last: \"$(lastStatus)\")"; }
looks() { grep '"event":"recordRow"' "$TRACE" 2>/dev/null | tail -n1 | sed 's/.*"looks":"\([^"]*\)".*/\1/'; }

[ "$CASE" = record ] || fail "unknown case $CASE"

startSim "$SCENARIO"
writeServerSettings
startXvfb
startBrimlo

focusWindow
xdotool type --delay 40 demo
xdotool key Return
xdotool type --delay 40 demo1234
xdotool key Return
waitFor '[ "$(lastLayout)" = loggedIn ]' 30 || fail "the logged-in layout did not show"
# The record buttons name their keys.
waitFor 'grep "\"event\":\"recordRow\"" "$TRACE" | tail -n1 | grep -q "\"startTip\":\"녹화시작 <F9>\""' 10 ||
    fail "no start tooltip naming F9"

# The selling tree's tab, then the trade typed into the tree.
focusWindow
xdotool mousemove --window "$(mainWindow)" 60 152 click 1
waitFor '[ -n "$(caption sell 2)" ]' 20 || fail "no selling tree"
focusWindow
xdotool type --delay 60 "[10003"
waitFor '[ "$(looks)" = "+----" ]' 10 || fail "the start button did not become active: $(looks)"

clickButton record start 0
waitStatus "녹화를 시작합니다." 20
waitFor '[ "$(looks)" = "-+-++" ]' 10 || fail "recording looks: $(looks)"
sleep 3
xdotool key F12
waitStatus "녹화가 일시 중지되었습니다."
waitFor '[ "$(looks)" = "--+++" ]' 10 || fail "paused looks: $(looks)"
sleep 1
xdotool key F12
waitStatus "녹화를 계속 진행합니다."
sleep 3
clickButton record end 0
waitStatus "정상적으로 녹화 되었습니다."
waitStatus "녹화된 파일을 서버에 전송하였습니다." 60

received="$WORK/sim/evidence/demo/10003/1"
[ -f "$received/token.tsr" ] || fail "the simulator holds no recording"
ls "$received"/mov_*.avi >/dev/null 2>&1 || fail "no video arrived"
openssl ts -verify -token_in -in "$received/token.tsr" -CAfile "$WORK/sim/tsa/ca.cert.pem" \
    -data "$received/stamp-input.bin" >"$WORK/verify.log" 2>&1 || fail "the token does not verify: $(cat "$WORK/verify.log")"
frames="$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
    "$received/mov_0.avi" 2>/dev/null)"
[ "${frames:-0}" -gt 0 ] 2>/dev/null || fail "ffprobe finds no frames in the video: ${frames:-none}"
[ -z "$(ls -A "$XDG_DATA_HOME/Brimlo/EvidenceFile" 2>/dev/null)" ] || fail "EvidenceFile/ is not empty"

# Again, from the trade menu: the server has the recording now and the
# program asks first; OK records, and F11 cancels.
boxes="$(count '"event":"messageBox"' "$TRACE")"
openMenu 10003
take 녹화시작
waitFor "[ \$(count '\"event\":\"messageBox\"' '$TRACE') -gt $boxes ]" 15 || fail "no question about the old data"
grep '"event":"messageBox"' "$TRACE" | tail -n1 | grep -q '녹화한 데이타가 서버에 있습니다. 재 녹화 하시겠습니까?' ||
    fail "the question is not about the old data"
sleep 0.3
xdotool key Return
waitFor '[ "$(looks)" = "-+-++" ]' 15 || fail "the second recording did not start: $(looks)"
sleep 1
xdotool key F11
waitStatus "녹화가 취소되었습니다."
waitFor '[ "$(looks)" = "+----" ]' 10 || fail "idle looks: $(looks)"
[ -z "$(ls -A "$XDG_DATA_HOME/Brimlo/EvidenceFile" 2>/dev/null)" ] || fail "the cancelled recording left files"

[ "$(count '"type":"0x61"' "$JOURNAL")" -ge 2 ] || fail "the journal has not both starts"
[ "$(count '"event":"error-report"' "$JOURNAL")" = 0 ] || fail "the program reported errors"
echo "PASS: $CASE"
