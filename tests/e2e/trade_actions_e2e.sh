#!/usr/bin/env bash
# The trade actions end to end: the real brimlo against the real brimlo-sim
# with the demo scenario on a private Xvfb display. A trade is picked in its
# tree by typing the start of its text, its menu opened with the menu key and
# walked with the arrow keys, questions answered with Enter and the code
# typed into its dialog. What the program sent is read from the simulator's
# journal, what the member saw from the program's UI trace.
#   trade_actions_e2e.sh buying|selling SIM BRIMLO SCENARIO
set -uo pipefail
CASE="$1" SIM="$2" BRIMLO="$3" SCENARIO="$4"

source "$(dirname "$0")/e2e_common.sh"

failDetails() {
    echo "--- journal"; grep -v '"0x21"' "$JOURNAL" 2>/dev/null
    echo "--- trace"; grep -v '"event":"sound"' "$TRACE" 2>/dev/null
    echo "--- brimlo"; tail -20 "$WORK/brimlo.log" 2>/dev/null
}
# Business requests of one type that reached the simulator.
requests() { count "\"type\":\"$1\"" "$JOURNAL"; }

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

# Answers the question box or the error dialog with Enter once the trace
# shows it.
answerBox() {
    local before="$1" event="$2"
    waitFor "[ \$(count '\"event\":\"$event\"' '$TRACE') -gt $before ]" 10 || fail "no $event"
    sleep 0.3
    xdotool key Return
}
typeCode() {
    local before="$1"
    waitFor "[ \$(count '\"event\":\"dialog\"' '$TRACE') -gt $before ]" 10 || fail "no code dialog"
    sleep 0.3
    xdotool type --delay 60 "$2"
    xdotool key Return
}
# The last status text an action left: the cycle an accepted action runs at
# once may bring a message or a note whose arrival notice follows it.
lastActionStatus() {
    grep '"event":"status"' "$TRACE" 2>/dev/null | grep -v '"text":"\(메시지\|쪽지\)가 도착했습니다."' | tail -n1 |
        sed 's/.*"text":"\([^"]*\)".*/\1/'
}
# Waits until the last status text of an action is $1.
statusShows() {
    waitFor "[ \"\$(lastActionStatus)\" = '$1' ]" 15 || fail "status is \"$(lastActionStatus)\", not \"$1\""
}
# Waits for at least $2 requests of type $1 in the journal.
journalHas() { waitFor "[ \$(requests $1) -ge $2 ]" 10 || fail "no $2 request(s) of type $1 in the journal"; }

walkCode() { # serial code side
    local boxes dialogs errors
    openMenu "$1"
    dialogs="$(count '"event":"dialog"' "$TRACE")"
    take 인증코드 sub
    journalHas 0x92 1
    grep '"type":"0x92"' "$JOURNAL" | grep -q "<Serial#>$1<BusinessType>$3<Method>1" || fail "0x92 body"
    # A wrong code first: the server's 3005 in the error dialog and the status.
    errors="$(count '"event":"errorDialog"' "$TRACE")"
    typeCode "$dialogs" 99999
    answerBox "$errors" errorDialog
    grep '"event":"errorDialog"' "$TRACE" | tail -n1 | grep -q '"code":3005' || fail "no 3005 dialog"
    statusShows "인증코드가 일치하지 않습니다."
    # Then the right one, from the menu's second code item.
    openMenu "$1"
    dialogs="$(count '"event":"dialog"' "$TRACE")"
    take 인증코드 sub2
    typeCode "$dialogs" "$2"
    journalHas 0x93 2
    grep '"type":"0x93"' "$JOURNAL" | tail -n1 | grep -q "<AuthCode>$2<BusinessType>$3" || fail "0x93 body"
    statusShows "인증코드 입력이 정상적으로 처리되었습니다."
}

