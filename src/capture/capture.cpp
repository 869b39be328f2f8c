// The one recording of the process, its thread, and the C calls around it.

#include "ffmpeg_parts.h"
#include "geometry.h"

#include "base/evidence_folder.h"

#include <trqcapture/trqcapture.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace brimlo::capture {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kVideoQuality = 4;
constexpr int kStillQuality = 2;
// Still shots waiting to be written; the program asks for one every few
// seconds, so more than this means the disk or the X server is stuck.
constexpr int kMaxPendingStills = 8;
constexpr auto kProgressInterval = std::chrono::milliseconds(500);
// The program seals each file under a path of at most 255 bytes.
constexpr std::size_t kMaxPathLength = 255;

thread_local bool tOnCaptureThread = false;

bool isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type != nullptr && std::strcmp(type, "wayland") == 0)
        return true;
    // Without a session type, a Wayland socket means X11 is only Xwayland,
    // which shows other programs' windows as black.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != '\0' && (type == nullptr || std::strcmp(type, "x11") != 0);
}

class Session {
public:
    explicit Session(const CaptureParams& params) : m_params(params) {}
    ~Session() {
        if (m_thread.joinable())
            m_thread.join();
        av_packet_free(&m_grabbed);
    }

    int open();
    int start();
    int requestStill();
    int pause();
    int resume();
    void stop(int32_t* videoCount, int32_t* stillCount);
    void abort();

private:
    void run();
    void recordFrame(Clock::time_point now);
    void takeStill();
    void finishVideo();
    void endVideo(int code, const std::string& reason);
    void notifyError(int code, int level, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void reportProgress(bool force);
    std::string folderPath(const std::string& name) const { return m_folder + "/" + name; }

    CaptureParams m_params;
    std::string m_display;
    std::string m_folder;
    std::unique_ptr<ScreenGrabber> m_screen; // whole screen: video, and full-size still shots
    std::unique_ptr<ScreenGrabber> m_region; // the still-shot rectangle, when there is one
    Rect m_stillRect;
    Size m_videoSize;

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex.
    bool m_paused = false;
    bool m_stop = false;
    bool m_abort = false;
    bool m_ended = false; // the video recording ended after an error
    int m_pendingStills = 0;

    // The capture thread's own; read by the callers only after joining it.
    Converter m_videoConverter;
    AviWriter m_video;
    AVPacket* m_grabbed = nullptr;
    Clock::time_point m_fileStart;
    int64_t m_lastPts = -1;
    int m_videoNumber = 0;              // complete video files
    std::atomic<int> m_stillNumber = 0; // still files written; read by callers for the limit
    std::vector<std::string> m_written;
    int64_t m_unreported = 0;
    Clock::time_point m_lastReport;
};

int Session::open() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return TRQ_ERR_NO_DISPLAY;
    m_display = display;
    std::string error;
    m_screen = std::make_unique<ScreenGrabber>();
    int r = m_screen->open(m_display.c_str(), nullptr, error);
    if (r != TRQ_OK)
        return r;
    Size screen = m_screen->size();
    if (m_params.StillFullSize == 0) {
        m_stillRect = clipStillRect(m_params.StillCoordinates, screen);
        if (m_stillRect.width == 0)
            return TRQ_ERR_REGION;
        m_region = std::make_unique<ScreenGrabber>();
        r = m_region->open(m_display.c_str(), &m_stillRect, error);
        if (r != TRQ_OK)
            return r;
        if (m_params.iFramePerSecond == 0)
            m_screen.reset();
    } else {
        m_stillRect = {0, 0, screen.width & ~1, screen.height & ~1};
    }
    if (m_params.iFramePerSecond > 0) {
        m_videoSize = fitVideoSize(screen, m_params.Width, m_params.Height);
        r = m_videoConverter.setup(screen, m_screen->format(), m_videoSize, error);
        if (r != TRQ_OK)
            return r;
    }
    m_grabbed = av_packet_alloc();
    if (m_grabbed == nullptr)
        return TRQ_ERR_RESOURCES;

