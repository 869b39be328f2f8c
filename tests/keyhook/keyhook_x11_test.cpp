// The key hook against a real X server (a private Xvfb per test), with key
// presses faked through XTest and a second client grabbing keys as another
// program would.

#include "support/scoped_env.h"
#include "support/x_server.h"
#include "x_keys.h"

#include <keyhook/keyhook.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace brimlo::test;

namespace {

// Copied into each entry and expected back as the message of every record.
constexpr uint32_t kHookMessage = 0x8064;
constexpr unsigned kAlt = KEYHOOK_MOD_ALT;
constexpr unsigned kCtrl = KEYHOOK_MOD_CTRL;
constexpr unsigned kShift = KEYHOOK_MOD_SHIFT;

std::string errorText(long code) {
    char text[256];
    FormatKeyHookError(code, text, 255);
    return text;
}

// The entry as the program fills it, reserved bytes included.
tagKeyEntry entryFor(int fd, unsigned modifiers) {
    tagKeyEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.message = kHookMessage;
    entry.eventFd = fd;
    entry.reserved1[0] = 1;
    entry.reserved1[2] = 0xFF;
    entry.modifiers = uint8_t(modifiers);
    return entry;
}

// Each test gets its own 640x480 X server. m_server is declared first, so it is built before the
// typing client and destroyed after it.
class KeyHookX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.running());
        // The Wayland variables are unset because InstallKeyHook refuses a Wayland session before
        // it tries the display.
        m_env.set("DISPLAY", m_server.display())
            .set("WAYLAND_DISPLAY", std::nullopt)
            .set("XDG_SESSION_TYPE", std::nullopt);
        m_keys = std::make_unique<XKeys>(m_server.display());
        ASSERT_TRUE(m_keys->connected());
        // Both ends are non-blocking because AddKeyEntry refuses a blocking descriptor, and the
        // reader must not hang on an empty pipe.
        ASSERT_EQ(::pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC), 0);
    }
    void TearDown() override {
        // Uninstalled after every test, because a second InstallKeyHook returns
        // KEYHOOK_ERR_INSTALLED.
        UninstallKeyHook();
        // Tests that close an end themselves set it to -1, so it is not closed twice.
        for (int fd : m_pipe)
            if (fd >= 0)
                ::close(fd);
    }

    long addEntry(unsigned modifiers) {
        tagKeyEntry entry = entryFor(m_pipe[1], modifiers);
        return AddKeyEntry(&entry);
    }
    void install(unsigned modifiers) {
        // The failure message shows the connection error text, whatever code was actually
        // returned.
        ASSERT_EQ(InstallKeyHook(), KEYHOOK_OK) << errorText(KEYHOOK_ERR_CONNECT);
        long code = addEntry(modifiers);
        ASSERT_EQ(code, KEYHOOK_OK) << errorText(code);
    }

    // The next record on the pipe; none within a generous bound means none.
    std::optional<KeyHookEvent> next(int fd = -1) {
        // -1 picks the fixture's read end.
        pollfd p{fd < 0 ? m_pipe[0] : fd, POLLIN, 0};
        // No record within 5 seconds, or a short read, counts as no record.
        if (::poll(&p, 1, 5000) != 1)
            return std::nullopt;
        KeyHookEvent event;
        if (::read(p.fd, &event, sizeof event) != sizeof event)
            return std::nullopt;
        return event;
    }
    // The number of bytes still queued on the read end: 0 means no further record, and -1 is left
    // if ioctl fails.
    int queuedBytes() {
        int n = -1;
        ::ioctl(m_pipe[0], FIONREAD, &n);
        return n;
    }
    // Reads the next record and checks it is a press of key with flags.
    void expectPress(const std::string& key, unsigned flags, int fd = -1) {
        std::optional<KeyHookEvent> event = next(fd);
        ASSERT_TRUE(event.has_value()) << "no record for " << key;
        EXPECT_EQ(event->message, kHookMessage);
        EXPECT_EQ(event->reserved, 0u);
        tagKeyResultA result;
        ASSERT_EQ(GetKeyEventResult(uintptr_t(event->wParam), intptr_t(event->lParam), &result, KEYHOOK_SIZE_WHOLE),
                  KEYHOOK_OK);
        EXPECT_STREQ(result.name, key.c_str());
        EXPECT_EQ(result.modifiers, flags) << key;
        EXPECT_EQ(result.character, 0) << key;
    }

    XServer m_server{640, 480};
    ScopedEnv m_env;
    std::unique_ptr<XKeys> m_keys;
    int m_pipe[2] = {-1, -1};
};

