// What the component refuses before it reaches any X server. DISPLAY is
// cleared for every case, so a block that got past the checks would stop at
// TRQ_ERR_NO_DISPLAY: each case must be refused by the check it names.

#include "capture_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace brimlo::test;

namespace {

// Every test points windir at a fresh temporary folder and clears the display variables. Any file
// the component writes then lands under m_dir, and no X or Wayland session is visible.
class Isolated : public testing::Test {
protected:
    void SetUp() override {
        m_env.set("windir", m_dir.path().string())
            .set("DISPLAY", std::nullopt)
            .set("WAYLAND_DISPLAY", std::nullopt)
            .set("XDG_SESSION_TYPE", std::nullopt);
    }
    TempDir m_dir;
    ScopedEnv m_env;
};

// One case: a name that also becomes the test name, a change applied to goodParams, and the code
// TRQ_StartCapture must return.
struct BadBlock {
    const char* name;
    std::function<void(CaptureParams&)> change;
    int32_t expected;
    friend void PrintTo(const BadBlock& c, std::ostream* os) { *os << c.name; }
};

class BadBlocks : public Isolated, public testing::WithParamInterface<BadBlock> {};

// Each refused block must also leave nothing under windir and no recording running.
TEST_P(BadBlocks, GetTheirCodeAndWriteNothing) {
    CaptureParams p = goodParams();
    GetParam().change(p);
    int32_t r = TRQ_StartCapture(&p);
    EXPECT_EQ(r, GetParam().expected) << TRQ_EVI_GetErrorReason(r);
    // -1 is among the unknown codes in the Reasons test. A known code without text of its own
    // would show the same text as -1.
    EXPECT_STRNE(TRQ_EVI_GetErrorReason(r), TRQ_EVI_GetErrorReason(-1)) << "a known code has its own text";
    EXPECT_EQ(filesBelow(m_dir.path()), std::set<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "EvidenceFile"));
    // Nothing was started, so nothing can be stopped.
    int32_t v = -1, s = -1;
    EXPECT_EQ(TRQ_StopCapture(&v, &s), TRQ_ERR_NOT_RECORDING);
}

