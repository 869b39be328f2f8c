# Sourced by every end-to-end case: a private profile, runtime folder and
# display per case, the clean-up of everything the case started, polling,
# readers of the program's UI trace (BRIMLO_TRACE_FILE, one JSON line per
# event), and the start of brimlo-sim, Xvfb and brimlo. Cases on free ports
# and displays, so they may run beside anything else.

WORK="$(mktemp -d "${TMPDIR:-/tmp}/brimlo-e2e.XXXXXX")"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_CONFIG_HOME/Brimlo" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$WORK/bin"
chmod 700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QT_QPA_PLATFORM=xcb
TRACE="$WORK/trace.jsonl" JOURNAL="$WORK/journal.jsonl"
CONF="$XDG_CONFIG_HOME/Brimlo/Brimlo.conf"

PIDS=()
cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null; wait "${PIDS[i]}" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
# What a failing case prints after its reason; a case may define its own.
failDetails() {
    echo "--- journal"; cat "$JOURNAL" 2>/dev/null
    echo "--- trace"; cat "$TRACE" 2>/dev/null
    echo "--- brimlo"; tail -20 "$WORK/brimlo.log" 2>/dev/null
}
fail() {
    echo "FAIL: $*"
    failDetails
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
lastStatus() {
    grep '"event":"status"' "$TRACE" 2>/dev/null | tail -n1 | sed 's/.*"text":"\([^"]*\)".*/\1/'
}
# A number field of a trace line.
field() { sed 's/.*"'"$1"'":\(-\{0,1\}[0-9]*\).*/\1/' <<<"$2"; }

# A scenario copied into $WORK names its listing pictures relative to
# itself: they stay where the original ($1) has them.
linkScenarioPictures() {
    ln -sfn "$(cd "$(dirname "$1")" && pwd)/pictures" "$WORK/pictures"
}
# brimlo-sim ($SIM) with scenario $1 on free ports; further arguments are its
# own. Sets agentPort, evidencePort and tsaPort from its ready line.
startSim() {
    local scenario="$1" ready
    shift
    "$SIM" --scenario "$scenario" --data-dir "$WORK/sim" --journal "$JOURNAL" --agent-port 0 --evidence-port 0 \
        --tsa-port 0 --http-port 0 --cycle-time 2000 "$@" >"$WORK/sim.log" 2>&1 &
    PIDS+=($!)
    waitFor "grep -q ready '$WORK/sim.log' 2>/dev/null" 20 || fail "brimlo-sim did not start: $(cat "$WORK/sim.log")"
    ready="$(grep ready "$WORK/sim.log")"
    agentPort="$(sed 's/.* agent=\([0-9]*\).*/\1/' <<<"$ready")"
    evidencePort="$(sed 's/.* evidence=\([0-9]*\).*/\1/' <<<"$ready")"
    tsaPort="$(sed 's/.* tsa=\([0-9]*\).*/\1/' <<<"$ready")"
    httpPort="$(sed 's/.* http=\([0-9-]*\).*/\1/' <<<"$ready")"
}
# The profile's settings, pointing the program at the simulator (the first
# cycle's configuration announces the same ports); each argument is one more
# line of the section.
writeServerSettings() {
    printf '%s\n' "[Settings]" "Agent%20Count=1" "Agent0%20IP=127.0.0.1" "Agent%20Port=$agentPort" \
        "Evidence%20Count=1" "Evidence0%20IP=127.0.0.1" "Evidence%20Port=$evidencePort" "TSA%20IP=127.0.0.1" \
        "TSA%20Port=$tsaPort" "Connect%20Count=3" "$@" >"$CONF"
}
# Xvfb picks a free display itself and names it on the descriptor.
startXvfb() {
    Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    PIDS+=($!)
    waitFor "[ -s '$WORK/display' ]" 30 || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=":$(head -n1 "$WORK/display")"
}
# The main window's X window now. It changes once: the first web page's
# view makes Qt create the window again with an OpenGL surface.
mainWindow() {
    xdotool search --onlyvisible --name '^브림로$' 2>/dev/null | tail -n1
}
# brimlo ($BRIMLO) with the trace on, VAR=value arguments added to its
# environment; returns once the login layout shows. Sets window.
startBrimlo() {
    env "$@" BRIMLO_TRACE_FILE="$TRACE" "$BRIMLO" >"$WORK/brimlo.log" 2>&1 &
    PIDS+=($!)
    waitFor 'window="$(mainWindow)"; [ -n "$window" ]' 30 ||
        fail "no Brimlo window"
    waitFor '[ "$(lastLayout)" = login ]' 30 || fail "the login layout did not show"
}
focusWindow() {
    # Logged in, the site's banner starts the web engine, and the window is
    # made again under the pointer: wait until the banner has its page.
    if [ "$(lastLayout)" = loggedIn ]; then
        waitFor "grep -q '\"event\":\"page\",.*\"area\":\"banner\"\|\"area\":\"banner\",\"event\":\"page\"' '$TRACE'" 30 ||
            fail "the banner never settled"
        sleep 0.3
    fi
    window="$(mainWindow)"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null ||
        xdotool windowfocus "$window"
}

# Types the member's ID and password into the login panel.
typeLogin() {
    focusWindow
    xdotool type --delay 40 "$1"
    xdotool key Return
    xdotool type --delay 40 "$2"
    xdotool key Return
}
# The newest page event of area $1 ("panel", "banner") in the trace.
lastPage() { grep '"event":"page"' "$TRACE" 2>/dev/null | grep "\"area\":\"$1\"" | tail -n1; }

# How many times the trace has placed button "$2" of window "$1".
buttons() {
    grep '"event":"button"' "$TRACE" 2>/dev/null | grep "\"text\":\"$2\"" | grep -c "\"window\":\"$1\"" || true
}
# Clicks the middle of the newest button "$2" of window "$1" once the trace
# has placed more than $3 of them.
clickButton() {
    local line
    waitFor "[ \$(buttons '$1' '$2') -gt $3 ]" 15 || fail "no \"$2\" button of \"$1\""
    line="$(grep '"event":"button"' "$TRACE" | grep "\"text\":\"$2\"" | grep "\"window\":\"$1\"" | tail -n1)"
    xdotool mousemove --sync $(($(field x "$line") + $(field w "$line") / 2)) \
        $(($(field y "$line") + $(field h "$line") / 2)) click 1
}

