#!/usr/bin/env bash
# The settings dialog in the real program on a private Xvfb display: opened
# from the frame's menu, the autostart box cleared with the keyboard, OK.
# The profile file and the autostart entry are what must follow.
#   settings_e2e.sh autostart_off BRIMLO
set -uo pipefail
CASE="$1" BRIMLO="$2"

source "$(dirname "$0")/e2e_common.sh"

ENTRY="$XDG_CONFIG_HOME/autostart/Brimlo.desktop"
failDetails() {
    echo "--- Brimlo.conf"; cat "$CONF" 2>/dev/null
    echo "--- trace"; cat "$TRACE" 2>/dev/null
    echo "--- brimlo"; tail -20 "$WORK/brimlo.log" 2>/dev/null
}

# No server is needed: the dialog edits local settings only. Port 9 keeps a
# stray login attempt from reaching anything.
printf '%s\n' "[Settings]" "Agent%20Count=1" "Agent0%20IP=127.0.0.1" "Agent%20Port=9" >"$CONF"
startXvfb
startBrimlo
# The first run makes the entry whatever the setting says.
waitFor "[ -f '$ENTRY' ]" 10 || fail "no autostart entry after the first start"
waitFor "grep -q '^Windows%20Auto%20Start=1' '$CONF'" 10 || fail "autostart not stored as on"

case "$CASE" in
autostart_off)
    # "브림로(&B)" then "환경설정(&E)", by their mnemonics.
    for attempt in 1 2 3; do
        xdotool windowactivate --sync "$(mainWindow)" 2>/dev/null || xdotool windowfocus "$(mainWindow)" 2>/dev/null
        xdotool key --clearmodifiers alt+b
        sleep 0.5
        xdotool key e
        waitFor "grep -q '환경설정' '$TRACE'" 5 && break
        xdotool key Escape Escape
    done
    grep '"event":"dialog"' "$TRACE" | grep -q '환경설정' || fail "the settings dialog did not open"
    dialog=""
    waitFor 'dialog="$(xdotool search --onlyvisible --name "환경설정" 2>/dev/null | head -n1)"; [ -n "$dialog" ]' 10 ||
        fail "the settings dialog is not on the screen"
    xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog" 2>/dev/null
    # The dialog opens with the keyboard on "윈도우 시작시 자동실행"; OK is
    # its default button.
    xdotool key space
    sleep 0.3
    xdotool key Return
    waitFor "! xdotool search --onlyvisible --name '환경설정' >/dev/null 2>&1" 10 || fail "the dialog did not close"
    waitFor "[ ! -e '$ENTRY' ]" 10 || fail "the autostart entry is still there"
    waitFor "grep -q '^Windows%20Auto%20Start=9' '$CONF'" 10 || fail "Brimlo.conf does not hold autostart off"
    ;;
*) fail "unknown case $CASE" ;;
esac
echo "PASS: $CASE"