// With KEYHOOK_MODS_ANY the held modifiers are reported in the record. A specific setting is
// matched and reported as given.
TEST_F(KeyHookX11, EachPressGivesOneRecordWithTheKeysNameAndModifiers) {
    struct Case {
        unsigned setting;
        std::vector<std::string> held;
        std::string key;
        unsigned flags;
    };
    const Case cases[] = {
        {KEYHOOK_MODS_ANY, {}, "F9", 0},
        {KEYHOOK_MODS_ANY, {"Control_L"}, "F10", kCtrl},
        {KEYHOOK_MODS_ANY, {"Alt_L", "Shift_L"}, "F12", kAlt | kShift},
        {kAlt, {"Alt_L"}, "F11", kAlt},
        {kAlt | kShift, {"Shift_L", "Alt_L"}, "F9", kAlt | kShift},
        {kCtrl | kShift, {"Control_L", "Shift_L"}, "F10", kCtrl | kShift},
        {kShift, {"Shift_L"}, "F10", kShift},
    };
    ASSERT_EQ(InstallKeyHook(), KEYHOOK_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " with flags " + std::to_string(c.flags));
        // Each entry replaces the one before.
        ASSERT_EQ(addEntry(c.setting), KEYHOOK_OK);
        std::vector<std::string> keys = c.held;
        keys.push_back(c.key);
        m_keys->tap(keys);
        expectPress(c.key, c.flags);
    }
    // Each press gave exactly one record.
    EXPECT_EQ(queuedBytes(), 0);
}

// A result block 8 bytes larger than tagKeyResultA must get no write past the structure's size.
TEST_F(KeyHookX11, RecordDecodesIntoNoMoreThanTheResultBlock) {
    install(KEYHOOK_MODS_ANY);
    m_keys->tap({"F9"});
    std::optional<KeyHookEvent> event = next();
    ASSERT_TRUE(event.has_value());
    unsigned char block[sizeof(tagKeyResultA) + 8];
    std::memset(block, 0xA5, sizeof block);
    ASSERT_EQ(GetKeyEventResult(uintptr_t(event->wParam), intptr_t(event->lParam),
                                reinterpret_cast<tagKeyResultA*>(block), long(sizeof block)),
              KEYHOOK_OK);
    for (std::size_t i = sizeof(tagKeyResultA); i < sizeof block; ++i)
        EXPECT_EQ(block[i], 0xA5) << "byte " << i;
    // The key's name starts at byte 9 of the block, and bytes 6 and 8 are zero for F9.
    EXPECT_STREQ(reinterpret_cast<const char*>(block) + 9, "F9");
    EXPECT_EQ(block[6], 0);
    EXPECT_EQ(block[8], 0);
}

TEST_F(KeyHookX11, HeldKeyCountsOnce) {
    install(KEYHOOK_MODS_ANY);
    // Held ten times as long as the repeat delay: the server repeats the key
    // a dozen times or more meanwhile.
    m_keys->autoRepeat(20, 20);
    m_keys->press("F9");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The keyboard is the hook's while F9 is down; other keys stay private.
    m_keys->tap({"a"});
    m_keys->release("F9");
    m_keys->tap({"F10"});
    expectPress("F9", 0);
    expectPress("F10", 0);
    // Pressed again after its release, the key counts again.
    m_keys->tap({"F9"});
    expectPress("F9", 0);
    EXPECT_EQ(queuedBytes(), 0);
}

// Each lock set is turned on, checked with a plain and an Alt entry, then tapped off again, so the
// next set starts with no lock on.
TEST_F(KeyHookX11, LockKeysNeitherHideAKeyNorShowInItsFlags) {
    const std::vector<std::vector<std::string>> lockSets = {{"Num_Lock"}, {"Caps_Lock"}, {"Num_Lock", "Caps_Lock"}};
    ASSERT_EQ(InstallKeyHook(), KEYHOOK_OK);
    for (const auto& locks : lockSets) {
        SCOPED_TRACE(locks.size() == 2 ? "both locks" : locks[0]);
        for (const std::string& lock : locks) {
            m_keys->tap({lock});
            ASSERT_TRUE(m_keys->locked(lock)) << lock;
        }
        ASSERT_EQ(addEntry(KEYHOOK_MODS_ANY), KEYHOOK_OK);
        m_keys->tap({"F11"});
        expectPress("F11", 0);
        ASSERT_EQ(addEntry(kAlt), KEYHOOK_OK);
        m_keys->tap({"Alt_L", "F9"});
        expectPress("F9", kAlt);
        for (const std::string& lock : locks)
            m_keys->tap({lock});
    }
}

