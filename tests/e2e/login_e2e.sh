#!/usr/bin/env bash
# One end-to-end case: brimlo and brimlo-sim on a private Xvfb display, the
# login typed in with xdotool; the simulator's journal tells what the program
# really sent.
#   login_e2e.sh login_ok|wrong_password SIM BRIMLO SCENARIO
set -uo pipefail
CASE="$1" SIM="$2" BRIMLO="$3" SCENARIO="$4"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/brimlo-e2e.XXXXXX")"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QT_QPA_PLATFORM=xcb

PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- journal"; cat "$WORK/journal.jsonl" 2>/dev/null
    echo "--- brimlo"; tail -20 "$WORK/brimlo.log" 2>/dev/null
    exit 1
}
count() { grep -c "$1" "$WORK/journal.jsonl" 2>/dev/null || true; }
# Waits up to $2 seconds for `$1` (a command) to succeed.
waitFor() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do eval "$1" && return 0; sleep 0.1; done
    return 1
}

# The program reaches the servers through its built-in default address and
# the default ports; the simulator takes those, so cases run one at a time.
"$SIM" --scenario "$SCENARIO" --data-dir "$WORK/sim" --journal "$WORK/journal.jsonl" --tsa-port 0 \
    --http-port 0 >"$WORK/sim.log" 2>&1 &
PIDS+=($!)
waitFor "grep -q ready '$WORK/sim.log'" 10 || fail "brimlo-sim did not start: $(cat "$WORK/sim.log")"

display=""
for n in $(seq 150 199); do
    [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] && { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
export DISPLAY="$display"
waitFor "xdpyinfo >/dev/null 2>&1" 15 || fail "Xvfb did not start"

"$BRIMLO" >"$WORK/brimlo.log" 2>&1 &
PIDS+=($!)
waitFor 'window="$(xdotool search --onlyvisible --classname brimlo 2>/dev/null | head -n1)"; [ -n "$window" ]' 30 ||
    fail "no Brimlo window"
sleep 4 # the start-up wait page, then the login layout

password=e2epass
[ "$CASE" = wrong_password ] && password=wrong
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool type --delay 40 e2e
xdotool key Return
xdotool type --delay 40 "$password"
xdotool key Return

waitFor "[ \$(count '\"type\":\"0x11\"') -ge 1 ]" 15 || fail "no login request reached the simulator"
grep -q "<UserID>e2e<Pwd>$password<Version>0201" "$WORK/journal.jsonl" || fail "login request not as typed"

case "$CASE" in
login_ok)
    # Logged in: the first cycle and then the cycle timer's (2 s here) keep coming.
    waitFor "[ \$(count '\"type\":\"0x21\"') -ge 3 ]" 20 || fail "the cycle timer did not run after login"
    [ "$(count '"event":"error-report"')" = 0 ] || fail "the program reported errors"
    # The tree shows the trade that landed after login: the later cycles read it
    # without complaint (a reading failure would have been reported).
    sleep 5
    [ "$(count '"event":"error-report"')" = 0 ] || fail "the program reported errors after the late trade"
    ;;
wrong_password)
    # The error dialog with the server's code shows; no cycle ever starts.
    waitFor 'xdotool search --onlyvisible --name "에러 메시지" >/dev/null 2>&1' 15 || fail "no error dialog"
    sleep 3
    [ "$(count '"type":"0x21"')" = 0 ] || fail "a cycle ran after a refused login"
    ;;
esac
echo "PASS: $CASE"
