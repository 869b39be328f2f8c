#!/usr/bin/env bash
# The marketplace window end to end: the real brimlo against the real
# brimlo-sim on a private Xvfb display, driven with xdotool at the places
# the program's trace gives.
#   search:   the member adds 리니지 and its server 바츠 (the list files
#             follow), searches, pages forward and back, and opens the
#             listing with three pictures.
#   register: the member registers an item by hand with a picture chosen in
#             the file dialog, then an auto-registration entry of one
#             sending; the timer sends it once, the grid shows it finished
#             and a search finds both.
#   market_e2e.sh CASE SIM BRIMLO SCENARIO
set -uo pipefail
CASE="$1" SIM="$2" BRIMLO="$3" SCENARIO="$4"

source "$(dirname "$0")/e2e_common.sh"

failDetails() {
    echo "--- journal"; grep -v '"0x21"' "$JOURNAL" 2>/dev/null
    echo "--- trace"; grep -v '"event":"\(sound\|category\|recordRow\)"' "$TRACE" 2>/dev/null
    echo "--- brimlo"; tail -20 "$WORK/brimlo.log" 2>/dev/null
    echo "--- lists"; ls -l "$XDG_DATA_HOME/Brimlo" 2>/dev/null
}
# The rows the trace last showed for list $1 of the marketplace window, one per line.
rowsOf() {
    grep '"event":"rows"' "$TRACE" 2>/dev/null | grep "\"list\":\"$1\"" | tail -n1 |
        python3 -c 'import json,sys; [print(r) for r in json.loads(sys.stdin.read() or "{\"rows\":[]}")["rows"]]' 2>/dev/null
}
hasRow() { rowsOf "$1" | grep -qxF -- "$2"; }
# Clicks the marketplace control named $1 (as the trace names it); $2 more
# clicks than one make a double-click.
clickMarket() {
    local line
    waitFor "grep '\"event\":\"button\"' '$TRACE' | grep '\"window\":\"market\"' | grep -qF '\"text\":\"$1\"'" 15 ||
        fail "no \"$1\" in the marketplace window"
    line="$(grep '"event":"button"' "$TRACE" | grep '"window":"market"' | grep -F "\"text\":\"$1\"" | tail -n1)"
    xdotool mousemove --sync $(($(field x "$line") + $(field w "$line") / 2)) \
        $(($(field y "$line") + $(field h "$line") / 2)) click --repeat "${2:-1}" --delay 80 1
}
# The member's list file $1 in UTF-8.
listFile() { iconv -f CP949 -t UTF-8 "$XDG_DATA_HOME/Brimlo/$1" 2>/dev/null; }
journalCount() { count "\"event\":\"$1\"" "$JOURNAL"; }

startSim "$SCENARIO"
# The catalogue where the updater drops it: the first login takes it.
"$SIM" --scenario "$SCENARIO" --write-catalogue "$XDG_DATA_HOME/Brimlo" >/dev/null || fail "no catalogue written"
writeServerSettings
startXvfb
startBrimlo

typeLogin demo demo1234
waitFor '[ "$(lastLayout)" = loggedIn ]' 30 || fail "the logged-in layout did not show"
focusWindow
clickButton main "물품등록/검색" 0
waitFor 'grep -q "\"text\":\"tab:물품검색\"" "$TRACE"' 15 || fail "the marketplace window did not open"

# 리니지 and its server 바츠 into the member's lists.
setUpGames() {
    # Games: 리니지 from the catalogue to the member's games.
    clickMarket "tab:게임/서버등록"
    waitFor 'hasRow left 리니지' 15 || fail "the catalogue does not list 리니지: $(rowsOf left | tr '\n' ' ')"
    clickMarket "left:리니지"
    clickMarket "추가 >"
    waitFor 'hasRow right 리니지' 10 || fail "리니지 did not move: $(rowsOf right | tr '\n' ' ')"
    listFile MyGameList.lst | grep -q '^리니지/' || fail "MyGameList.lst does not hold 리니지"
    # Servers: 바츠 of 리니지.
    clickMarket "서버설정"
    waitFor 'hasRow left 바츠' 15 || fail "no server 바츠: $(rowsOf left | tr '\n' ' ')"
    clickMarket "left:바츠"
    clickMarket "추가 >"
    waitFor 'hasRow right 바츠' 10 || fail "바츠 did not move"
    listFile MyGameServerList.lst | grep -q '^바츠/[0-9]*/리니지/' || fail "MyGameServerList.lst does not hold 바츠"
}
# Clicks into the marketplace field $1 and types $2 (ASCII) there.
typeInto() {
    clickMarket "$1"
    sleep 0.2
    xdotool type --delay 30 "$2"
}
boxShown() { grep '"event":"messageBox"' "$TRACE" 2>/dev/null | grep -qF "$1"; }