    // Only now, with the screen in reach, is anything put on the disk.
    base::EvidenceFolder folder = base::ensureEvidenceFolder();
    if (!folder)
        return TRQ_ERR_FOLDER;
    m_folder = folder.path.string();
    if (folderPath(stillFileName(m_params.FilePrefix, 0)).size() > kMaxPathLength)
        return TRQ_ERR_FOLDER;
    return TRQ_OK;
}

int Session::start() {
    m_lastReport = Clock::now();
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return TRQ_ERR_RESOURCES;
    }
    return TRQ_OK;
}

int Session::requestStill() {
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return TRQ_ERR_ENDED;
    if (m_pendingStills >= kMaxPendingStills)
        return TRQ_ERR_BUSY;
    if (m_stillNumber + m_pendingStills > kMaxFileNumber)
        return TRQ_ERR_FILE_NUMBERS;
    ++m_pendingStills;
    m_wake.notify_one();
    return TRQ_OK;
}

int Session::pause() {
    std::lock_guard lock(m_mutex);
    if (m_paused)
        return TRQ_ERR_PAUSED;
    m_paused = true;
    m_wake.notify_one();
    return TRQ_OK;
}

int Session::resume() {
    std::lock_guard lock(m_mutex);
    if (!m_paused)
        return TRQ_ERR_NOT_PAUSED;
    m_paused = false;
    m_wake.notify_one();
    return TRQ_OK;
}

void Session::stop(int32_t* videoCount, int32_t* stillCount) {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_wake.notify_one();
    }
    m_thread.join();
    // One more than the complete files, as the program seals 0 to count - 2.
    *videoCount = m_videoNumber + 1;
    *stillCount = m_stillNumber;
}

void Session::abort() {
    {
        std::lock_guard lock(m_mutex);
        m_abort = true;
        m_wake.notify_one();
    }
    m_thread.join();
    for (const std::string& path : m_written)
        ::unlink(path.c_str());
}

void Session::run() {
    tOnCaptureThread = true;
    // A write to an X server that has gone must fail with an error here,
    // not end the whole program with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const bool video = m_params.iFramePerSecond > 0;
    const auto period = video ? Clock::duration(std::chrono::seconds(1)) / m_params.iFramePerSecond : Clock::duration();
    Clock::time_point nextFrame = Clock::now();
    for (;;) {
        bool stopping, aborting, paused, ended;
        int stills;
        {
            std::unique_lock lock(m_mutex);
            // Only a running video waits for its next frame. A paused one
            // waits for the resume itself: should it wait for the frame
            // instead, a resume before that frame was due would find
            // nothing due and leave it waiting with no deadline for good.
            const bool running = video && !m_paused && !m_ended;
            auto due = [&] {
                return m_stop || m_abort || m_pendingStills > 0 || (m_paused && m_video.isOpen()) ||
                       (video && !m_paused && !m_ended && (!running || Clock::now() >= nextFrame));
            };
            if (running)
                m_wake.wait_until(lock, nextFrame, due);
            else
                m_wake.wait(lock, due);
            stopping = m_stop;
            aborting = m_abort;
            paused = m_paused;
            ended = m_ended;
            stills = m_pendingStills;
        }
        if (aborting)
            break;
        // Still shots asked for before a stop are still written and counted.
        if (stills > 0) {
            takeStill();
            std::lock_guard lock(m_mutex);
            --m_pendingStills;
            continue;
        }
        if (stopping)
            break;
        if (paused || ended) {
            finishVideo();
            continue;
        }
        Clock::time_point now = Clock::now();
        if (video && now >= nextFrame) {
            recordFrame(now);
            nextFrame += period;
            // Behind by more than a frame (a slow disk, a busy machine):
            // skip the missed frames rather than grab them in a burst.
            if (nextFrame < now)
                nextFrame = now + period;
        }
        reportProgress(false);
    }
    if (m_abort) {
        m_video.discard();
    } else {
        finishVideo();
    }
    reportProgress(true);
}

