#!/usr/bin/env bash
# Start-up benchmark: time from process start to the login layout on screen,
# against a bare QMainWindow program started the same way in the same run.
# Prints the medians and their ratio (goal: at most 1.5). Not a test: it
# never fails on a figure.
# Usage: bench/gui/startup.sh [build dir] [runs]
set -euo pipefail
build=${1:-"$(cd "$(dirname "$0")/../.." && pwd)/build-gui"}
runs=${2:-7}
brimlo="$build/src/gui/brimlo"
[ -x "$brimlo" ] || { echo "startup.sh: $brimlo not built (ninja -C $build brimlo)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The anchor: an empty main window printing the same marker after its first
# event-loop turn, built with the same Qt.
cat > "$work/bare.cpp" <<'CPP'
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setMinimumSize(374, 412);
    w.show();
    QTimer::singleShot(0, [] { std::puts("BRIMLO_LOGIN_LAYOUT_SHOWN"); std::fflush(stdout); });
    return app.exec();
}
CPP
g++ -O2 -std=c++17 -fPIC "$work/bare.cpp" -o "$work/bare" $(pkg-config --cflags --libs Qt6Widgets)

# The runtime folder lives in memory, as a desktop session's
# /run/user/<uid> does: the single-instance lock is synced to disk when
# written (and the killed runs leave theirs to be taken over, as the exit
# command's immediate end does), and on a disk folder those syncs, which a
# member's start never pays, would be counted as start-up work.
runtime=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$runtime"' EXIT
mkdir -p "$work/config"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The wait page stays 3 s by design; that is not start-up cost.
export BRIMLO_PRINT_LOGIN_SHOWN=1 BRIMLO_SPLASH_MS=0 BRIMLO_DIALOG_AUTOCLOSE_MS=0

# Milliseconds from exec to the marker line; the process is then ended.
measure() {
    local start end pid
    start=$(date +%s%N)
    coproc RUN { exec "$@" 2>/dev/null; }
    pid=$RUN_PID
    while IFS= read -r line <&"${RUN[0]}"; do
        [ "$line" = BRIMLO_LOGIN_LAYOUT_SHOWN ] && break
    done
    end=$(date +%s%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# One warm-up each so both read their libraries from the page cache.
measure "$work/bare" >/dev/null
measure "$brimlo" >/dev/null
b=(); a=()
for _ in $(seq "$runs"); do
    a+=("$(measure "$work/bare")")
    b+=("$(measure "$brimlo")")
done
bare_ms=$(printf '%s\n' "${a[@]}" | median)
brimlo_ms=$(printf '%s\n' "${b[@]}" | median)
echo "bare QMainWindow: ${bare_ms} ms (median of $runs)"
echo "brimlo to login layout: ${brimlo_ms} ms (median of $runs)"
awk -v x="$brimlo_ms" -v y="$bare_ms" 'BEGIN { printf "ratio brimlo/bare: %.2f (goal <= 1.50)\n", (y > 0 ? x / y : 0) }'
