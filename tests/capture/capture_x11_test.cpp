// The component against a real X server (a private Xvfb), real files and
// FFmpeg's own tools reading them back.

#include "capture_test_support.h"
#include "support/x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace brimlo::test;
using namespace std::chrono_literals;

namespace {

// Size of the Xvfb screen. Its 4:3 shape gives the 400 x 300 video in the rate test.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// popen runs the command through the shell and collects its stdout only. A command that fails to
// start yields an empty string, so the probes return empty maps and the comparisons fail.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
            out.append(buf, n);
        ::pclose(pipe);
    }
    return out;
}

// ffprobe's view of the video stream: key=value per line.
std::map<std::string, std::string> probe(const std::filesystem::path& file) {
    // -count_frames makes ffprobe decode the stream to fill nb_read_frames. default=nw=1 prints
    // bare key=value lines without section wrappers.
    std::string out = run("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                          "stream=codec_name,pix_fmt,width,height,has_b_frames,nb_read_frames -of default=nw=1 '" +
                          file.string() + "'");
    std::map<std::string, std::string> fields;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (auto eq = line.find('='); eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
    return fields;
}

// One letter per frame with the newlines dropped, such as "IPPPP".
std::string pictureTypes(const std::filesystem::path& file) {
    std::string out =
        run("ffprobe -v error -select_streams v:0 -show_entries frame=pict_type -of csv=p=0 '" + file.string() + "'");
    std::string types;
    for (char c : out)
        if (c != '\n')
            types += c;
    return types;
}

struct Rgb {
    int r, g, b;
};

// The first frame decoded by ffmpeg as RGB, and one pixel of it.
Rgb pixelOfFirstFrame(const std::filesystem::path& file, int width, int height, int x, int y) {
    // Decodes only the first frame, as packed rgb24 on stdout.
    std::string raw = run("ffmpeg -v error -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    // A size mismatch returns -1s, which isRed and isDark both reject; isDark's r >= 0 test exists
    // for this.
    if (raw.size() != std::size_t(width) * height * 3)
        return {-1, -1, -1};
    // Row-major, three bytes per pixel: (150, 90) in a 320-wide frame starts at byte (90 * 320 +
    // 150) * 3 = 86850.
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data()) + (std::size_t(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
}

// Loose thresholds accept a red that 4:2:0 MPEG-4 coding has shifted somewhat.
bool isRed(Rgb c) {
    return c.r > 190 && c.g < 70 && c.b < 70;
}
bool isDark(Rgb c) {
    return c.r >= 0 && c.r < 40 && c.g < 40 && c.b < 40;
}

// What the callbacks received; they are called on the component's thread.
struct Reports {
    std::mutex mutex;
    std::vector<CaptureErrorReport> errors;
    // Summed from every progress report and compared with the files' sizes on disk.
    std::atomic<int64_t> bytes = 0;
    // Keeps the code TRQ_StillShotOn returned when called inside the progress callback.
    std::atomic<int32_t> callFromCallback = 0;

    static Reports* current;
    static int onError(const CaptureErrorReport* r) {
        std::lock_guard lock(current->mutex);
        current->errors.push_back(*r);
        return 0;
    }
    static int onProgress(const CaptureProgressReport* r) {
        current->bytes += r->bytes;
        // Calling back from inside must be refused, not deadlock.
        current->callFromCallback = TRQ_StillShotOn();
        return 0;
    }
    std::vector<CaptureErrorReport> errorsSoFar() {
        std::lock_guard lock(mutex);
        return errors;
    }
};
Reports* Reports::current = nullptr;

// One Xvfb serves the whole suite. Each test gets a fresh windir, the server's DISPLAY, and its
// own Reports.
class Capture : public testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new XServer(kScreenWidth, kScreenHeight); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_server->running()) << "Xvfb did not start";
        m_env.set("windir", m_dir.path().string())
            .set("DISPLAY", s_server->display())
            .set("WAYLAND_DISPLAY", std::nullopt)
            .set("XDG_SESSION_TYPE", std::nullopt);
        Reports::current = &m_reports;
    }
    void TearDown() override {
        // A failed assertion must not leave a recording behind for the next test.
        TRQ_AbortCapture();
    }
    CaptureParams params(const char* prefix = "4711") {
        CaptureParams p = goodParams(prefix);
        p.CB_NotifyError = &Reports::onError;
        p.OnCaptureProgress = &Reports::onProgress;
        return p;
    }
    // Recordings appear in EvidenceFile under windir. As the expected names show, the prefix is
    // followed by a four-digit counter, and "s" marks a still.
    std::filesystem::path folder() const { return m_dir.path() / "EvidenceFile"; }
    std::set<std::string> files() const { return filesBelow(folder()); }

    static XServer* s_server;
    TempDir m_dir;
    ScopedEnv m_env;
    Reports m_reports;
};
XServer* Capture::s_server = nullptr;

