#!/usr/bin/env bash
# One end-to-end case: the real brimlo against the real brimlo-sim on a
# private Xvfb display, the login typed with xdotool. What the member sees is
# read from the program's opt-in UI trace (BRIMLO_TRACE_FILE, one JSON line
# per layout change, tree caption, error dialog and status text); what the
# program sent is read from the simulator's journal.
#   login_e2e.sh login_trees|wrong_password|logout SIM BRIMLO SCENARIO
set -uo pipefail
CASE="$1" SIM="$2" BRIMLO="$3" SCENARIO="$4"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/brimlo-e2e.XXXXXX")"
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
# The caption a tree category shows now: its last trace line.
caption() {
    grep '"event":"category"' "$TRACE" 2>/dev/null | grep "\"node\":$2," | grep "\"tree\":\"$1\"" | tail -n1 |
        sed 's/.*"caption":"\([^"]*\)".*/\1/'
}
lastLayout() {
    grep '"event":"layout"' "$TRACE" 2>/dev/null | tail -n1 | sed 's/.*"layout":"\([^"]*\)".*/\1/'
}

# Every server on a free port, so cases may run beside anything else; the
# program is pointed at them through a pre-written settings file, and the
# configuration of the first cycle announces the same ports.
"$SIM" --scenario "$SCENARIO" --data-dir "$WORK/sim" --journal "$JOURNAL" --agent-port 0 --evidence-port 0 \
    --tsa-port 0 --http-port 0 --cycle-time 2000 >"$WORK/sim.log" 2>&1 &
PIDS+=($!)
waitFor "grep -q ready '$WORK/sim.log' 2>/dev/null" 20 || fail "brimlo-sim did not start: $(cat "$WORK/sim.log")"
ready="$(grep ready "$WORK/sim.log")"
agentPort="$(sed 's/.* agent=\([0-9]*\).*/\1/' <<<"$ready")"
evidencePort="$(sed 's/.* evidence=\([0-9]*\).*/\1/' <<<"$ready")"
tsaPort="$(sed 's/.* tsa=\([0-9]*\).*/\1/' <<<"$ready")"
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
CONF

# Xvfb picks a free display itself and names it on the descriptor.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
waitFor "[ -s '$WORK/display' ]" 30 || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")"

BRIMLO_TRACE_FILE="$TRACE" "$BRIMLO" >"$WORK/brimlo.log" 2>&1 &
PIDS+=($!)
waitFor 'window="$(xdotool search --onlyvisible --classname brimlo 2>/dev/null | head -n1)"; [ -n "$window" ]' 30 ||
    fail "no Brimlo window"
waitFor '[ "$(lastLayout)" = login ]' 30 || fail "the login layout did not show"

login() {
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null ||
        xdotool windowfocus "$window"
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
        xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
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
