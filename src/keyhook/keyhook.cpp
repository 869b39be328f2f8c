// The hook owns one X connection. Once its thread runs, only that thread
// touches the connection; the public calls hand it work through a wake pipe
// and wait for the answer, so no Xlib locking between threads is needed.

#include <keyhook/keyhook.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr KeySym kHotkeys[] = {XK_F9, XK_F10, XK_F11, XK_F12};
constexpr unsigned kKnownFlags = KEYHOOK_MOD_ALT | KEYHOOK_MOD_CTRL | KEYHOOK_MOD_SHIFT;

// lParam layout: flags in bits 0-7, the character in bits 8-15 and this tag
// in bits 24-30, so that numbers not made here are refused and the value
// stays positive even where intptr_t has 32 bits. wParam is the keysym.
constexpr long kEventTag = 0x4B000000;
constexpr long kEventTagMask = 0x7F000000;
constexpr unsigned long kLargestKeysym = 0x1FFFFFFF;

unsigned xMaskOf(unsigned flags) {
    return ((flags & KEYHOOK_MOD_ALT) ? Mod1Mask : 0u) | ((flags & KEYHOOK_MOD_CTRL) ? ControlMask : 0u) |
           ((flags & KEYHOOK_MOD_SHIFT) ? ShiftMask : 0u);
}

unsigned flagsOf(unsigned state) {
    return ((state & Mod1Mask) ? KEYHOOK_MOD_ALT : 0u) | ((state & ControlMask) ? KEYHOOK_MOD_CTRL : 0u) |
           ((state & ShiftMask) ? KEYHOOK_MOD_SHIFT : 0u);
}

// "F9", "U20AC" for Unicode keysyms (Xlib would hand out a fresh allocation
// for those on every call), or the number when X has no name for it.
std::string keysymName(unsigned long keysym) {
    char buf[24];
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) {
        std::snprintf(buf, sizeof buf, "U%04lX", keysym & 0x1FFFFF);
        return buf;
    }
    if (const char* name = XKeysymToString(keysym))
        return name;
    std::snprintf(buf, sizeof buf, "0x%lx", keysym);
    return buf;
}

// "Alt+Ctrl+F9", in the order the program spells modifier texts.
std::string comboName(unsigned flags, KeySym keysym) {
    std::string name;
    if (flags & KEYHOOK_MOD_ALT)
        name += "Alt+";
    if (flags & KEYHOOK_MOD_CTRL)
        name += "Ctrl+";
    if (flags & KEYHOOK_MOD_SHIFT)
        name += "Shift+";
    return name + keysymName(keysym);
}

const char* fixedText(long code) {
    switch (code) {
    case KEYHOOK_OK:
        return "no error";
    case KEYHOOK_ERR_NO_DISPLAY:
        return "DISPLAY is not set: there is no X server to take hotkeys from";
    case KEYHOOK_ERR_CONNECT:
        return "the X server named by DISPLAY cannot be reached";
    case KEYHOOK_ERR_WAYLAND:
        return "this is a Wayland session: hotkeys grabbed through X11 would miss the keys typed into Wayland "
               "windows";
    case KEYHOOK_ERR_INSTALLED:
        return "the key hook is already installed";
    case KEYHOOK_ERR_NOT_INSTALLED:
        return "the key hook is not installed";
    case KEYHOOK_ERR_ENTRY:
        return "the key entry is missing or has unknown modifier flags";
    case KEYHOOK_ERR_DESCRIPTOR:
        return "the key entry's descriptor is not open for writing or is not non-blocking";
    case KEYHOOK_ERR_KEY_TAKEN:
        return "a hotkey is taken by another program";
    case KEYHOOK_ERR_GRAB:
        return "the X server refused the hotkeys or the connection to it was lost";
    case KEYHOOK_ERR_RESULT:
        return "the result block is missing or too small";
    case KEYHOOK_ERR_EVENT:
        return "the event parameters do not come from the key hook";
    case KEYHOOK_ERR_RESOURCES:
        return "out of memory, pipes or threads";
    default:
        return "unknown key hook error code";
    }
}