TEST_F(Capture, AWindowOfKnownColourShowsInTheVideoAndTheStillShot) {
    // A red window at (200, 100), 200 x 160, puts its middle at (300, 180).
    ColourWindow window(s_server->display(), 200, 100, 200, 160, 0xFF0000);
    ASSERT_TRUE(window.shown());
    CaptureParams p = params();
    p.StillFullSize = 0;
    // Left 150, top 50, right 450, bottom 300 gives 300 x 250. The window's middle (300, 180)
    // minus (150, 50) lands at (150, 130) in the still.
    int32_t rect[4] = {150, 50, 450, 300}; // around the window, the window in its middle
    std::memcpy(p.StillCoordinates, rect, sizeof rect);
    ASSERT_EQ(TRQ_StartCapture(&p), TRQ_OK);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(TRQ_StillShotOn(), TRQ_OK);
    std::this_thread::sleep_for(300ms);
    int32_t v = 0, s = 0;
    ASSERT_EQ(TRQ_StopCapture(&v, &s), TRQ_OK);
    // The video count is one more than the files completed, so one video file gives 2.
    ASSERT_EQ(v, 2);
    ASSERT_EQ(s, 1);
    // The video is the whole screen at half size: the window's middle
    // (300, 180) is at (150, 90), the screen's corner stays black.
    EXPECT_TRUE(isRed(pixelOfFirstFrame(folder() / "47110000.avi", 320, 240, 150, 90)));
    EXPECT_TRUE(isDark(pixelOfFirstFrame(folder() / "47110000.avi", 320, 240, 10, 10)));
    // The still is the rectangle at full resolution: the window's middle is
    // at (150, 130) in it, the rectangle's corner outside the window.
    auto still = probe(folder() / "47110000s.avi");
    EXPECT_EQ(still["width"], "300");
    EXPECT_EQ(still["height"], "250");
    EXPECT_TRUE(isRed(pixelOfFirstFrame(folder() / "47110000s.avi", 300, 250, 150, 130)));
    EXPECT_TRUE(isDark(pixelOfFirstFrame(folder() / "47110000s.avi", 300, 250, 5, 5)));
}

TEST_F(Capture, VideoIsMpeg4In420WithoutBFramesAndFramesFollowTheRateLessThePause) {
    CaptureParams p = params();
    // 640 x 480 scaled by min(400/640, 400/480) = 0.625 gives 400 x 300.
    p.Width = 400; // the screen's 4:3 fits as 400 x 300 into 400 x 400
    p.Height = 400;
    ASSERT_EQ(TRQ_StartCapture(&p), TRQ_OK);
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(TRQ_PauseCapture(), TRQ_OK);
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(TRQ_ResumeCapture(), TRQ_OK);
    std::this_thread::sleep_for(2s);
    int32_t v = 0, s = 0;
    ASSERT_EQ(TRQ_StopCapture(&v, &s), TRQ_OK);
    EXPECT_EQ(v, 3) << "one file per stretch between pauses";
    EXPECT_EQ(s, 0);
    ASSERT_EQ(files(), (std::set<std::string>{"47110000.avi", "47110001.avi"}));
    int frames = 0;
    for (const char* name : {"47110000.avi", "47110001.avi"}) {
        auto info = probe(folder() / name);
        EXPECT_EQ(info["codec_name"], "mpeg4") << name;
        EXPECT_EQ(info["pix_fmt"], "yuv420p") << name;
        EXPECT_EQ(info["width"], "400") << name;
        EXPECT_EQ(info["height"], "300") << name;
        EXPECT_EQ(info["has_b_frames"], "0") << name;
        std::string types = pictureTypes(folder() / name);
        EXPECT_EQ(types.find('B'), std::string::npos) << types;
        EXPECT_EQ(types.front(), 'I') << types;
        frames += std::atoi(info["nb_read_frames"].c_str());
    }
    // 4 s recorded at 10 frames a second; with the 2 s pause it would be 60.
    EXPECT_GE(frames, 25);
    EXPECT_LE(frames, 50);
    // The progress bytes must add up exactly to both files' sizes.
    EXPECT_EQ(m_reports.bytes, int64_t(std::filesystem::file_size(folder() / "47110000.avi") +
                                       std::filesystem::file_size(folder() / "47110001.avi")));
    // A call from inside a callback returns TRQ_ERR_FROM_CALLBACK rather than blocking.
    EXPECT_EQ(m_reports.callFromCallback, TRQ_ERR_FROM_CALLBACK);
    EXPECT_TRUE(m_reports.errorsSoFar().empty());
}

