#!/usr/bin/env bash
# Site pages in the member's browser from the real program on a private Xvfb
# display: "벨모라홈(&H)" from the frame's menu. The browser is a fake
# xdg-open first in PATH that keeps a copy of the page it is handed.
#   web_e2e.sh site_home BRIMLO
set -uo pipefail
CASE="$1" BRIMLO="$2"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/brimlo-e2e.XXXXXX")"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_CONFIG_HOME/Brimlo" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$WORK/bin"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# No desktop session: Qt hands addresses to xdg-open.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
TRACE="$WORK/trace.jsonl"
SITE="http://127.0.0.1:8099/"

cat >"$WORK/bin/xdg-open" <<FAKE
#!/bin/sh
echo "\$1" >>"$WORK/opened.log"
case "\$1" in
file://*) f="\${1#file://}"; stat -c %a "\$f" >"$WORK/mode"; stat -c %a "\$(dirname "\$f")" >"$WORK/dirmode"
          cp "\$f" "$WORK/page.html" ;;
esac
exit 0
FAKE
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"

PIDS=()
cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null; wait "${PIDS[i]}" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- opened"; cat "$WORK/opened.log" 2>/dev/null
    echo "--- page"; cat "$WORK/page.html" 2>/dev/null
    echo "--- brimlo"; tail -20 "$WORK/brimlo.log" 2>/dev/null
    exit 1
}
waitFor() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do eval "$1" && return 0; sleep 0.1; done
    return 1
}
lastLayout() {
    grep '"event":"layout"' "$TRACE" 2>/dev/null | tail -n1 | sed 's/.*"layout":"\([^"]*\)".*/\1/'
}

cat >"$XDG_CONFIG_HOME/Brimlo/Brimlo.conf" <<CONF
[Settings]
Save%20Run=1
Agent%20Count=1
Agent0%20IP=127.0.0.1
Agent%20Port=9
CONF

Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
waitFor "[ -s '$WORK/display' ]" 30 || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(head -n1 "$WORK/display")"

BRIMLO_SITE_ROOT="$SITE" BRIMLO_TRACE_FILE="$TRACE" "$BRIMLO" >"$WORK/brimlo.log" 2>&1 &
PIDS+=($!)
waitFor 'window="$(xdotool search --onlyvisible --classname brimlo 2>/dev/null | head -n1)"; [ -n "$window" ]' 30 ||
    fail "no Brimlo window"
waitFor '[ "$(lastLayout)" = login ]' 30 || fail "the login layout did not show"

case "$CASE" in
site_home)
    for attempt in 1 2 3; do
        xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
        xdotool key --clearmodifiers alt+b
        sleep 0.5
        xdotool key h
        waitFor "[ -s '$WORK/page.html' ]" 5 && break
        xdotool key Escape Escape
    done
    [ -s "$WORK/page.html" ] || fail "no page reached the browser"
    [ "$(wc -l <"$WORK/opened.log")" = 1 ] || fail "the browser was asked more than once"
    [ "$(cat "$WORK/mode")" = 600 ] || fail "the page is not private: $(cat "$WORK/mode")"
    [ "$(cat "$WORK/dirmode")" = 700 ] || fail "the page's folder is not private: $(cat "$WORK/dirmode")"
    grep -q "<form method=\"post\" action=\"$SITE\"" "$WORK/page.html" || fail "the form does not post to the site root"
    grep -q "name=\"rt_url\" value=\"$SITE\"" "$WORK/page.html" || fail "no rt_url of the site root"
    grep -q 'name="messenger_yn" value="Y"' "$WORK/page.html" || fail "no messenger_yn=Y"
    ! grep -qi 'sUserID\|sOTP' "$WORK/page.html" || fail "the page carries the member's ID or OTP"
    ;;
*) fail "unknown case $CASE" ;;
esac
echo "PASS: $CASE"