// The last failure of InstallKeyHook or AddKeyEntry, with its own text: the
// code alone cannot say which key another program holds.
std::mutex lastFailureMutex;
long lastFailureCode = 0;
std::string lastFailureText;

long fail(long code, const std::string& text = {}) {
    std::lock_guard lock(lastFailureMutex);
    lastFailureCode = code;
    lastFailureText = text.empty() ? fixedText(code) : text;
    return code;
}

// Xlib's error handler belongs to the whole process and its default one ends
// it. A grab another client holds comes back as an asynchronous BadAccess, so
// the handler is ours only around our own requests and their XSync; errors of
// other connections meanwhile go on to whoever had the handler before.
std::mutex trapMutex;
Display* trapDisplay = nullptr;
XErrorHandler previousHandler = nullptr;
std::vector<XErrorEvent> trappedErrors;

int trapError(Display* display, XErrorEvent* error) {
    if (display == trapDisplay) {
        trappedErrors.push_back(*error);
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : m_lock(trapMutex) {
        trapDisplay = display;
        trappedErrors.clear();
        previousHandler = XSetErrorHandler(trapError);
    }
    ~ErrorTrap() {
        XSetErrorHandler(previousHandler);
        trapDisplay = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    const std::vector<XErrorEvent>& errors() const { return trappedErrors; }

private:
    std::lock_guard<std::mutex> m_lock;
};

struct Grab {
    KeyCode code;
    unsigned mask;
    KeySym keysym;
    unsigned flags;
};

class Hook {
public:
    Display* display = nullptr;
    bool detectableRepeat = false;
    int wake[2] = {-1, -1};
    std::thread thread;

    std::mutex mutex;
    std::condition_variable answered;
    // Under mutex: the work handed to the thread and its answer.
    bool stopping = false;
    bool ended = false; // the thread has left, after a stop or a lost connection
    bool lostConnection = false;
    bool hasRequest = false;
    tagKeyEntry request{};
    int requestFd = -1;
    bool requestDone = false;
    long requestCode = 0;
    std::string requestText;

    void run();
    void wakeUp() {
        char c = 0;
        // A full wake pipe already holds a wake-up; nothing is lost.
        while (::write(wake[1], &c, 1) < 0 && errno == EINTR) {
        }
    }

private:
    // The thread's own state.
    std::vector<Grab> m_grabs;
    std::set<unsigned> m_down; // keys pressed and not yet released
    int m_eventFd = -1;
    uint32_t m_message = 0;

    long apply(const tagKeyEntry& entry, int fd, std::string& text);
    long grabAll(unsigned flags, std::string& text);
    void ungrab(const std::vector<Grab>& grabs);
    unsigned numLockMask();
    void handle(XEvent& event);
    void post(XKeyEvent& key);
};

Hook* hook = nullptr; // never destroyed at exit: a running thread must not meet a destructor
std::mutex apiMutex;

void Hook::run() {
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Reading from a dead connection would call Xlib's I/O error handler,
        // which ends the process: stop using the connection instead.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            std::lock_guard lock(mutex);
            lostConnection = true;
            break;
        }
        if (!(fds[1].revents & POLLIN))
            continue;
        char drain[64];
        while (::read(wake[0], drain, sizeof drain) > 0) {
        }
        std::unique_lock lock(mutex);
        if (stopping)
            break;
        if (!hasRequest)
            continue;
        tagKeyEntry entry = request;
        int fd = requestFd;
        hasRequest = false;
        lock.unlock();
        std::string text;
        long code = apply(entry, fd, text);
        lock.lock();
        requestDone = true;
        requestCode = code;
        requestText = text;
        answered.notify_all();
    }
    std::unique_lock lock(mutex);
    if (!lostConnection) {
        lock.unlock();
        ErrorTrap trap(display);
        ungrab(m_grabs);
        m_grabs.clear();
        // Before UninstallKeyHook returns the keys are free for others.
        XSync(display, False);
        lock.lock();
    }
    if (m_eventFd >= 0)
        ::close(m_eventFd);
    m_eventFd = -1;
    ended = true;
    answered.notify_all();
}