case "$CASE" in
search)
    setUpGames
    # Search 리니지/바츠 page by page.
    favs="$(journalCount favourites-answered)"
    clickMarket "tab:물품검색"
    waitFor "[ \$(journalCount favourites-answered) -gt $favs ]" 15 || fail "showing the tab asked no favourites"
    clickMarket "검색"
    waitFor '[ "$(rowsOf search | wc -l)" -eq 10 ]' 20 || fail "no first page of ten: $(rowsOf search | wc -l)"
    first="$(rowsOf search | head -n1)"
    clickMarket "[다음페이지]"
    waitFor '[ "$(rowsOf search | head -n1)" != "$first" ]' 20 || fail "the next page did not come"
    grep '"event":"search-answered"' "$JOURNAL" | tail -n1 | grep -q '"page":2' || fail "the journal has no page 2"
    clickMarket "[이전페이지]"
    waitFor '[ "$(rowsOf search | head -n1)" = "$first" ]' 20 || fail "the previous page did not come back"

    # The listing with three pictures, on whichever page it is.
    for page in 1 2 3; do
        row="$(rowsOf search | grep -n '사진 3장' | head -n1 | cut -d: -f1)"
        [ -n "$row" ] && break
        shown="$(rowsOf search | head -n1)"
        clickMarket "[다음페이지]"
        waitFor '[ "$(rowsOf search | head -n1)" != "$shown" ]' 20 || break
    done
    [ -n "$row" ] || fail "no listing with three pictures on three pages"
    clickMarket "search:$((row - 1))" 2
    waitFor 'grep "\"event\":\"dialog\"" "$TRACE" | grep -q "물품 상세 정보"' 20 || fail "no detail dialog"
    grep '"event":"dialog"' "$TRACE" | grep "물품 상세 정보" | tail -n1 | grep -q 'pictures=3' ||
        fail "the detail does not show three pictures"
    [ "$(ls "$XDG_CACHE_HOME/Brimlo/Images" | grep -c '^DetailSearchFile0[123]\.')" = 3 ] ||
        fail "three pictures were not kept: $(ls "$XDG_CACHE_HOME/Brimlo/Images")"
    clickButton "물품 상세 정보" 확인 0
    waitFor '! xdotool search --onlyvisible --name "^물품 상세 정보$" >/dev/null 2>&1' 10 || fail "the detail did not close"
    ;;
register)
    setUpGames
    # By hand, with a picture typed into the file dialog.
    clickMarket "tab:물품등록"
    typeInto regTitle "e2e sword"
    typeInto regPrice "150000"
    typeInto regDescription "registered by hand"
    picture="$(cd "$(dirname "$SCENARIO")" && pwd)/pictures/sword_front.gif"
    clickMarket "찾아보기"
    sleep 1.5
    xdotool type --delay 20 "$picture"
    xdotool key Return
    waitFor 'grep "\"event\":\"button\"" "$TRACE" | grep "\"window\":\"market\"" | grep -q "\"text\":\"미리보기\""' 15 ||
        fail "the picture was not taken"
    regs="$(journalCount item-registered)"
    clickMarket "물품등록"
    waitFor 'boxShown "물품등록에 성공했습니다."' 20 || fail "no success: $(grep messageBox "$TRACE" | tail -n1)"
    xdotool key Return
    [ "$(journalCount item-registered)" = $((regs + 1)) ] || fail "the simulator registered nothing"
    grep '"event":"item-registered"' "$JOURNAL" | tail -n1 | grep -q '"pictures":1' || fail "the picture did not arrive"

    # Auto registration: one sending, started from the grid's menu.
    clickMarket "tab:자동등록"
    typeInto regTitle "e2e auto"
    typeInto regPrice "20000"
    typeInto regDescription "registered by the timer"
    typeInto autoCount "1"
    clickMarket "등록"
    waitFor 'rowsOf auto | grep -qx 초기' 10 || fail "no entry in the grid: $(rowsOf auto | tr '\n' ' ')"
    line="$(grep '"event":"button"' "$TRACE" | grep '"window":"market"' | grep -F '"text":"auto:0"' | tail -n1)"
    xdotool mousemove --sync $(($(field x "$line") + $(field w "$line") / 2)) \
        $(($(field y "$line") + $(field h "$line") / 2)) click 3
    sleep 0.7
    xdotool key Down Return
    waitFor 'rowsOf auto | grep -qx 진행' 10 || fail "the entry did not start: $(rowsOf auto | tr '\n' ' ')"
    # The one-minute timer sends it on its first tick, once.
    waitFor "[ \$(journalCount item-registered) -ge $((regs + 2)) ]" 75 || fail "the timer sent nothing"
    waitFor 'rowsOf auto | grep -qx 완료' 10 || fail "the entry did not finish: $(rowsOf auto | tr '\n' ' ')"
    sleep 2
    [ "$(journalCount item-registered)" = $((regs + 2)) ] || fail "sent more than once"

    # A search finds both.
    clickMarket "tab:물품검색"
    sleep 1
    clickMarket "검색"
    waitFor 'rowsOf search | grep -q "e2e sword"' 20 || fail "the search does not find the hand registration"
    waitFor 'rowsOf search | grep -q "e2e auto"' 5 ||
        fail "the search does not find the auto registration: $(rowsOf search | tr '\n' '|')"
    ;;
*) fail "unknown case $CASE" ;;
esac
[ "$(count '"event":"error-report"' "$JOURNAL")" = 0 ] || fail "the program reported errors"
echo "PASS: $CASE"
