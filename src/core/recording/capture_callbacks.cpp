#include "recording/capture_callbacks.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace brimlo::recording {

namespace {

struct Slot {
    std::mutex mutex;
    CaptureCallbackReceiver* receiver = nullptr;
    base::PostPort* post = nullptr;
    std::shared_ptr<bool> alive;
    std::uint64_t generation = 0;
};

Slot& slot() {
    static Slot s;
    return s;
}

// Posts `deliver` for the current receiver, if any. The slot's lock is held
// only while posting, which never waits for the main thread.
template <typename Deliver> void postToReceiver(Deliver deliver) {
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.receiver)
        return;
    CaptureCallbackReceiver* receiver = s.receiver;
    std::weak_ptr<bool> alive = s.alive;
    const std::uint64_t generation = s.generation;
    s.post->post([receiver, alive, generation, deliver]() {
        if (alive.lock())
            deliver(*receiver, generation);
    });
}

} // namespace

int OnCaptureProgress(const CaptureProgressReport* report) {
    if (!report)
        return 0;
    const std::int64_t bytes = report->bytes;
    postToReceiver([bytes](CaptureCallbackReceiver& r, std::uint64_t g) { r.captureProgress(g, bytes); });
    return 0;
}

int CB_NotifyError(const CaptureErrorReport* report) {
    if (!report)
        return 0;
    const int code = report->code;
    const int level = report->level;
    // The component promises a terminated reason; a report that breaks the
    // promise is cut at the field's end rather than read past it.
    std::string reason(report->reason, strnlen(report->reason, sizeof report->reason));
    postToReceiver(
        [code, level, reason](CaptureCallbackReceiver& r, std::uint64_t g) { r.captureError(g, code, level, reason); });
    return 0;
}

CaptureCallbackSlot::CaptureCallbackSlot(CaptureCallbackReceiver& receiver, base::PostPort& post) {
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    s.receiver = &receiver;
    s.post = &post;
    s.alive = std::make_shared<bool>(true);
}

CaptureCallbackSlot::~CaptureCallbackSlot() {
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    s.receiver = nullptr;
    s.post = nullptr;
    s.alive.reset();
}

std::uint64_t CaptureCallbackSlot::nextGeneration() {
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    return ++s.generation;
}

} // namespace brimlo::recording
