#!/usr/bin/env bash
# The marketplace window end to end: the real brimlo against the real
# brimlo-sim on a private Xvfb display, driven with xdotool at the places
# the program's trace gives.
#   search: the member adds 리니지 and its server 바츠 (the list files follow),
#           searches, pages forward and back, and opens the listing with
#           three pictures.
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

case "$CASE" in
search)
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
    xdotool key Return
    ;;
*) fail "unknown case $CASE" ;;
esac
[ "$(count '"event":"error-report"' "$JOURNAL")" = 0 ] || fail "the program reported errors"
echo "PASS: $CASE"
