#!/usr/bin/env bash
# Site pages from the real program on a private Xvfb display.
# site_home: "벨모라홈(&H)" from the frame's menu; the browser is a fake
# xdg-open first in PATH that keeps a copy of the page it is handed.
# panel_page, site_down: the demo member's "관심물품" in the window's own
# panel against brimlo-sim's web site, which the down file takes off.
#   web_e2e.sh site_home BRIMLO
#   web_e2e.sh panel_page|site_down BRIMLO SIM SCENARIO
set -uo pipefail
CASE="$1" BRIMLO="$2" SIM="${3:-}" SCENARIO="${4:-}"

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
    echo "--- journal"; grep -v '"type":"0x21"' "$JOURNAL" 2>/dev/null | tail -20
    echo "--- trace"; grep '"event":"page"\|"event":"layout"\|"window":"main"\|"window":"panel"' "$TRACE" 2>/dev/null | tail -30
    echo "--- brimlo"; tail -20 "$WORK/brimlo.log" 2>/dev/null
}

# The demo member logged in to the simulator, its web site as the site root.
loginDemo() {
    startSim "$SCENARIO" "$@"
    writeServerSettings
    startXvfb
    startBrimlo BRIMLO_SITE_ROOT="http://127.0.0.1:$httpPort/"
    typeLogin demo demo1234
    waitFor '[ "$(lastLayout)" = loggedIn ]' 30 || fail "the logged-in layout did not show"
}
# Waits for the panel to show a page with title $1 and outcome $2.
waitPanelPage() {
    waitFor "lastPage panel | grep -q '\"outcome\":\"$2\"' && lastPage panel | grep -q '\"title\":\"$1\"'" 60 ||
        fail "the panel did not show \"$1\" ($2)"
}
# Clicks top button $1 until the panel starts on a page (the wait page shows).
clickTop() {
    local attempt waits
    for attempt in 1 2 3; do
        waits="$(grep '"event":"page"' "$TRACE" | grep -c 'Wait.html')"
        focusWindow
        clickButton main "$1" 0
        waitFor "[ \$(grep '\"event\":\"page\"' '$TRACE' | grep -c 'Wait.html') -gt $waits ]" 5 && return 0
    done
    fail "the \"$1\" button did not answer"
}
posts() { grep '"event":"http"' "$JOURNAL" 2>/dev/null | grep -c '"method":"POST"' || true; }

case "$CASE" in
panel_page)
    loginDemo
    clickTop 관심물품
    waitPanelPage 관심물품 loaded
    lastPage panel | grep -q '"url":"http://127.0.0.1:'"$httpPort"'/sol_messenger/sol_main_login_1.jsp"' ||
        fail "the page is not the bridge's"
    lastPage panel | grep -q '데모회원 (demo)님' || fail "the page does not greet the demo member"
    [ "$(posts)" = 1 ] || fail "not one POST to the site: $(posts)"
    grep '"event":"http"' "$JOURNAL" | grep '"method":"POST"' | grep -q '"path":"/sol_messenger/sol_main_login_1.jsp"' ||
        fail "the POST did not go to the bridge"
    waitFor "lastPage banner | grep -q '\"outcome\":\"loaded\"'" 30 || fail "the site's banner did not load"
    # The member's OTP, as the cycle requests carried it to the simulator.
    otp="$(grep -o '<OTP>[^<"]*' "$JOURNAL" | head -n1 | cut -c6-)"
    [ -n "$otp" ] || fail "no OTP in the journal"
    leaks="$(grep -rl -- "$otp" "$TRACE" "$WORK/brimlo.log" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" \
        "$XDG_RUNTIME_DIR" 2>/dev/null)"
    [ -z "$leaks" ] || fail "the OTP is kept in: $leaks"
    ;;
site_down)
    touch "$WORK/down"
    loginDemo --web-down-file "$WORK/down"
    waitFor "lastPage banner | grep -q '\"outcome\":\"unreachable\"'" 60 || fail "the banner did not notice the site down"
    clickTop 관심물품
    waitPanelPage "페이지를 열 수 없습니다" unreachable
    lastPage panel | grep -q '다시 시도' || fail "the error page offers no retry"
    [ "$(posts)" = 0 ] || fail "a POST reached a site that is down"
    rm -f "$WORK/down"
    waitFor "grep -q '\"event\":\"site-up\"' '$JOURNAL'" 10 || fail "the site did not come back"
    clickButton panel "다시 시도" 0
    waitPanelPage 관심물품 loaded
    lastPage panel | grep -q '데모회원 (demo)님' || fail "the retry does not greet the demo member"
    [ "$(posts)" = 1 ] || fail "not one POST after the retry: $(posts)"
    ;;
site_home)
    printf '%s\n' "[Settings]" "Save%20Run=1" "Agent%20Count=1" "Agent0%20IP=127.0.0.1" "Agent%20Port=9" >"$CONF"
    startXvfb
    startBrimlo BRIMLO_SITE_ROOT="$SITE"
    for attempt in 1 2 3; do
        xdotool windowactivate --sync "$(mainWindow)" 2>/dev/null || xdotool windowfocus "$(mainWindow)" 2>/dev/null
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