long Hook::apply(const tagKeyEntry& entry, int fd, std::string& text) {
    if (m_eventFd >= 0)
        ::close(m_eventFd);
    m_eventFd = fd;
    m_message = entry.message;
    long code = grabAll(entry.modifiers, text);
    if (code != KEYHOOK_OK) {
        ::close(m_eventFd);
        m_eventFd = -1;
    }
    return code;
}

long Hook::grabAll(unsigned flags, std::string& text) {
    std::vector<unsigned> combos;
    if (flags == KEYHOOK_MODS_ANY) {
        for (unsigned f : {0u, unsigned(KEYHOOK_MOD_ALT), unsigned(KEYHOOK_MOD_CTRL), unsigned(KEYHOOK_MOD_SHIFT),
                           unsigned(KEYHOOK_MOD_ALT | KEYHOOK_MOD_CTRL), unsigned(KEYHOOK_MOD_ALT | KEYHOOK_MOD_SHIFT),
                           unsigned(KEYHOOK_MOD_CTRL | KEYHOOK_MOD_SHIFT), kKnownFlags})
            combos.push_back(f);
    } else {
        combos.push_back(flags);
    }
    // A passive grab matches its modifier set exactly, so Caps Lock or Num Lock
    // being on would hide the key: grab each lock variant as well.
    unsigned numLock = numLockMask();
    std::vector<unsigned> locks{0, LockMask};
    if (numLock != 0) {
        locks.push_back(numLock);
        locks.push_back(numLock | LockMask);
    }
    std::vector<Grab> wanted;
    for (KeySym keysym : kHotkeys) {
        KeyCode code = XKeysymToKeycode(display, keysym);
        if (code == 0)
            continue; // a keyboard without that key cannot press it either
        for (unsigned f : combos)
            for (unsigned lock : locks)
                wanted.push_back({code, xMaskOf(f) | lock, keysym, f});
    }

    ErrorTrap trap(display);
    ungrab(m_grabs);
    m_grabs.clear();
    m_down.clear();
    if (wanted.empty()) {
        text = "the keyboard has none of the keys F9 to F12";
        return KEYHOOK_ERR_GRAB;
    }
    Window root = DefaultRootWindow(display);
    std::vector<unsigned long> serials;
    for (const Grab& g : wanted) {
        serials.push_back(NextRequest(display));
        XGrabKey(display, g.code, g.mask, root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(display, False);
    if (trap.errors().empty()) {
        m_grabs = std::move(wanted);
        return KEYHOOK_OK;
    }

    // All or nothing: half the keys would leave the member guessing.
    XErrorEvent first = trap.errors().front();
    ungrab(wanted);
    XSync(display, False);
    auto failed = std::find(serials.begin(), serials.end(), first.serial);
    std::string combo = failed == serials.end() ? "a hotkey"
                                                : comboName(wanted[failed - serials.begin()].flags,
                                                            wanted[failed - serials.begin()].keysym);
    if (first.error_code == BadAccess) {
        text = combo + " is taken by another program";
        return KEYHOOK_ERR_KEY_TAKEN;
    }
    char reason[128] = "";
    XGetErrorText(display, first.error_code, reason, sizeof reason);
    text = "the X server refused to grab " + combo + ": " + reason;
    return KEYHOOK_ERR_GRAB;
}

void Hook::ungrab(const std::vector<Grab>& grabs) {
    Window root = DefaultRootWindow(display);
    for (const Grab& g : grabs)
        XUngrabKey(display, g.code, g.mask, root);
}

unsigned Hook::numLockMask() {
    KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    if (map != nullptr && numLock != 0) {
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < map->max_keypermod; ++i)
                if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                    mask = 1u << modifier;
    }
    if (map != nullptr)
        XFreeModifiermap(map);
    // Num Lock sharing Shift, Lock, Control or Alt's bit would turn a lock
    // variant into a real modifier combination.
    return (mask & (ShiftMask | LockMask | ControlMask | Mod1Mask)) ? 0 : mask;
}

void Hook::handle(XEvent& event) {
    switch (event.type) {
    case KeyPress:
        // While a grabbed key is held the whole keyboard is ours; what else is
        // typed meanwhile is none of the program's business.
        if (std::none_of(m_grabs.begin(), m_grabs.end(), [&](const Grab& g) { return g.code == event.xkey.keycode; }))
            break;
        // With detectable auto-repeat a held key sends presses without
        // releases: only the first one counts.
        if (m_down.insert(event.xkey.keycode).second)
            post(event.xkey);
        break;
    case KeyRelease:
        if (!detectableRepeat && XEventsQueued(display, QueuedAfterReading) > 0) {
            // Without it, auto-repeat is a release and a press of the same key
            // at the same moment: swallow the pair, the key is still held.
            XEvent next;
            XPeekEvent(display, &next);
            if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time) {
                XNextEvent(display, &next);
                break;
            }
        }
        m_down.erase(event.xkey.keycode);
        break;
    case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        break;
    default:
        break;
    }
}