// A resume that comes before the next frame was due (here within the one
// second a frame lasts at 1 frame/s) must still go on recording: the
// thread was waiting for the resume without a deadline.
TEST_F(Capture, AResumeBeforeTheNextFrameIsDueRecordsAgain) {
    CaptureParams p = params();
    p.iFramePerSecond = 1;
    ASSERT_EQ(TRQ_StartCapture(&p), TRQ_OK);
    // At 1 frame/s, 1200 ms gives the first file its frames. Pause and resume then fall within the
    // 1 s before the next frame is due.
    std::this_thread::sleep_for(1200ms);
    ASSERT_EQ(TRQ_PauseCapture(), TRQ_OK);
    std::this_thread::sleep_for(200ms); // the first file is finished meanwhile
    ASSERT_EQ(TRQ_ResumeCapture(), TRQ_OK);
    std::this_thread::sleep_for(2500ms);
    int32_t v = 0, s = 0;
    ASSERT_EQ(TRQ_StopCapture(&v, &s), TRQ_OK);
    EXPECT_EQ(v, 3) << "the stretch after the resume has its own file";
    EXPECT_EQ(files(), (std::set<std::string>{"47110000.avi", "47110001.avi"}));
    EXPECT_TRUE(m_reports.errorsSoFar().empty());
}

