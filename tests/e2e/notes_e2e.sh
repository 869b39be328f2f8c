#!/usr/bin/env bash
# Notes and complaints end to end: the real brimlo against the real
# brimlo-sim on a private Xvfb display, with the demo scenario's note due one
# second after login and the trades that would land later kept away. What the
# member sees is read from the program's UI trace (windows, their buttons'
# places on the screen, the trees' captions); what was sent from the
# simulator's journal.
#   notes_e2e.sh reply|complaint SIM BRIMLO SCENARIO
set -uo pipefail
CASE="$1" SIM="$2" BRIMLO="$3" SCENARIO="$4"

source "$(dirname "$0")/e2e_common.sh"

# The trades that land later stay away, so the trees hold only what is there
# from the start. The note is due one second after login for a reply, and
# never while a complaint is written (its window would cover the other).
noteDue=1
[ "$CASE" = complaint ] && noteDue=86400
sed -E -e '/"fromId":/ s/"afterSeconds": *[0-9]+/"afterSeconds": '"$noteDue"'/' \
    -e 's/"afterSeconds": *25/"afterSeconds": 86400/' "$SCENARIO" >"$WORK/scenario.json"

linkScenarioPictures "$SCENARIO"
startSim "$WORK/scenario.json"
writeServerSettings "Server%20Message%20Noti=9"
startXvfb
startBrimlo BRIMLO_SPLASH_MS=0

focusWindow
xdotool type --delay 40 demo
xdotool key Return
xdotool type --delay 40 demo1234
xdotool key Return
waitFor '[ "$(lastLayout)" = loggedIn ]' 30 || fail "the logged-in layout did not show"

case "$CASE" in
reply)
    # The note arrives with its own window; the list's row opens it again.
    waitFor "grep '\"event\":\"messageWindow\"' '$TRACE' | grep -q '\"kind\":\"note\"'" 20 || fail "no note arrived"
    replies="$(buttons 받은쪽지 답변하기)"
    focusWindow
    xdotool key alt+m
    sleep 0.3
    xdotool key Return
    waitFor "grep -q '\"event\":\"messageList\"' '$TRACE'" 10 || fail "the menu did not open the list"
    noteRow() { grep '"event":"messageRow"' "$TRACE" | grep '"category":"받은쪽지"' | tail -n1; }
    waitFor '[ -n "$(noteRow)" ]' 10 || fail "the list shows no note row"
    list="$(grep '"event":"messageList"' "$TRACE" | tail -n1)"
    number="$(field number "$(noteRow)")"
    rowY=$(($(field y "$list") + (number - 1) * $(field rowHeight "$list") + $(field rowHeight "$list") / 2))
    rowX=$(($(field x "$list") + 250))
    xdotool mousemove --sync "$rowX" "$rowY" click --repeat 2 --delay 120 1
    # "답변하기" of the note the row opened: the note-writing window.
    writers="$(buttons 쪽지보내기 보내기)"
    clickButton 받은쪽지 답변하기 "$replies"
    waitFor "[ \$(buttons 쪽지보내기 보내기) -gt $writers ]" 10 || fail "replying opened no note-writing window"
    grep '"event":"dialog"' "$TRACE" | grep '"title":"쪽지보내기"' | tail -n1 | grep -q '"text":"10003"' ||
        fail "the note-writing window is not for trade 10003"
    sleep 0.3
    xdotool type --delay 60 "see you at 9"
    clickButton 쪽지보내기 보내기 "$writers"
    waitFor "grep -q '\"type\":\"0x51\"' '$JOURNAL'" 10 || fail "no 0x51 in the journal"
    grep '"type":"0x51"' "$JOURNAL" | tail -n1 | grep -q '<UserID>demo<Serial#>10003<Content>see you at 9' ||
        fail "0x51 body: $(grep '"type":"0x51"' "$JOURNAL" | tail -n1)"
    waitFor '[ "$(lastStatus)" = "쪽지 보내기가 성공했습니다." ]' 10 || fail "status is \"$(lastStatus)\""
    # The buyer answers about five seconds later.
    waitFor "grep '\"event\":\"messageWindow\"' '$TRACE' | grep '\"kind\":\"note\"' | grep -q '9시에 로랜시아 광장에서 뵙겠습니다'" 30 ||
        fail "the buyer's answer did not arrive"
    grep -q '"note-replied"' "$JOURNAL" || fail "the journal has no answer"
    ;;
complaint)
    waitFor '[ "$(caption buy 1)" = "결제확인하실물품(2)" ]' 20 || fail "buy captions: $(caption buy 1)"
    # The menu over 20001 (typed into the buying tree, which has the
    # keyboard), then "신고하기": the last enabled item.
    menus="$(count '"event":"tradeMenu"' "$TRACE")"
    focusWindow
    xdotool type --delay 60 "[20001"
    sleep 0.3
    xdotool key Menu
    waitFor "[ \$(count '\"event\":\"tradeMenu\"' '$TRACE') -gt $menus ]" 10 || fail "no trade menu over 20001"
    menu="$(grep '"event":"tradeMenu"' "$TRACE" | tail -n1 | sed 's/.*"items":"\([^"]*\)".*/\1/')"
    [ "$menu" = "결제확인+ 인증코드-(인증코드 받기- 인증코드 입력-) 쪽지보내기- 녹화시작- 인계확인- 인수확인- 신고하기+" ] ||
        fail "menu: $menu"
    xdotool key --delay 80 Down Down Return
    # Reason 1 cancels the trade: sent with the warning in the box, no text.
    clickButton 신고하기 신고하기 0
    waitFor "grep -q '\"type\":\"0x96\"' '$JOURNAL'" 10 || fail "no 0x96 in the journal"
    grep '"type":"0x96"' "$JOURNAL" | tail -n1 |
        grep -q '<UserID>demo<Serial#>20001<BusinessType>B<Step1>20<Step2>1<Title>문제가 발생하여 거래를 할수 없습니다.<Content>' ||
        fail "0x96 body: $(grep '"type":"0x96"' "$JOURNAL" | tail -n1)"
    grep -q '"trade-cancelled"' "$JOURNAL" || fail "the site did not cancel the trade"
    waitFor '[ "$(lastStatus)" = "신고하기 요청이 정상적으로 처리되었습니다." ]' 10 || fail "status is \"$(lastStatus)\""
    # The next cycle takes the trade out of the tree.
    waitFor '[ "$(caption buy 1)" = "결제확인하실물품(1)" ]' 20 || fail "the trade stayed: $(caption buy 1)"
    ;;
*) fail "unknown case $CASE" ;;
esac
[ "$(count '"event":"error-report"' "$JOURNAL")" = 0 ] || fail "the program reported errors"
echo "PASS: $CASE"
