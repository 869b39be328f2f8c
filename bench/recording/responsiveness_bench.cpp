// How late a call queued to the window's thread runs while the screen is
// recorded, against the same with no recording, in one run on one display.
// The recording goes through the program's own path: the capture
// component's progress callbacks post through the process-wide slot to the
// window's queue, where a progress bar follows them, as in the program.
//   recording_responsiveness_bench <seconds-each> <fps>
// Prints median and 99th percentile of both phases and their ratios. In
// both phases a thread of its own (with its own display connection) keeps
// the screen changing, so the encoder has real pictures to work on.
#include "app/queued_post.h"
#include "recording/capture_callbacks.h"

#include <trqcapture/trqcapture.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class BarReceiver final : public brimlo::recording::CaptureCallbackReceiver {
public:
    explicit BarReceiver(QProgressBar& bar) : m_bar(bar) {}
    void captureProgress(std::uint64_t, std::int64_t bytes) override {
        m_bytes = bytes;
        m_bar.setValue(static_cast<int>((bytes / 1000) % 1000));
    }
    void captureError(std::uint64_t, int code, int, const std::string& reason) override {
        std::fprintf(stderr, "capture error %d: %s\n", code, reason.c_str());
    }
    std::int64_t bytes() const { return m_bytes; }

private:
    QProgressBar& m_bar;
    std::int64_t m_bytes = 0;
};

// Paints a band of noise that moves down the root window, 15 times a second.
class ScreenNoise {
public:
    ScreenNoise() {
        m_thread = std::thread([this]() { run(); });
    }
    ~ScreenNoise() {
        m_stop = true;
        m_thread.join();
    }

private:
    void run() {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        const int screen = DefaultScreen(display);
        const int width = DisplayWidth(display, screen);
        const int band = 256;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * band);
        XImage* image = XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.data()), width, band, 32, 0);
        GC gc = XCreateGC(display, RootWindow(display, screen), 0, nullptr);
        std::minstd_rand random(7);
        int y = 0;
        while (!m_stop) {
            for (auto& p : pixels)
                p = random();
            XPutImage(display, RootWindow(display, screen), gc, image, 0, 0, 0, y, width, band);
            XSync(display, False);
            y = (y + 64) % (DisplayHeight(display, screen) - band);
            std::this_thread::sleep_for(std::chrono::milliseconds(66));
        }
        image->data = nullptr; // the vector owns the pixels
        XDestroyImage(image);
        XFreeGC(display, gc);
        XCloseDisplay(display);
    }

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Figures {
    double median = 0, p99 = 0;
    std::size_t samples = 0;
};

// Queues a stamped call every 2 ms for `seconds` and collects how late each
// one ran.
Figures measure(QObject& context, int seconds) {
    std::vector<double> delays;
    delays.reserve(static_cast<std::size_t>(seconds) * 600);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &context, [&]() {
        const Clock::time_point queued = Clock::now();
        QMetaObject::invokeMethod(
            &context,
            [&delays, queued]() {
                delays.push_back(std::chrono::duration<double, std::micro>(Clock::now() - queued).count());
            },
            Qt::QueuedConnection);
    });
    ticker.start(2);
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < seconds * 1000LL)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ticker.stop();
    QCoreApplication::processEvents();
    Figures f;
    f.samples = delays.size();
    if (delays.empty())
        return f;
    std::sort(delays.begin(), delays.end());
    f.median = delays[delays.size() / 2];
    f.p99 = delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: recording_responsiveness_bench <seconds-each> <fps>\n");
        return 2;
    }
    const int seconds = std::max(1, std::atoi(argv[1]));
    const int fps = std::max(1, std::atoi(argv[2]));
    XInitThreads();
    QApplication app(argc, argv);
    ScreenNoise noise;
    QProgressBar bar;
    bar.setRange(0, 1000);
    bar.resize(305, 17);
    bar.show();
    brimlo::gui::QueuedPost post(&bar);
    BarReceiver receiver(bar);
    brimlo::recording::CaptureCallbackSlot slot(receiver, post);
    slot.nextGeneration();

    const Figures idle = measure(bar, seconds);

    CaptureParams params;
    std::memset(&params, 0, sizeof params);
    // The whole 1280 x 1024 screen, kept at its size.
    params.Width = 1280;
    params.Height = 1024;
    params.iFramePerSecond = fps;
    params.StillFullSize = 1;
    params.OnCaptureProgress = brimlo::recording::OnCaptureProgress;
    params.CB_NotifyError = brimlo::recording::CB_NotifyError;
    std::strcpy(params.FilePrefix, "bench");
    if (const int r = TRQ_StartCapture(&params); r != TRQ_OK) {
        std::fprintf(stderr, "start: %d %s\n", r, TRQ_EVI_GetErrorReason(r));
        return 1;
    }
    const Figures recording = measure(bar, seconds);
    int32_t videos = 0, stills = 0;
    if (const int r = TRQ_StopCapture(&videos, &stills); r != TRQ_OK) {
        std::fprintf(stderr, "stop: %d %s\n", r, TRQ_EVI_GetErrorReason(r));
        return 1;
    }
    std::printf("queued-call delay on the window's thread, %d s each, recording the whole screen at %d fps\n", seconds,
                fps);
    std::printf("  idle:      median %8.1f us, p99 %8.1f us (%zu calls)\n", idle.median, idle.p99, idle.samples);
    std::printf("  recording: median %8.1f us, p99 %8.1f us (%zu calls, %lld bytes recorded)\n", recording.median,
                recording.p99, recording.samples, static_cast<long long>(receiver.bytes()));
    if (idle.median > 0 && idle.p99 > 0)
        std::printf("  recording / idle: median %.2fx, p99 %.2fx (goal <= 2x)\n", recording.median / idle.median,
                    recording.p99 / idle.p99);
    return 0;
}
