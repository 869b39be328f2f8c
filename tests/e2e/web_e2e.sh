#!/usr/bin/env bash
# Site pages in the member's browser from the real program on a private Xvfb
# display: "벨모라홈(&H)" from the frame's menu. The browser is a fake
# xdg-open first in PATH that keeps a copy of the page it is handed.
#   web_e2e.sh site_home BRIMLO
set -uo pipefail
CASE="$1" BRIMLO="$2"

source "$(dirname "$0")/e2e_common.sh"

# No desktop session: Qt hands addresses to xdg-open.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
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

failDetails() {
    echo "--- opened"; cat "$WORK/opened.log" 2>/dev/null
    echo "--- page"; cat "$WORK/page.html" 2>/dev/null
    echo "--- brimlo"; tail -20 "$WORK/brimlo.log" 2>/dev/null
}

printf '%s\n' "[Settings]" "Save%20Run=1" "Agent%20Count=1" "Agent0%20IP=127.0.0.1" "Agent%20Port=9" >"$CONF"
startXvfb
startBrimlo BRIMLO_SITE_ROOT="$SITE"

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