case "$CASE" in
buying)
    waitFor '[ "$(caption buy 1)" = "결제확인하실물품(2)" ]' 20 || fail "buy captions: $(caption buy 1)"
    # Payment: the question, Enter for OK, the trade moves at once.
    openMenu 20001
    [ "$menu" = "결제확인+ 인증코드-(인증코드 받기- 인증코드 입력-) 쪽지보내기- 녹화시작- 인계확인- 인수확인- 신고하기+" ] ||
        fail "payment menu: $menu"
    boxes="$(count '"event":"messageBox"' "$TRACE")"
    take 결제확인
    answerBox "$boxes" messageBox
    grep '"event":"messageBox"' "$TRACE" | tail -n1 | grep -q '결제확인 하시겠습니까?' || fail "no payment question"
    journalHas 0x91 1
    grep '"type":"0x91"' "$JOURNAL" | grep -q '<UserID>demo<Serial#>20001' || fail "0x91 body"
    statusShows "결제확인 요청이 정상적으로 처리되었습니다."
    waitFor '[ "$(caption buy 2)" = "인계대기중인물품(3)" ]' 10 || fail "the tree did not follow: $(caption buy 2)"
    walkCode 20001 24680 B
    # The seller hands over after about 15 s; the member confirms receipt.
    waitFor '[ "$(caption buy 3)" = "인수확인하실물품(2)" ]' 40 || fail "no hand-over: $(caption buy 3)"
    openMenu 20001
    boxes="$(count '"event":"messageBox"' "$TRACE")"
    take 인수확인
    answerBox "$boxes" messageBox
    journalHas 0x94 1
    statusShows "인수확인 요청이 정상적으로 처리되었습니다."
    waitFor '[ "$(caption buy 3)" = "인수확인하실물품(1)" ]' 10 || fail "the trade did not leave: $(caption buy 3)"
    # Above the mileage: 3004 from the server.
    openMenu 20006
    boxes="$(count '"event":"messageBox"' "$TRACE")"
    errors="$(count '"event":"errorDialog"' "$TRACE")"
    take 결제확인
    answerBox "$boxes" messageBox
    answerBox "$errors" errorDialog
    statusShows "rez가 부족합니다."
    ;;
selling)
    # The selling tree: its tab button, right below the top buttons (the
    # view's own layout, under the frame's menu bar).
    focusWindow
    xdotool mousemove --window "$(mainWindow)" 60 152 click 1
    # The buyer pays about 15 s after the trade was first sent.
    waitFor '[ "$(caption sell 2)" = "인계확인하실물품(3)" ]' 40 || fail "the buyer did not pay: $(caption sell 2)"
    walkCode 10001 13579 S
    grep '"event":"tradeMenu"' "$TRACE" | tail -n1 | grep -q '"tree":"sell"' || fail "the menu is not the selling tree's"
    openMenu 10001
    [ "$menu" = "결제확인- 인증코드-(인증코드 받기- 인증코드 입력-) 쪽지보내기+ 녹화시작+ 인계확인+ 인수확인- 신고하기+" ] ||
        fail "hand-over menu: $menu"
    boxes="$(count '"event":"messageBox"' "$TRACE")"
    take 인계확인
    answerBox "$boxes" messageBox
    grep '"event":"messageBox"' "$TRACE" | tail -n1 | grep -q '인계확인을 하시겠습니까?' || fail "no hand-over question"
    journalHas 0x95 1
    grep '"type":"0x95"' "$JOURNAL" | grep -q '<UserID>demo<Serial#>10001' || fail "0x95 body"
    statusShows "인계확인 요청이 정상적으로 처리되었습니다."
    waitFor '[ "$(caption sell 3)" = "인수대기중인물품(2)" ]' 10 || fail "the tree did not follow: $(caption sell 3)"
    # The buyer confirms receipt about 15 s later: the trade leaves the tree.
    waitFor '[ "$(caption sell 3)" = "인수대기중인물품(1)" ]' 40 || fail "the trade did not end: $(caption sell 3)"
    grep -q '"action":"buyer-received"' "$JOURNAL" || fail "no receipt in the journal"
    ;;
*) fail "unknown case $CASE" ;;
esac
[ "$(count '"event":"error-report"' "$JOURNAL")" = 0 ] || fail "the program reported errors"
echo "PASS: $CASE"
