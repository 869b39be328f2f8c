#!/usr/bin/env bash
# One end-to-end case: the real brimlo against the real brimlo-sim on a
# private Xvfb display, the login typed with xdotool. What the member sees is
# read from the program's opt-in UI trace (BRIMLO_TRACE_FILE, one JSON line
# per layout change, tree caption, error dialog and status text); what the
# program sent is read from the simulator's journal.
#   login_e2e.sh login_trees|wrong_password|logout SIM BRIMLO SCENARIO
set -uo pipefail
CASE="$1" SIM="$2" BRIMLO="$3" SCENARIO="$4"

source "$(dirname "$0")/e2e_common.sh"

startSim "$SCENARIO"
writeServerSettings
startXvfb
startBrimlo

login() {
    xdotool windowactivate --sync "$(mainWindow)" 2>/dev/null || xdotool windowfocus --sync "$(mainWindow)" 2>/dev/null ||
        xdotool windowfocus "$(mainWindow)"
    xdotool type --delay 40 "$1"
    xdotool key Return
    xdotool type --delay 40 "$2"
    xdotool key Return
    waitFor "[ \$(count '\"type\":\"0x11\"' '$JOURNAL') -ge 1 ]" 20 || fail "no login request reached the simulator"
    grep -q "<UserID>$1<Pwd>$2<Version>" "$JOURNAL" || fail "login request not as typed"
}

case "$CASE" in
login_trees)
    login demo demo1234
    waitFor '[ "$(lastLayout)" = loggedIn ]' 30 || fail "the logged-in layout did not show"
    # The scenario's late trades land 25 s after login and fill the last
    # empty places; by then the buyer of 10001 has paid (15 s after it was
    # first sent), moving it to the hand-over category, and every category
    # shows its full count.
    expected=("sell 1 결제대기중인물품(1)" "sell 2 인계확인하실물품(3)" "sell 3 인수대기중인물품(1)"
              "buy 1 결제확인하실물품(3)" "buy 2 인계대기중인물품(2)" "buy 3 인수확인하실물품(1)")
    allShown() {
        local e
        for e in "${expected[@]}"; do
            set -- $e
            [ "$(caption "$1" "$2")" = "$3" ] || return 1
        done
    }
    waitFor allShown 50 || fail "tree captions not as expected: $(for n in 1 2 3; do caption sell $n; caption buy $n; done | tr '\n' ' ')"
    [ "$(count '"event":"error-report"' "$JOURNAL")" = 0 ] || fail "the program reported errors"
    ;;
wrong_password)
    login demo wrong
    waitFor "grep -q '\"code\":3002' '$TRACE'" 20 || fail "no error dialog with 3002"
    grep '"event":"errorDialog"' "$TRACE" | grep '"code":3002' | grep -q '"text":"[^"]' || fail "the error dialog has no text"
    xdotool search --onlyvisible --name "에러 메시지" >/dev/null 2>&1 || fail "the error dialog is not on the screen"
    [ "$(count '"type":"0x21"' "$JOURNAL")" = 0 ] || fail "a cycle ran after a refused login"
    [ "$(lastLayout)" = login ] || fail "the layout left the login panel"
    ;;
logout)
    login demo demo1234
    waitFor '[ "$(lastLayout)" = loggedIn ]' 30 || fail "the logged-in layout did not show"
    waitFor "[ \$(count '\"type\":\"0x21\"' '$JOURNAL') -ge 2 ]" 20 || fail "the cycle timer did not run after login"
    # The frame's menu "브림로(&B)" and its item "로그아웃(&N)", by their mnemonics.
    for attempt in 1 2 3; do
        xdotool windowactivate --sync "$(mainWindow)" 2>/dev/null || xdotool windowfocus "$(mainWindow)" 2>/dev/null
        xdotool key --clearmodifiers alt+b
        sleep 0.5
        xdotool key n
        waitFor '[ "$(lastLayout)" = login ]' 5 && break
        xdotool key Escape Escape
    done
    [ "$(lastLayout)" = login ] || fail "logout did not return to the login layout"
    cycles="$(count '"type":"0x21"' "$JOURNAL")"
    # Two cycle periods (2 s each) and more: none may start after the logout.
    sleep 5
    [ "$(count '"type":"0x21"' "$JOURNAL")" = "$cycles" ] || fail "cycles went on after logout"
    [ "$(count '"event":"error-report"' "$JOURNAL")" = 0 ] || fail "the program reported errors"
    ;;
*) fail "unknown case $CASE" ;;
esac
echo "PASS: $CASE"