void Session::recordFrame(Clock::time_point now) {
    std::string error;
    int r = m_screen->grab(m_grabbed, error);
    if (r == TRQ_OK)
        r = m_videoConverter.convert(*m_grabbed, m_screen->size().width, error);
    if (r != TRQ_OK) {
        endVideo(r, error);
        return;
    }
    if (!m_video.isOpen()) {
        // Files start with their first frame, so a pause and resume without
        // a frame between them leaves no empty file behind.
        if (m_videoNumber >= kMaxFileNumber) {
            endVideo(TRQ_ERR_FILE_NUMBERS, "the video file numbers are used up");
            return;
        }
        std::string path = folderPath(videoFileName(m_params.FilePrefix, m_videoNumber));
        m_written.push_back(path);
        r = m_video.open(path, m_videoSize, m_params.iFramePerSecond, kVideoQuality, error);
        if (r != TRQ_OK) {
            endVideo(r, error);
            return;
        }
        m_fileStart = now;
        m_lastPts = -1;
    }
    // Timestamps follow the clock, so a file plays as long as it recorded
    // even when frames had to be skipped.
    double elapsed = std::chrono::duration<double>(now - m_fileStart).count();
    int64_t pts = int64_t(elapsed * m_params.iFramePerSecond + 0.5);
    if (pts <= m_lastPts)
        pts = m_lastPts + 1;
    r = m_video.write(m_videoConverter.frame(), pts, error);
    if (r != TRQ_OK) {
        endVideo(r, error);
        return;
    }
    m_lastPts = pts;
    m_unreported += m_video.takeBytes();
}

void Session::finishVideo() {
    if (!m_video.isOpen())
        return;
    std::string error;
    int r = m_video.finish(error);
    if (r == TRQ_OK) {
        m_unreported += m_video.takeBytes();
        ++m_videoNumber;
    } else {
        endVideo(r, error);
    }
    reportProgress(true);
}

void Session::endVideo(int code, const std::string& reason) {
    // A file that cannot be completed is dropped: the program would seal a
    // broken file otherwise. What was completed before stays counted.
    if (m_video.isOpen()) {
        std::string ignored;
        if (m_video.finish(ignored) == TRQ_OK) {
            m_unreported += m_video.takeBytes();
            ++m_videoNumber;
        }
    }
    bool first;
    {
        std::lock_guard lock(m_mutex);
        first = !m_ended;
        m_ended = true;
    }
    if (first)
        notifyError(code, TRQ_LEVEL_FATAL, "video recording ended: %s", reason.c_str());
}

void Session::takeStill() {
    std::string error;
    ScreenGrabber& grabber = m_region ? *m_region : *m_screen;
    Size size{m_stillRect.width, m_stillRect.height};
    Converter converter;
    AviWriter writer;
    std::string path = folderPath(stillFileName(m_params.FilePrefix, m_stillNumber));
    int r = grabber.grab(m_grabbed, error);
    if (r == TRQ_OK)
        r = converter.setup(size, grabber.format(), size, error);
    if (r == TRQ_OK)
        r = converter.convert(*m_grabbed, grabber.size().width, error);
    if (r == TRQ_OK) {
        m_written.push_back(path);
        r = writer.open(path, size, 1, kStillQuality, error);
    }
    if (r == TRQ_OK)
        r = writer.write(converter.frame(), 0, error);
    if (r == TRQ_OK)
        r = writer.finish(error);
    if (r != TRQ_OK) {
        // The number is used again by the next still shot, so the files
        // stay numbered without a hole.
        writer.discard();
        notifyError(r, TRQ_LEVEL_WARNING, "still shot %d failed: %s", m_stillNumber.load(), error.c_str());
        return;
    }
    m_unreported += writer.takeBytes();
    ++m_stillNumber;
    reportProgress(true);
}

