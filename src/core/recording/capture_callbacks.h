#pragma once

#include "base/post_port.h"

#include <trqcapture/trqcapture.h>

#include <cstdint>
#include <functional>
#include <string>

namespace brimlo::recording {

// The capture component's callbacks. They carry no context and run on the
// component's own thread, so they find their receiver through one
// process-wide slot, post what they were told to the main thread and return
// at once: a callback that waited for the main thread would deadlock against
// a stop that joins the component's thread.
int OnCaptureProgress(const CaptureProgressReport* report);
int CB_NotifyError(const CaptureErrorReport* report);

// What the callbacks deliver, on the main thread.
class CaptureCallbackReceiver {
public:
    virtual ~CaptureCallbackReceiver() = default;
    // `generation` is the one the slot had when the component called.
    virtual void captureProgress(std::uint64_t generation, std::int64_t bytes) = 0;
    virtual void captureError(std::uint64_t generation, int code, int level, const std::string& reason) = 0;
};

// Holds the slot while it lives; only one receiver at a time. Work already
// posted when the receiver goes is dropped, not delivered to a dead object.
class CaptureCallbackSlot {
public:
    CaptureCallbackSlot(CaptureCallbackReceiver& receiver, base::PostPort& post);
    ~CaptureCallbackSlot();
    CaptureCallbackSlot(const CaptureCallbackSlot&) = delete;
    CaptureCallbackSlot& operator=(const CaptureCallbackSlot&) = delete;

    // A new recording begins: reports still on their way from the last one
    // carry the old number.
    std::uint64_t nextGeneration();
};

} // namespace brimlo::recording