// Steps run in order, each 'r' sleeping 500 ms. fps 0 records stills only.
struct StopCase {
    const char* name;
    int fps;
    const char* steps; // r: record a while, p: pause, u: resume, s: still shot
    int32_t videoCount, stillCount;
    std::set<std::string> files;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class StopCounts : public Capture, public testing::WithParamInterface<StopCase> {};

TEST_P(StopCounts, CountOneMoreVideoThanCompleteAndEveryStill) {
    const StopCase& c = GetParam();
    CaptureParams p = params();
    p.iFramePerSecond = c.fps;
    ASSERT_EQ(TRQ_StartCapture(&p), TRQ_OK);
    // Letters the switch does not know are skipped.
    for (const char* step = c.steps; *step; ++step) {
        switch (*step) {
        case 'r':
            std::this_thread::sleep_for(500ms);
            break;
        case 'p':
            ASSERT_EQ(TRQ_PauseCapture(), TRQ_OK);
            break;
        case 'u':
            ASSERT_EQ(TRQ_ResumeCapture(), TRQ_OK);
            break;
        case 's':
            ASSERT_EQ(TRQ_StillShotOn(), TRQ_OK);
            break;
        }
    }
    int32_t v = -1, s = -1;
    ASSERT_EQ(TRQ_StopCapture(&v, &s), TRQ_OK);
    EXPECT_EQ(v, c.videoCount);
    EXPECT_EQ(s, c.stillCount);
    EXPECT_EQ(files(), c.files);
    for (const std::string& name : c.files)
        EXPECT_EQ(probe(folder() / name)["codec_name"], "mpeg4") << name;
    EXPECT_TRUE(m_reports.errorsSoFar().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopCounts,
    testing::Values(StopCase{"noFrameStillsOnly", 0, "r", 1, 0, {}},
                    StopCase{"oneFile", 10, "r", 2, 0, {"47110000.avi"}},
                    StopCase{"threeStillsOnly", 0, "srsrs", 1, 3, {"47110000s.avi", "47110001s.avi", "47110002s.avi"}},
                    StopCase{"threeStillsAskedJustBeforeTheStop",
                             5,
                             "rsss",
                             2,
                             3,
                             {"47110000.avi", "47110000s.avi", "47110001s.avi", "47110002s.avi"}},
                    StopCase{"pauseAndResume", 10, "rprur", 3, 0, {"47110000.avi", "47110001.avi"}},
                    StopCase{"stopWhilePaused", 10, "rpr", 2, 0, {"47110000.avi"}}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(Capture, CallsOutOfOrderAreRefusedAndTheRecordingGoesOn) {
    CaptureParams p = params();
    ASSERT_EQ(TRQ_StartCapture(&p), TRQ_OK);
    // Calls in the wrong state return their own codes while the recording keeps running.
    EXPECT_EQ(TRQ_StartCapture(&p), TRQ_ERR_RECORDING);
    EXPECT_EQ(TRQ_ResumeCapture(), TRQ_ERR_NOT_PAUSED);
    EXPECT_EQ(TRQ_PauseCapture(), TRQ_OK);
    EXPECT_EQ(TRQ_PauseCapture(), TRQ_ERR_PAUSED);
    EXPECT_EQ(TRQ_ResumeCapture(), TRQ_OK);
    std::this_thread::sleep_for(300ms);
    // Null outputs during a recording give TRQ_ERR_ARGUMENT and stop nothing, as the next stop's
    // TRQ_OK shows.
    EXPECT_EQ(TRQ_StopCapture(nullptr, nullptr), TRQ_ERR_ARGUMENT);
    int32_t v = 0, s = 0;
    ASSERT_EQ(TRQ_StopCapture(&v, &s), TRQ_OK);
    EXPECT_GE(v, 2);
    EXPECT_EQ(TRQ_StopCapture(&v, &s), TRQ_ERR_NOT_RECORDING);
}

TEST_F(Capture, AbortDeletesEverythingTheRecordingWrote) {
    CaptureParams p = params();
    ASSERT_EQ(TRQ_StartCapture(&p), TRQ_OK);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(TRQ_StillShotOn(), TRQ_OK);
    ASSERT_EQ(TRQ_PauseCapture(), TRQ_OK);
    ASSERT_EQ(TRQ_ResumeCapture(), TRQ_OK);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(TRQ_AbortCapture(), TRQ_OK);
    // Abort removes every file, both the completed videos and the still.
    EXPECT_EQ(files(), std::set<std::string>{});
    // And the next recording starts cleanly.
    ASSERT_EQ(TRQ_StartCapture(&p), TRQ_OK);
    EXPECT_EQ(TRQ_AbortCapture(), TRQ_OK);
}

// A still rectangle, the start code it must get, and the still's width and height as ffprobe
// prints them.
struct RegionCase {
    const char* name;
    int32_t rect[4];
    int32_t start;
    const char* width;
    const char* height;
    friend void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }
};

class Regions : public Capture, public testing::WithParamInterface<RegionCase> {};

TEST_P(Regions, AreClippedToTheScreenAndRefusedWhenNothingIsLeft) {
    const RegionCase& c = GetParam();
    CaptureParams p = params();
    // Stills only, so only the rectangle decides the outcome.
    p.iFramePerSecond = 0;
    p.StillFullSize = 0;
    std::memcpy(p.StillCoordinates, c.rect, sizeof c.rect);
    ASSERT_EQ(TRQ_StartCapture(&p), c.start) << TRQ_EVI_GetErrorReason(c.start);
    if (c.start != TRQ_OK) {
        EXPECT_EQ(filesBelow(m_dir.path()), std::set<std::string>{});
        return;
    }
    ASSERT_EQ(TRQ_StillShotOn(), TRQ_OK);
    int32_t v = 0, s = 0;
    ASSERT_EQ(TRQ_StopCapture(&v, &s), TRQ_OK);
    ASSERT_EQ(s, 1);
    auto info = probe(folder() / "47110000s.avi");
    EXPECT_EQ(info["width"], c.width);
    EXPECT_EQ(info["height"], c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Regions,
    testing::Values(RegionCase{"inside", {10, 20, 110, 100}, TRQ_OK, "100", "80"},
                    RegionCase{"oddSidesCutToEven", {10, 20, 111, 101}, TRQ_OK, "100", "80"},
                    RegionCase{"overTheRightAndBottom", {600, 400, 900, 700}, TRQ_OK, "40", "80"},
                    RegionCase{"overTheLeftAndTop", {-100, -50, 100, 50}, TRQ_OK, "100", "50"},
                    RegionCase{"everything", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, TRQ_OK, "640", "480"},
                    RegionCase{"rightOfTheScreen", {700, 10, 800, 100}, TRQ_ERR_REGION, "", ""},
                    RegionCase{"aboveTheScreen", {10, -300, 100, -1}, TRQ_ERR_REGION, "", ""},
                    RegionCase{"onePixelWide", {10, 10, 11, 100}, TRQ_ERR_REGION, "", ""}),
    [](const testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

// The X server going away mid-recording (a crash, the session ending) is
// reported once, and the file recorded so far is completed and counted.
TEST_F(Capture, LosingTheXServerEndsTheVideoAndKeepsWhatWasRecorded) {
    // A private server, so killing it leaves the suite's server running for the other tests.
    XServer own(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(own.running());
    m_env.set("DISPLAY", own.display());
    CaptureParams p = params();
    ASSERT_EQ(TRQ_StartCapture(&p), TRQ_OK);
    std::this_thread::sleep_for(1s);
    own.kill();
    // Waits up to 100 × 50 ms = 5 s for the first error report.
    for (int i = 0; i < 100 && m_reports.errorsSoFar().empty(); ++i)
        std::this_thread::sleep_for(50ms);
    auto errors = m_reports.errorsSoFar();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, TRQ_ERR_GRAB) << errors[0].reason;
    EXPECT_EQ(errors[0].level, TRQ_LEVEL_FATAL);
    // After a fatal error, calls answer TRQ_ERR_ENDED, yet TRQ_StopCapture still succeeds and
    // counts the file.
    EXPECT_EQ(TRQ_StillShotOn(), TRQ_ERR_ENDED);
    int32_t v = 0, s = 0;
    ASSERT_EQ(TRQ_StopCapture(&v, &s), TRQ_OK);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(s, 0);
    ASSERT_EQ(files(), std::set<std::string>{"47110000.avi"});
    auto info = probe(folder() / "47110000.avi");
    EXPECT_EQ(info["codec_name"], "mpeg4");
    // About 1 s at 10 frames a second must leave at least 3 frames.
    EXPECT_GE(std::atoi(info["nb_read_frames"].c_str()), 3);
}

// A full disk mid-recording, made with a file-size limit in a child process
// (the limit would hit the test program's own files too): the error is
// reported, the file cut short is removed, and the file completed before
// stays counted.
TEST_F(Capture, AFullDiskEndsTheVideoAndKeepsTheFilesCompletedBefore) {
    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child alone gets the file-size limit, and it reports back through the pipe.
    if (child == 0) {
        ::close(results[0]);
        // Error code and level, the still call, both counts; then, to tell a
        // failure apart, pause and resume results and the bytes written.
        int32_t out[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        // Beyond 16 KiB a write fails. With SIGXFSZ ignored, the write returns an error instead of
        // the signal ending the child.
        rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        CaptureParams p = params();
        p.Width = kScreenWidth;
        p.Height = kScreenHeight;
        // Reports::current, set by SetUp before the fork, points at the child's copy of m_reports.
        if (TRQ_StartCapture(&p) == TRQ_OK) {
            std::this_thread::sleep_for(300ms);
            out[5] = TRQ_PauseCapture();
            // The next file starts with a picture of noise, far above the limit.
            ColourWindow noise(s_server->display(), 0, 0, kScreenWidth, kScreenHeight, 0);
            noise.fillWithNoise(kScreenWidth, kScreenHeight);
            out[6] = TRQ_ResumeCapture();
            // Waits up to 600 × 50 ms = 30 s for the error report.
            for (int i = 0; i < 600 && m_reports.errorsSoFar().empty(); ++i)
                std::this_thread::sleep_for(50ms);
            auto errors = m_reports.errorsSoFar();
            if (errors.size() == 1) {
                out[0] = errors[0].code;
                out[1] = errors[0].level;
            }
            out[2] = TRQ_StillShotOn();
            // Clamped so the byte total fits the int32_t array sent through the pipe.
            out[7] = static_cast<int32_t>(std::min<int64_t>(m_reports.bytes, INT32_MAX));
            TRQ_StopCapture(&out[3], &out[4]);
        }
        (void)!::write(results[1], out, sizeof out);
        ::_exit(0);
    }
    ::close(results[1]);
    int32_t got[8] = {};
    // One read of all 32 bytes; the child writes them with a single write.
    ssize_t n = ::read(results[0], got, sizeof got);
    ::close(results[0]);
    ::waitpid(child, nullptr, 0);
    // A short read means the child ended before writing its results.
    ASSERT_EQ(n, ssize_t(sizeof got));
    EXPECT_EQ(got[0], TRQ_ERR_FILE) << "pause " << got[5] << ", resume " << got[6] << ", bytes " << got[7];
    EXPECT_EQ(got[1], TRQ_LEVEL_FATAL);
    EXPECT_EQ(got[2], TRQ_ERR_ENDED);
    EXPECT_EQ(got[3], 2) << "the first file stays counted";
    EXPECT_EQ(got[4], 0);
    // The second file, cut short, is removed, and only the first remains.
    ASSERT_EQ(files(), std::set<std::string>{"47110000.avi"});
    EXPECT_EQ(probe(folder() / "47110000.avi")["codec_name"], "mpeg4");
}

} // namespace