void Session::notifyError(int code, int level, const char* format, ...) {
    if (m_params.CB_NotifyError == nullptr)
        return;
    CaptureErrorReport report{};
    report.code = code;
    report.level = level;
    va_list args;
    va_start(args, format);
    std::vsnprintf(report.reason, sizeof report.reason, format, args);
    va_end(args);
    m_params.CB_NotifyError(&report);
}

void Session::reportProgress(bool force) {
    Clock::time_point now = Clock::now();
    if (m_unreported <= 0 || (!force && now - m_lastReport < kProgressInterval))
        return;
    m_lastReport = now;
    while (m_unreported > 0) {
        CaptureProgressReport report{};
        report.bytes = int32_t(std::min<int64_t>(m_unreported, INT32_MAX));
        m_unreported -= report.bytes;
        if (m_params.OnCaptureProgress != nullptr)
            m_params.OnCaptureProgress(&report);
    }
}

// One recording per process; the mutex keeps calls from several threads in
// order. Calls from the capture thread itself (a callback calling back) are
// refused before taking it, as a stop from there would wait for itself.
std::mutex gCallMutex;
std::unique_ptr<Session> gSession;

void registerDevicesOnce() {
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
}

template <typename F> int32_t guarded(F&& body) {
    if (tOnCaptureThread)
        return TRQ_ERR_FROM_CALLBACK;
    try {
        std::lock_guard lock(gCallMutex);
        return body();
    } catch (const std::bad_alloc&) {
        return TRQ_ERR_RESOURCES;
    } catch (const std::system_error&) {
        return TRQ_ERR_RESOURCES;
    }
}

} // namespace
} // namespace brimlo::capture

using namespace brimlo::capture;

extern "C" TRQ_API int32_t TRQ_StartCapture(const CaptureParams* params) {
    return guarded([&]() -> int32_t {
        if (gSession)
            return TRQ_ERR_RECORDING;
        if (params == nullptr)
            return TRQ_ERR_ARGUMENT;
        if (int r = checkParams(*params); r != TRQ_OK)
            return r;
        if (isWaylandSession())
            return TRQ_ERR_WAYLAND;
        registerDevicesOnce();
        auto session = std::make_unique<Session>(*params);
        if (int r = session->open(); r != TRQ_OK)
            return r;
        if (int r = session->start(); r != TRQ_OK)
            return r;
        gSession = std::move(session);
        return TRQ_OK;
    });
}

extern "C" TRQ_API int32_t TRQ_StillShotOn(void) {
    return guarded([]() -> int32_t { return gSession ? gSession->requestStill() : TRQ_ERR_NOT_RECORDING; });
}

extern "C" TRQ_API int32_t TRQ_PauseCapture(void) {
    return guarded([]() -> int32_t { return gSession ? gSession->pause() : TRQ_ERR_NOT_RECORDING; });
}

extern "C" TRQ_API int32_t TRQ_ResumeCapture(void) {
    return guarded([]() -> int32_t { return gSession ? gSession->resume() : TRQ_ERR_NOT_RECORDING; });
}

extern "C" TRQ_API int32_t TRQ_AbortCapture(void) {
    return guarded([]() -> int32_t {
        if (!gSession)
            return TRQ_ERR_NOT_RECORDING;
        gSession->abort();
        gSession.reset();
        return TRQ_OK;
    });
}

extern "C" TRQ_API int32_t TRQ_StopCapture(int32_t* videoCount, int32_t* stillCount) {
    return guarded([&]() -> int32_t {
        if (!gSession)
            return TRQ_ERR_NOT_RECORDING;
        // Checked before stopping, so a caller that forgot the counts can
        // still stop properly.
        if (videoCount == nullptr || stillCount == nullptr)
            return TRQ_ERR_ARGUMENT;
        gSession->stop(videoCount, stillCount);
        gSession.reset();
        return TRQ_OK;
    });
}