TEST_F(KeyHookX11, AModifierSettingGrabsOnlyThatCombination) {
    install(kAlt);
    m_keys->tap({"F9"});
    // Only Alt+F9 gives a record. A record for any earlier press would have been read first.
    m_keys->tap({"Alt_L", "Shift_L", "F9"});
    m_keys->tap({"Control_L", "F9"});
    m_keys->tap({"Alt_L", "F9"});
    // Only the last one was ours: the others would have come first.
    expectPress("F9", kAlt);
    EXPECT_EQ(queuedBytes(), 0);

    // A second client can grab plain F9 and Ctrl+F9, but not Alt+F9, which the hook holds.
    XKeys other(m_server.display());
    EXPECT_TRUE(other.grab("F9", 0));
    EXPECT_TRUE(other.grab("F9", kCtrl));
    EXPECT_FALSE(other.grab("F9", kAlt));
    EXPECT_FALSE(other.grab("F12", kAlt, true));
}

// Another client holds Alt+F9 before any entry is added.
TEST_F(KeyHookX11, AKeyHeldByAnotherProgramFailsTheWholeEntryAndNamesIt) {
    XKeys blocker(m_server.display());
    ASSERT_TRUE(blocker.grab("F9", kAlt));
    // The hook is installed anew on each pass, because each pass ends by uninstalling.
    for (unsigned setting : {kAlt, unsigned(KEYHOOK_MODS_ANY)}) {
        SCOPED_TRACE("setting " + std::to_string(setting));
        ASSERT_EQ(InstallKeyHook(), KEYHOOK_OK);
        // A working Ctrl entry is added first, so the probe can show that the failed entry also
        // released what the earlier entry held.
        ASSERT_EQ(addEntry(kCtrl), KEYHOOK_OK);
        long code = addEntry(setting);
        EXPECT_EQ(code, KEYHOOK_ERR_KEY_TAKEN);
        // The error text names the combination that is taken.
        EXPECT_EQ(errorText(code), "Alt+F9 is taken by another program");
        // Nothing of the failed entry is left grabbed, nor of the one before.
        XKeys probe(m_server.display());
        EXPECT_TRUE(probe.grab("F10", kAlt));
        EXPECT_TRUE(probe.grab("F12", kAlt, true));
        EXPECT_TRUE(probe.grab("F9", kAlt, true));
        EXPECT_TRUE(probe.grab("F9", kCtrl));
        if (setting == KEYHOOK_MODS_ANY) {
            EXPECT_TRUE(probe.grab("F11", 0));
        }
        EXPECT_EQ(UninstallKeyHook(), KEYHOOK_OK);
    }
}

// After the Ctrl entry, plain F9 is free at once and Ctrl+F9 is held.
TEST_F(KeyHookX11, AnotherEntryReplacesTheGrabsAtOnce) {
    install(KEYHOOK_MODS_ANY);
    XKeys other(m_server.display());
    EXPECT_FALSE(other.grab("F9", 0));
    ASSERT_EQ(addEntry(kCtrl), KEYHOOK_OK);
    EXPECT_TRUE(other.grab("F9", 0));
    EXPECT_FALSE(other.grab("F9", kCtrl));
    m_keys->tap({"Control_L", "F9"});
    expectPress("F9", kCtrl);
}

// While installed, the hook's keys cannot be grabbed by another client. After UninstallKeyHook the
// same client grabs them.
TEST_F(KeyHookX11, UninstallFreesTheKeysAndIsHarmlessTwice) {
    install(KEYHOOK_MODS_ANY);
    {
        XKeys other(m_server.display());
        EXPECT_FALSE(other.grab("F9", 0));
        EXPECT_FALSE(other.grab("F12", kShift, true));
        EXPECT_EQ(UninstallKeyHook(), KEYHOOK_OK);
        EXPECT_TRUE(other.grab("F9", 0));
        EXPECT_TRUE(other.grab("F12", kShift, true));
    }
    EXPECT_EQ(UninstallKeyHook(), KEYHOOK_OK);
    EXPECT_EQ(addEntry(KEYHOOK_MODS_ANY), KEYHOOK_ERR_NOT_INSTALLED);
    // And it installs again, once.
    ASSERT_EQ(InstallKeyHook(), KEYHOOK_OK);
    EXPECT_EQ(InstallKeyHook(), KEYHOOK_ERR_INSTALLED);
    ASSERT_EQ(addEntry(kShift), KEYHOOK_OK);
    m_keys->tap({"Shift_L", "F10"});
    expectPress("F10", kShift);
}

