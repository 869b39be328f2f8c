/*
 * Opens a separate Xlib connection that acts as a user and as a rival client. Fake key events go
 * through XTest, grabs go on the root window, and XKB sets auto-repeat and reads lock state. Each
 * request ends with XSync, so a call returns only after the server has handled it. grab briefly
 * swaps in an error handler that records a refusal in a file-wide flag.
 */
#include "x_keys.h"

#include <keyhook/keyhook.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace brimlo::test {

namespace {

// Set only by noteError and reset only by grab, which reads it after its second XSync.
bool refused = false;

// Installed in place of Xlib's default handler, which would end the test process on the server's
// refusal.
int noteError(Display*, XErrorEvent*) {
    refused = true;
    return 0;
}

// An unknown keysym name gives NoSymbol, and that maps to keycode 0.
KeyCode codeOf(Display* display, const std::string& key) {
    return XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
}

} // namespace

XKeys::XKeys(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}

XKeys::~XKeys() {
    if (m_display != nullptr)
        XCloseDisplay(static_cast<Display*>(m_display));
}

void XKeys::fake(const std::string& key, bool down) {
    auto* display = static_cast<Display*>(m_display);
    XTestFakeKeyEvent(display, codeOf(display, key), down ? True : False, CurrentTime);
    XSync(display, False);
}

void XKeys::press(const std::string& key) {
    fake(key, true);
}

void XKeys::release(const std::string& key) {
    fake(key, false);
}

void XKeys::tap(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
        press(key);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        release(*it);
}

bool XKeys::grab(const std::string& key, unsigned flags, bool capsLock) {
    auto* display = static_cast<Display*>(m_display);
    unsigned mask = ((flags & KEYHOOK_MOD_ALT) ? Mod1Mask : 0u) | ((flags & KEYHOOK_MOD_CTRL) ? ControlMask : 0u) |
                    ((flags & KEYHOOK_MOD_SHIFT) ? ShiftMask : 0u) | (capsLock ? LockMask : 0u);
    // Flushes errors from earlier requests first, so that noteError catches only the grab's own
    // reply.
    XSync(display, False);
    refused = false;
    XErrorHandler previous = XSetErrorHandler(noteError);
    XGrabKey(display, codeOf(display, key), mask, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    // Waits for the server's answer while noteError is still installed; without this sync the
    // refusal would arrive after the old handler is back.
    XSync(display, False);
    XSetErrorHandler(previous);
    return !refused;
}

} // namespace brimlo::test

namespace brimlo::test {

void XKeys::autoRepeat(unsigned delayMs, unsigned intervalMs) {
    auto* display = static_cast<Display*>(m_display);
    XAutoRepeatOn(display);
    XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delayMs, intervalMs);
    XSync(display, False);
}

bool XKeys::locked(const std::string& lockKey) {
    auto* display = static_cast<Display*>(m_display);
    KeyCode code = codeOf(display, lockKey);
    unsigned mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    // Finds which of the 8 core modifiers holds the key's code; if several do, the last one wins.
    // For example, Num_Lock on Mod2 (index 4) gives mask 0x10. Keycode 0 never matches, so the
    // mask stays 0 and the result is false.
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < map->max_keypermod; ++i)
            if (code != 0 && map->modifiermap[modifier * map->max_keypermod + i] == code)
                mask = 1u << modifier;
    XFreeModifiermap(map);
    XkbStateRec state;
    return mask != 0 && XkbGetState(display, XkbUseCoreKbd, &state) == Success && (state.locked_mods & mask) != 0;
}

} // namespace brimlo::test