void Hook::post(XKeyEvent& key) {
    // The key's own name, whatever modifiers are held: Shift+F9 is still F9.
    KeySym keysym = XkbKeycodeToKeysym(display, key.keycode, 0, 0);
    if (keysym == NoSymbol) // a server without the keyboard extension
        keysym = XLookupKeysym(&key, 0);
    if (keysym == NoSymbol || keysym > kLargestKeysym || m_eventFd < 0)
        return;
    char typed[8];
    KeySym ignored;
    int length = XLookupString(&key, typed, sizeof typed, &ignored, nullptr);
    unsigned character = (length == 1 && typed[0] >= 0x20 && typed[0] <= 0x7E) ? unsigned(typed[0]) : 0u;
    KeyHookEvent record{};
    record.message = m_message;
    record.wParam = keysym;
    record.lParam = kEventTag | long(character << 8) | long(flagsOf(key.state));
    // The descriptor is non-blocking: a full pipe (EAGAIN) or a closed read
    // end (EPIPE; SIGPIPE is blocked on this thread) drops the press.
    while (::write(m_eventFd, &record, sizeof record) < 0 && errno == EINTR) {
    }
}

bool waylandSession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return (wayland != nullptr && *wayland != '\0') || (session != nullptr && std::strcmp(session, "wayland") == 0);
}

} // namespace