// snprintf truncates to the array and always writes a terminator, unlike the unterminated case
// below.
void setPrefix(CaptureParams& p, const char* text) {
    std::snprintf(p.FilePrefix, sizeof p.FilePrefix, "%s", text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBlocks,
    testing::Values(
        BadBlock{"prefixEmpty", [](CaptureParams& p) { setPrefix(p, ""); }, TRQ_ERR_PREFIX},
        BadBlock{"prefixDotDot", [](CaptureParams& p) { setPrefix(p, ".."); }, TRQ_ERR_PREFIX},
        BadBlock{"prefixClimbsOut", [](CaptureParams& p) { setPrefix(p, "../4711"); }, TRQ_ERR_PREFIX},
        BadBlock{"prefixWithSlash", [](CaptureParams& p) { setPrefix(p, "a/4711"); }, TRQ_ERR_PREFIX},
        BadBlock{"prefixAbsolute", [](CaptureParams& p) { setPrefix(p, "/tmp/x"); }, TRQ_ERR_PREFIX},
        BadBlock{"prefixWithDot", [](CaptureParams& p) { setPrefix(p, "47.11"); }, TRQ_ERR_PREFIX},
        BadBlock{"prefixWithSpace", [](CaptureParams& p) { setPrefix(p, "47 11"); }, TRQ_ERR_PREFIX},
        BadBlock{"prefixNotAscii", [](CaptureParams& p) { setPrefix(p, "\xea\xb1\xb0\xeb\x9e\x98"); }, TRQ_ERR_PREFIX},
        BadBlock{"prefixUnterminated", [](CaptureParams& p) { std::memset(p.FilePrefix, '7', sizeof p.FilePrefix); },
                 TRQ_ERR_PREFIX},
        BadBlock{"rateNegative", [](CaptureParams& p) { p.iFramePerSecond = -1; }, TRQ_ERR_RATE},
        BadBlock{"rateAbsurd", [](CaptureParams& p) { p.iFramePerSecond = 61; }, TRQ_ERR_RATE},
        BadBlock{"rateLowest", [](CaptureParams& p) { p.iFramePerSecond = INT_MIN; }, TRQ_ERR_RATE},
        BadBlock{"periodNegative", [](CaptureParams& p) { p.iStillShotPeriod = -5; }, TRQ_ERR_PERIOD},
        BadBlock{"periodAbsurd", [](CaptureParams& p) { p.iStillShotPeriod = 86401; }, TRQ_ERR_PERIOD},
        BadBlock{"nothingToRecord",
                 [](CaptureParams& p) {
                     p.iFramePerSecond = 0;
                     p.iStillShotPeriod = 0;
                 },
                 TRQ_ERR_NOTHING},
        BadBlock{"widthZero", [](CaptureParams& p) { p.Width = 0; }, TRQ_ERR_SIZE},
        BadBlock{"widthNegative", [](CaptureParams& p) { p.Width = -640; }, TRQ_ERR_SIZE},
        BadBlock{"heightAbsurd", [](CaptureParams& p) { p.Height = INT_MAX; }, TRQ_ERR_SIZE},
        BadBlock{"widthJustTooWide", [](CaptureParams& p) { p.Width = 8193; }, TRQ_ERR_SIZE},
        BadBlock{"sizeCheckedForStillsOnlyToo",
                 [](CaptureParams& p) {
                     p.iFramePerSecond = 0;
                     p.Height = 0;
                 },
                 TRQ_ERR_SIZE},
        BadBlock{"fullSizeFlagTwo", [](CaptureParams& p) { p.StillFullSize = 2; }, TRQ_ERR_FULL_SIZE_FLAG},
        BadBlock{"fullSizeFlagNegative", [](CaptureParams& p) { p.StillFullSize = -1; }, TRQ_ERR_FULL_SIZE_FLAG},
        BadBlock{"rectangleInsideOut",
                 [](CaptureParams& p) {
                     p.StillFullSize = 0;
                     int32_t c[4] = {300, 10, 100, 200};
                     std::memcpy(p.StillCoordinates, c, sizeof c);
                 },
                 TRQ_ERR_REGION},
        BadBlock{"rectangleFlat",
                 [](CaptureParams& p) {
                     // top and bottom are both 20, so the rectangle has no height.
                     p.StillFullSize = 0;
                     int32_t c[4] = {10, 20, 300, 20};
                     std::memcpy(p.StillCoordinates, c, sizeof c);
                 },
                 TRQ_ERR_REGION},
        BadBlock{"rectangleIgnoredForFullSize",
                 [](CaptureParams& p) {
                     int32_t c[4] = {300, 10, 100, -200};
                     std::memcpy(p.StillCoordinates, c, sizeof c);
                 },
                 TRQ_ERR_NO_DISPLAY},
        BadBlock{"extremeRectangleReachesTheScreenCheck",
                 [](CaptureParams& p) {
                     // Right minus left is 2^32 - 1, which no int32_t holds. The block must still
                     // pass every check before the display; the Regions test clips it to the
                     // screen.
                     p.StillFullSize = 0;
                     int32_t c[4] = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
                     std::memcpy(p.StillCoordinates, c, sizeof c);
                 },
                 TRQ_ERR_NO_DISPLAY},
        BadBlock{"goodBlockWithoutDisplay", [](CaptureParams&) {}, TRQ_ERR_NO_DISPLAY},
        BadBlock{"stillsOnlyWithoutDisplay", [](CaptureParams& p) { p.iFramePerSecond = 0; }, TRQ_ERR_NO_DISPLAY},
        BadBlock{"videoOnlyWithoutDisplay", [](CaptureParams& p) { p.iStillShotPeriod = 0; }, TRQ_ERR_NO_DISPLAY}),
    [](const testing::TestParamInfo<BadBlock>& info) { return std::string(info.param.name); });

TEST_F(Isolated, ANullBlockIsRefused) {
    EXPECT_EQ(TRQ_StartCapture(nullptr), TRQ_ERR_ARGUMENT);
}

// Values for DISPLAY, WAYLAND_DISPLAY and XDG_SESSION_TYPE; std::nullopt unsets the variable.
struct Environment {
    const char* name;
    std::optional<std::string> display, waylandDisplay, sessionType;
    int32_t expected;
    friend void PrintTo(const Environment& c, std::ostream* os) { *os << c.name; }
};

class Sessions : public Isolated, public testing::WithParamInterface<Environment> {};

// No X server reachable gives a code, and so does a Wayland session, where
// X11 capture through Xwayland would record black instead of the desktop.
TEST_P(Sessions, WithoutAnXScreenToRecordAreRefused) {
    const Environment& e = GetParam();
    // Overrides the values SetUp cleared, one combination per case.
    m_env.set("DISPLAY", e.display).set("WAYLAND_DISPLAY", e.waylandDisplay).set("XDG_SESSION_TYPE", e.sessionType);
    CaptureParams p = goodParams();
    EXPECT_EQ(TRQ_StartCapture(&p), e.expected);
    EXPECT_EQ(filesBelow(m_dir.path()), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sessions,
    testing::Values(Environment{"displayUnset", std::nullopt, std::nullopt, std::nullopt, TRQ_ERR_NO_DISPLAY},
                    Environment{"displayEmpty", "", std::nullopt, std::nullopt, TRQ_ERR_NO_DISPLAY},
                    Environment{"noServerOnDisplay", ":4711", std::nullopt, std::nullopt, TRQ_ERR_NO_DISPLAY},
                    Environment{"garbledDisplay", "no such host:x", std::nullopt, std::nullopt, TRQ_ERR_NO_DISPLAY},
                    Environment{"waylandSessionType", ":0", std::nullopt, "wayland", TRQ_ERR_WAYLAND},
                    Environment{"waylandSocketOnly", ":0", "wayland-0", std::nullopt, TRQ_ERR_WAYLAND},
                    Environment{"waylandSocketInAnX11Session", ":4711", "wayland-0", "x11", TRQ_ERR_NO_DISPLAY}),
    [](const testing::TestParamInfo<Environment>& info) { return std::string(info.param.name); });

// Each call other than start answers TRQ_ERR_NOT_RECORDING. StopCapture with null outputs reports
// that code too, not TRQ_ERR_ARGUMENT, and the outputs stay untouched.
TEST_F(Isolated, CallsBeforeAStartAreRefused) {
    int32_t v = -1, s = -1;
    EXPECT_EQ(TRQ_StillShotOn(), TRQ_ERR_NOT_RECORDING);
    EXPECT_EQ(TRQ_PauseCapture(), TRQ_ERR_NOT_RECORDING);
    EXPECT_EQ(TRQ_ResumeCapture(), TRQ_ERR_NOT_RECORDING);
    EXPECT_EQ(TRQ_AbortCapture(), TRQ_ERR_NOT_RECORDING);
    EXPECT_EQ(TRQ_StopCapture(&v, &s), TRQ_ERR_NOT_RECORDING);
    EXPECT_EQ(TRQ_StopCapture(nullptr, nullptr), TRQ_ERR_NOT_RECORDING);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(s, -1);
}

// Codes from TRQ_ERR_RECORDING to TRQ_ERR_RESOURCES form one range, each needing a distinct text.
// Codes outside it, including 1 and both int32 extremes, need a text that none of the known codes
// uses.
TEST(Reasons, EveryCodeHasTextAndUnknownCodesToo) {
    std::set<std::string> texts;
    for (int32_t code = TRQ_ERR_RECORDING; code <= TRQ_ERR_RESOURCES; ++code) {
        const char* text = TRQ_EVI_GetErrorReason(code);
        ASSERT_NE(text, nullptr) << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size_t(TRQ_ERR_RESOURCES - TRQ_ERR_RECORDING + 1)) << "each code its own text";
    for (int32_t code : {INT_MIN, -1, 1, 7999, 8000, TRQ_ERR_RESOURCES + 1, INT_MAX}) {
        ASSERT_NE(TRQ_EVI_GetErrorReason(code), nullptr) << code;
        EXPECT_EQ(texts.count(TRQ_EVI_GetErrorReason(code)), 0u) << code;
    }
}

} // namespace
