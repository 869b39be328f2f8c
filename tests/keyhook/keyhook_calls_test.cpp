// What the hook refuses without any X server, and the two calls that need
// none: decoding a record and the error texts.

#include "support/scoped_env.h"

#include <keyhook/keyhook.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

using namespace brimlo::test;

namespace {

// The buffer holds 256 bytes but 255 is passed, so the call never writes the last byte.
std::string errorText(long code) {
    char text[256];
    FormatKeyHookError(code, text, 255);
    return text;
}

// Each case unsets an environment value given as nullopt, and ScopedEnv puts the environment back
// at the end of each loop pass. An empty DISPLAY counts as unset even with the session type x11.
TEST(KeyHookCalls, SessionsWithoutAnX11ServerAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::optional<std::string> display, waylandDisplay, sessionType;
        long code;
        const char* textPart;
    };
    const Case cases[] = {
        {"no DISPLAY", std::nullopt, std::nullopt, std::nullopt, KEYHOOK_ERR_NO_DISPLAY, "DISPLAY is not set"},
        {"empty DISPLAY", "", std::nullopt, "x11", KEYHOOK_ERR_NO_DISPLAY, "DISPLAY is not set"},
        {"no server there", ":4711", std::nullopt, std::nullopt, KEYHOOK_ERR_CONNECT, "\":4711\""},
        // Refused before any X server is tried, even under XWayland.
        {"WAYLAND_DISPLAY", ":4711", "wayland-0", std::nullopt, KEYHOOK_ERR_WAYLAND, "Wayland session"},
        {"session type", std::nullopt, std::nullopt, "wayland", KEYHOOK_ERR_WAYLAND, "Wayland session"},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.set("DISPLAY", c.display).set("WAYLAND_DISPLAY", c.waylandDisplay).set("XDG_SESSION_TYPE", c.sessionType);
        long code = InstallKeyHook();
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_NE(errorText(code).find(c.textPart), std::string::npos) << c.what << ": " << errorText(code);
        // Nothing was installed.
        EXPECT_EQ(AddKeyEntry(nullptr), KEYHOOK_ERR_NOT_INSTALLED) << c.what;
    }
}

// Uninstalling twice with nothing installed returns KEYHOOK_OK both times and leaves AddKeyEntry
// refusing.
TEST(KeyHookCalls, UninstallWithoutInstallIsHarmless) {
    EXPECT_EQ(UninstallKeyHook(), KEYHOOK_OK);
    EXPECT_EQ(UninstallKeyHook(), KEYHOOK_OK);
    tagKeyEntry entry;
    std::memset(&entry, 0, sizeof entry);
    EXPECT_EQ(AddKeyEntry(&entry), KEYHOOK_ERR_NOT_INSTALLED);
}

// Each failing call must leave every byte of the block as it was, the 8 bytes past the result
// included. Refused sizes: one byte short, zero and -2. Refused lParam values: missing the tag,
// negative, with an unknown flag, with a control character, or with stray bits. Refused wParam
// values: zero or a keysym out of range.
TEST(KeyHookCalls, BadResultBlocksAndForeignParametersWriteNothing) {
    // 0xFFC6 is F9's keysym; 0x4B000000 the tag every record's lParam carries.
    const uintptr_t f9 = 0xFFC6;
    const intptr_t plain = 0x4B000000;
    struct Case {
        const char* what;
        uintptr_t wParam;
        intptr_t lParam;
        long size;
        long code;
    };
    const Case cases[] = {
        {"size one short", f9, plain, long(sizeof(tagKeyResultA)) - 1, KEYHOOK_ERR_RESULT},
        {"size 0", f9, plain, 0, KEYHOOK_ERR_RESULT},
        {"negative size other than all bits", f9, plain, -2, KEYHOOK_ERR_RESULT},
        {"no keysym", 0, plain, KEYHOOK_SIZE_WHOLE, KEYHOOK_ERR_EVENT},
        {"keysym out of range", 0x20000000, plain, KEYHOOK_SIZE_WHOLE, KEYHOOK_ERR_EVENT},
        {"untagged lParam", f9, 0x01, KEYHOOK_SIZE_WHOLE, KEYHOOK_ERR_EVENT},
        {"negative lParam", f9, -1, KEYHOOK_SIZE_WHOLE, KEYHOOK_ERR_EVENT},
        {"unknown flag", f9, plain | 0x02, KEYHOOK_SIZE_WHOLE, KEYHOOK_ERR_EVENT},
        {"control character", f9, plain | (0x07 << 8), KEYHOOK_SIZE_WHOLE, KEYHOOK_ERR_EVENT},
        {"stray bits", f9, plain | 0x10000, KEYHOOK_SIZE_WHOLE, KEYHOOK_ERR_EVENT},
    };
    for (const Case& c : cases) {
        unsigned char block[sizeof(tagKeyResultA) + 8];
        std::memset(block, 0xA5, sizeof block);
        EXPECT_EQ(GetKeyEventResult(c.wParam, c.lParam, reinterpret_cast<tagKeyResultA*>(block), c.size), c.code)
            << c.what;
        for (std::size_t i = 0; i < sizeof block; ++i)
            ASSERT_EQ(block[i], 0xA5) << c.what << ": byte " << i;
    }
    // A null result block is refused as a result error even when the record itself would decode.
    EXPECT_EQ(GetKeyEventResult(f9, plain, nullptr, KEYHOOK_SIZE_WHOLE), KEYHOOK_ERR_RESULT);
}

// A buffer size of 8 gives 7 characters plus the ending NUL and returns 7, leaving text[8]
// unwritten. Size 1 gives an empty string and returns 0. Size 0 and a null buffer return 0.
TEST(KeyHookCalls, ErrorTextsAreCutToTheBufferAndAlwaysEnded) {
    const std::string full = errorText(KEYHOOK_ERR_EVENT);
    ASSERT_GT(full.size(), 10u);
    char text[16];
    std::memset(text, 0x5A, sizeof text);
    EXPECT_EQ(FormatKeyHookError(KEYHOOK_ERR_EVENT, text, 8), 7);
    EXPECT_EQ(std::string(text), full.substr(0, 7));
    EXPECT_EQ(text[8], 0x5A);
    EXPECT_EQ(FormatKeyHookError(KEYHOOK_ERR_EVENT, text, 1), 0);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(FormatKeyHookError(KEYHOOK_ERR_EVENT, text, 0), 0);
    EXPECT_EQ(FormatKeyHookError(KEYHOOK_ERR_EVENT, nullptr, 16), 0);
    EXPECT_EQ(errorText(4711), "unknown key hook error code");
    // Every code from NO_DISPLAY to RESOURCES must have its own text, so the codes are taken to be
    // consecutive in that range.
    for (long code = KEYHOOK_ERR_NO_DISPLAY; code <= KEYHOOK_ERR_RESOURCES; ++code)
        EXPECT_NE(errorText(code), "unknown key hook error code") << code;
}

} // namespace