# The menu over trade $1 (its serial): typed into the shown tree, which has
# the keyboard, then the menu key. The trace names the menu's items.
openMenu() {
    local menus
    menus="$(count '"event":"tradeMenu"' "$TRACE")"
    focusWindow
    xdotool type --delay 60 "[$1"
    sleep 0.3
    xdotool key Menu
    waitFor "[ \$(count '\"event\":\"tradeMenu\"' '$TRACE') -gt $menus ]" 10 || fail "no trade menu over $1"
    menu="$(grep '"event":"tradeMenu"' "$TRACE" | tail -n1 | sed 's/.*"items":"\([^"]*\)".*/\1/')"
}
# Moves to the enabled top-level item named $1 (grayed ones are passed over)
# and takes it; $2 "sub" takes the first item of its submenu.
take() {
    local item steps=0 found=
    for item in $(sed 's/([^)]*)//g' <<<"$menu"); do
        case "$item" in *+) steps=$((steps + 1)) ;; *) continue ;; esac
        [ "${item%+}" = "$1" ] && { found=1; break; }
    done
    [ -n "$found" ] || fail "\"$1\" is not offered: $menu"
    xdotool key --delay 80 $(printf 'Down %.0s' $(seq "$steps"))
    case "${2:-}" in
    sub) xdotool key --delay 80 Right Return ;;
    sub2) xdotool key --delay 80 Right Down Return ;;
    *) xdotool key Return ;;
    esac
}
