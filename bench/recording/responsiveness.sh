#!/usr/bin/env bash
# The window's thread while the whole 1280 x 1024 screen is recorded at 15
# frames/s, against the same thread with no recording, in one run on one
# private Xvfb: how late a queued call runs (median, 99th percentile).
#   bench/recording/responsiveness.sh <build-dir> [seconds-each] [fps]
# Prints the figures and ratios (goal <= 2x); never fails on a figure.
set -euo pipefail
BUILD=${1:?usage: responsiveness.sh <build-dir> [seconds-each] [fps]}
SECONDS_EACH=${2:-10}
FPS=${3:-15}
BENCH=$(cd "$BUILD" && pwd)/bench/recording/recording_responsiveness_bench
[ -x "$BENCH" ] || { echo "missing $BENCH (full build)"; exit 0; }
WORK=$(mktemp -d /tmp/brimlo-responsiveness-XXXXXX)
XVFB_PID=
cleanup() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$WORK/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK"
chmod 700 "$WORK"
# The component writes below the working folder.
cd "$WORK"
"$BENCH" "$SECONDS_EACH" "$FPS"