extern "C" KEYHOOK_API long InstallKeyHook(void) {
    std::lock_guard api(apiMutex);
    if (hook != nullptr)
        return fail(KEYHOOK_ERR_INSTALLED);
    if (waylandSession())
        return fail(KEYHOOK_ERR_WAYLAND);
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return fail(KEYHOOK_ERR_NO_DISPLAY);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return fail(KEYHOOK_ERR_CONNECT,
                    std::string("the X server \"") + name + "\" named by DISPLAY cannot be reached");

    auto* h = new (std::nothrow) Hook;
    if (h == nullptr || ::pipe2(h->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        delete h;
        XCloseDisplay(display);
        return fail(KEYHOOK_ERR_RESOURCES);
    }
    h->display = display;
    Bool supported = False;
    h->detectableRepeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;

    // The thread takes no signals: they stay with the program's threads, and
    // a write to a pipe whose reader is gone gives EPIPE instead of SIGPIPE.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = true;
    try {
        h->thread = std::thread([h] { h->run(); });
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) {
        ::close(h->wake[0]);
        ::close(h->wake[1]);
        XCloseDisplay(display);
        delete h;
        return fail(KEYHOOK_ERR_RESOURCES);
    }
    hook = h;
    return KEYHOOK_OK;
}

extern "C" KEYHOOK_API long UninstallKeyHook(void) {
    std::lock_guard api(apiMutex);
    if (hook == nullptr)
        return KEYHOOK_OK;
    {
        std::lock_guard lock(hook->mutex);
        hook->stopping = true;
    }
    hook->wakeUp();
    hook->thread.join();
    // A dead connection is left alone: closing it would reach Xlib's I/O
    // error handler. Its memory is lost, once.
    if (!hook->lostConnection)
        XCloseDisplay(hook->display);
    ::close(hook->wake[0]);
    ::close(hook->wake[1]);
    delete hook;
    hook = nullptr;
    return KEYHOOK_OK;
}

extern "C" KEYHOOK_API long AddKeyEntry(const tagKeyEntry* entry) {
    std::lock_guard api(apiMutex);
    if (hook == nullptr)
        return fail(KEYHOOK_ERR_NOT_INSTALLED);
    if (entry == nullptr || (entry->modifiers & ~kKnownFlags) != 0)
        return fail(KEYHOOK_ERR_ENTRY);
    int fd = entry->eventFd;
    int status = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
    std::string which = "the key entry's descriptor " + std::to_string(fd);
    if (status < 0)
        return fail(KEYHOOK_ERR_DESCRIPTOR, which + " is not open");
    if ((status & O_ACCMODE) == O_RDONLY)
        return fail(KEYHOOK_ERR_DESCRIPTOR, which + " is not open for writing");
    // A blocking descriptor would let a program that stops reading stall the
    // hook's thread for good.
    if (!(status & O_NONBLOCK))
        return fail(KEYHOOK_ERR_DESCRIPTOR, which + " is not non-blocking (O_NONBLOCK)");
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0)
        return fail(KEYHOOK_ERR_RESOURCES);

    std::unique_lock lock(hook->mutex);
    if (hook->ended) {
        ::close(copy);
        return fail(KEYHOOK_ERR_GRAB, "the connection to the X server was lost");
    }
    hook->request = *entry;
    hook->requestFd = copy;
    hook->hasRequest = true;
    hook->requestDone = false;
    lock.unlock();
    hook->wakeUp();
    lock.lock();
    hook->answered.wait(lock, [] { return hook->requestDone || hook->ended; });
    if (!hook->requestDone) {
        if (hook->hasRequest) { // never taken: the copy is still ours
            ::close(copy);
            hook->hasRequest = false;
        }
        return fail(KEYHOOK_ERR_GRAB, "the connection to the X server was lost");
    }
    if (hook->requestCode != KEYHOOK_OK)
        return fail(hook->requestCode, hook->requestText);
    return KEYHOOK_OK;
}

extern "C" KEYHOOK_API long GetKeyEventResult(uintptr_t wParam, intptr_t lParam, tagKeyResultA* result, long size) {
    if (result == nullptr || (size != KEYHOOK_SIZE_WHOLE && (size < 0 || size < long(sizeof(tagKeyResultA)))))
        return KEYHOOK_ERR_RESULT;
    unsigned long value = (unsigned long)(lParam);
    unsigned flags = value & 0xFF;
    unsigned character = (value >> 8) & 0xFF;
    if (wParam == 0 || wParam > kLargestKeysym || lParam < 0 || value > 0x7FFFFFFF ||
        long(value & kEventTagMask) != kEventTag || (value & 0x00FF0000) != 0 || (flags & ~kKnownFlags) != 0 ||
        (character != 0 && (character < 0x20 || character > 0x7E)))
        return KEYHOOK_ERR_EVENT;
    tagKeyResultA decoded{};
    decoded.keysym = uint32_t(wParam);
    decoded.modifiers = uint8_t(flags);
    decoded.character = char(character);
    std::snprintf(decoded.name, sizeof decoded.name, "%s", keysymName(wParam).c_str());
    std::memcpy(result, &decoded, sizeof decoded);
    return KEYHOOK_OK;
}

extern "C" KEYHOOK_API int FormatKeyHookError(long code, char* text, int size) {
    if (text == nullptr || size <= 0)
        return 0;
    std::string message;
    {
        std::lock_guard lock(lastFailureMutex);
        if (code != KEYHOOK_OK && code == lastFailureCode)
            message = lastFailureText;
    }
    if (message.empty())
        message = fixedText(code);
    std::size_t length = std::min(message.size(), std::size_t(size) - 1);
    std::memcpy(text, message.data(), length);
    text[length] = '\0';
    return int(length);
}