// Every refused entry leaves the hook usable, as the F12 press at the end shows.
TEST_F(KeyHookX11, EntriesWithAnUnusableDescriptorOrFlagsAreRefused) {
    ASSERT_EQ(InstallKeyHook(), KEYHOOK_OK);
    int blocking[2];
    ASSERT_EQ(::pipe(blocking), 0);
    struct Case {
        const char* what;
        int fd;
        unsigned modifiers;
        long code;
        std::string text;
    };
    const std::string descriptor = "the key entry's descriptor ";
    const Case cases[] = {
        {"blocking descriptor", blocking[1], 0, KEYHOOK_ERR_DESCRIPTOR,
         descriptor + std::to_string(blocking[1]) + " is not non-blocking (O_NONBLOCK)"},
        {"read end", m_pipe[0], 0, KEYHOOK_ERR_DESCRIPTOR,
         descriptor + std::to_string(m_pipe[0]) + " is not open for writing"},
        {"closed descriptor", 1000, 0, KEYHOOK_ERR_DESCRIPTOR, descriptor + "1000 is not open"},
        {"negative descriptor", -1, 0, KEYHOOK_ERR_DESCRIPTOR, descriptor + "-1 is not open"},
        {"unknown modifier flag", m_pipe[1], 0x02, KEYHOOK_ERR_ENTRY, errorText(KEYHOOK_ERR_ENTRY)},
        {"modifier flag beyond Shift", m_pipe[1], kAlt | 0x20, KEYHOOK_ERR_ENTRY, errorText(KEYHOOK_ERR_ENTRY)},
    };
    for (const Case& c : cases) {
        tagKeyEntry entry = entryFor(c.fd, c.modifiers);
        long code = AddKeyEntry(&entry);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(errorText(code), c.text) << c.what;
    }
    // With the hook installed, a null entry is an entry error, not NOT_INSTALLED.
    EXPECT_EQ(AddKeyEntry(nullptr), KEYHOOK_ERR_ENTRY);
    ::close(blocking[0]);
    ::close(blocking[1]);
    // The hook is still usable.
    ASSERT_EQ(addEntry(KEYHOOK_MODS_ANY), KEYHOOK_OK);
    m_keys->tap({"F12"});
    expectPress("F12", 0);
}

TEST_F(KeyHookX11, AReaderThatLagsOrLeavesCostsOnlyPresses) {
    install(KEYHOOK_MODS_ANY);
    // A full pipe: the press cannot be written and must not stop the hook.
    std::vector<char> filler(4096, 'x');
    // Writes one byte at a time until the non-blocking write fails, leaving the pipe full.
    while (::write(m_pipe[1], filler.data(), 1) == 1) {
    }
    m_keys->tap({"F9"});
    ::close(m_pipe[1]);
    m_pipe[1] = -1;
    char drain[4096];
    while (::read(m_pipe[0], drain, sizeof drain) > 0) {
    }
    // A reader gone: EPIPE, and no SIGPIPE taking the program down.
    int fresh[2];
    // A new pipe takes the place of the old one as the fixture's pipe.
    ASSERT_EQ(::pipe2(fresh, O_NONBLOCK | O_CLOEXEC), 0);
    ::close(m_pipe[0]);
    m_pipe[0] = fresh[0];
    m_pipe[1] = fresh[1];
    int orphan[2];
    ASSERT_EQ(::pipe2(orphan, O_NONBLOCK | O_CLOEXEC), 0);
    // Both ends of this pipe are closed after the entry is added, so the F10 record is written to
    // a pipe with no reader.
    tagKeyEntry entry = entryFor(orphan[1], KEYHOOK_MODS_ANY);
    ASSERT_EQ(AddKeyEntry(&entry), KEYHOOK_OK);
    ::close(orphan[0]);
    ::close(orphan[1]);
    m_keys->tap({"F10"});
    // Presses still arrive once a reader is there again.
    ASSERT_EQ(addEntry(KEYHOOK_MODS_ANY), KEYHOOK_OK);
    m_keys->tap({"F11"});
    // Earlier presses may still have been on their way when the new entry came.
    std::string name;
    // Records for F9 or F10 may come before F11. Any other name fails, and reading stops at F11.
    while (name != "F11") {
        std::optional<KeyHookEvent> event = next();
        ASSERT_TRUE(event.has_value()) << "no record for F11";
        tagKeyResultA result;
        ASSERT_EQ(GetKeyEventResult(uintptr_t(event->wParam), intptr_t(event->lParam), &result, long(sizeof result)),
                  KEYHOOK_OK);
        name = result.name;
        ASSERT_TRUE(name == "F9" || name == "F10" || name == "F11") << name;
    }
}

TEST_F(KeyHookX11, TheXServerGoingAwayEndsTheHookNotTheProgram) {
    install(KEYHOOK_MODS_ANY);
    // The typing client would end the test program, by Xlib's default.
    m_keys.reset();
    // After the server is gone, adding an entry fails with a grab error naming the lost
    // connection, and uninstalling still succeeds.
    m_server.kill();
    long code = addEntry(kAlt);
    EXPECT_EQ(code, KEYHOOK_ERR_GRAB);
    EXPECT_EQ(errorText(code), "the connection to the X server was lost");
    EXPECT_EQ(UninstallKeyHook(), KEYHOOK_OK);
}

} // namespace
