#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix, the
# prefix moved to another name (with a space in it), then the installed
# brimlo-sim and brimlo started from there on a private Xvfb display. Every
# library must come from the moved prefix (never the build tree), the
# program must find its pictures and sounds there, log in with a one-off
# --server address that leaves the stored one alone, and write its local log.
# With --installed the same checks run on the packages installed in PREFIX.
#   install_e2e.sh BUILD_DIR SCENARIO
#   install_e2e.sh --installed PREFIX SCENARIO
set -uo pipefail
if [ "$1" = --installed ]; then
    INSTALLED="$2" SCENARIO="$3" BUILD=""
else
    INSTALLED="" BUILD="$1" SCENARIO="$2"
fi

source "$(dirname "$0")/e2e_common.sh"

if [ -n "$INSTALLED" ]; then
    PREFIX="$INSTALLED"
else
    cmake --install "$BUILD" --prefix "$WORK/prefix" --component brimlo >"$WORK/install.log" 2>&1 ||
        fail "install failed: $(cat "$WORK/install.log")"
    cmake --install "$BUILD" --prefix "$WORK/prefix" --component sim >>"$WORK/install.log" 2>&1 ||
        fail "install of the simulator failed: $(cat "$WORK/install.log")"
    PREFIX="$WORK/moved prefix"
    mv "$WORK/prefix" "$PREFIX"
fi
for f in bin/brimlo bin/brimlo-sim share/brimlo/Images/brimlo_32.png share/brimlo/Sound share/brimlo/HTML/Wait.html \
    lib/brimlo/libevidence.so.1 lib/brimlo/libquillsafe.so.1 lib/brimlo/libtrqcapture.so.1 lib/brimlo/libkeyhook.so.1 \
    lib/brimlo/libbrimlo_sound.so share/applications/brimlo.desktop share/icons/hicolor/256x256/apps/brimlo.png \
    share/icons/hicolor/scalable/apps/brimlo.svg share/metainfo/com.velmora.Brimlo.metainfo.xml; do
    [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done
[ ! -e "$PREFIX/include/evidence" ] || fail "the headers came without the dev component"

# Nothing resolved from the build tree (the source folder's, for installed
# packages), nothing missing.
buildReal="$(cd "${BUILD:-$(dirname "$0")/../..}" && pwd -P)"
for f in "$PREFIX"/bin/brimlo "$PREFIX"/bin/brimlo-sim "$PREFIX"/lib/brimlo/*.so*; do
    out="$(ldd "$f" 2>&1)"
    if grep -qF "$buildReal" <<<"$out" || grep -q "not found" <<<"$out"; then
        fail "$f resolves from the wrong place: $out"
    fi
done
out="$(ldd "$PREFIX/bin/brimlo")"
grep -qF "$PREFIX/bin/../lib/brimlo/libevidence.so.1" <<<"$out" || fail "libevidence not from the prefix: $out"

# The dev component: a program built against libevidence with nothing but
# its pkg-config file, run from where it was built.
if [ -z "$INSTALLED" ]; then
    DEV="$WORK/dev"
    cmake --install "$BUILD" --prefix "$DEV/usr" --component brimlo >>"$WORK/install.log" 2>&1 &&
        cmake --install "$BUILD" --prefix "$DEV/usr" --component dev >>"$WORK/install.log" 2>&1 ||
        fail "install of the dev component failed: $(cat "$WORK/install.log")"
    mv "$DEV/usr" "$DEV/elsewhere"
    cat >"$DEV/use.c" <<'C'
#include <evidence/evidence.h>
int main(void) {
    void *p = QSF_calloc(4, 4);
    QSF_free(p);
    return p != 0 && TRQ_EVI_FreeData(0) == TRQ_EVI_FreeData(0) ? 0 : 1;
}
C
    cc -o "$DEV/use" "$DEV/use.c" $(PKG_CONFIG_PATH="$DEV/elsewhere/lib/pkgconfig" pkg-config --cflags --libs libevidence) \
        2>"$DEV/cc.log" || fail "cannot build against libevidence: $(cat "$DEV/cc.log")"
    "$DEV/use" || fail "the program built against libevidence does not run"
fi

# --version and a mistake, without any display.
[ "$(env -u DISPLAY "$PREFIX/bin/brimlo" --version)" = "brimlo $(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
    "$PREFIX/share/metainfo/com.velmora.Brimlo.metainfo.xml")" ] || fail "--version does not name the release"
env -u DISPLAY "$PREFIX/bin/brimlo" --no-such-option >/dev/null 2>"$WORK/usage.txt"
[ $? = 2 ] || fail "an unknown option does not end with 2"
grep -q "no-such-option" "$WORK/usage.txt" || fail "the mistake is not named: $(cat "$WORK/usage.txt")"

SIM="$PREFIX/bin/brimlo-sim"
startSim "$SCENARIO"
# The stored address names a host that is never there (TEST-NET-1): only the
# one-off --server address reaches the simulator.
writeServerSettings
sed -i 's/^Agent0%20IP=.*/Agent0%20IP=192.0.2.1/; s/^Evidence0%20IP=.*/Evidence0%20IP=192.0.2.1/' "$CONF"
export XDG_STATE_HOME="$WORK/state"
startXvfb
cat >"$WORK/bin/brimlo" <<WRAP
#!/bin/sh
exec "$PREFIX/bin/brimlo" --server 127.0.0.1 "\$@"
WRAP
chmod +x "$WORK/bin/brimlo"
BRIMLO="$WORK/bin/brimlo"
startBrimlo
pid="$(xdotool getwindowpid "$window" 2>/dev/null)"
[ -n "$pid" ] || fail "no process for the window"

# The window's class is what the desktop entry promises.
wmClass="$(sed -n 's/^StartupWMClass=//p' "$PREFIX/share/applications/brimlo.desktop")"
out="$(xprop -id "$window" WM_CLASS)"
grep -q "\"$wmClass\"" <<<"$out" || fail "WM_CLASS is not $wmClass: $out"

focusWindow
xdotool type --delay 40 demo
xdotool key Return
xdotool type --delay 40 demo1234
xdotool key Return
waitFor '[ "$(lastLayout)" = loggedIn ]' 30 || fail "the logged-in layout did not show"

# Libraries and resources from the moved prefix.
grep -qF "$PREFIX/lib/brimlo/libevidence.so.1" "/proc/$pid/maps" || fail "libevidence not mapped from the prefix"
if grep -F "$buildReal" "/proc/$pid/maps" | grep '\.so' >/dev/null; then fail "a library mapped from the build tree"; fi
waitFor "grep '\"event\":\"sound\"' '$TRACE' | grep -F '$PREFIX/share/brimlo/Sound/' >/dev/null" 20 ||
    fail "no sound from the prefix's share/brimlo"
# The sound module, loaded at the first sound, from lib/brimlo.
waitFor "grep -qF '$PREFIX/lib/brimlo/libbrimlo_sound.so' '/proc/$pid/maps'" 10 ||
    fail "the sound module was not loaded from the prefix"

# The first start's autostart entry starts the installed program.
AUTOSTART="$XDG_CONFIG_HOME/autostart/Brimlo.desktop"
[ -f "$AUTOSTART" ] || fail "no autostart entry"
grep -qF "Exec=\"$PREFIX/bin/brimlo\"" "$AUTOSTART" || fail "autostart entry: $(cat "$AUTOSTART")"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$AUTOSTART" || fail "the autostart entry is not valid"
fi

# The one-off address stayed out of the stored settings.
grep -q '^Agent0%20IP=192.0.2.1$' "$CONF" || fail "the stored address changed: $(grep IP "$CONF")"

# The local log: the login with its time, private, without the password.
LOG="$XDG_STATE_HOME/Brimlo/brimlo.log"
waitFor "grep -q 'login ID=demo' '$LOG'" 10 || fail "no login in the local log: $(cat "$LOG" 2>/dev/null)"
grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} login ID=demo$' "$LOG" || fail "log line: $(cat "$LOG")"
[ "$(stat -c %a "$LOG")" = 600 ] || fail "the log is $(stat -c %a "$LOG")"
if grep -q demo1234 "$LOG"; then fail "the password reached the log"; fi
echo "PASS: installed"
