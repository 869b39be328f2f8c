#pragma once

namespace brimlo::recording {

// The recording's progress bar. Called on the main thread.
class ProgressPort {
public:
    virtual ~ProgressPort() = default;
    virtual void setRange(int low, int high) { (void)low, (void)high; }
    virtual void setPosition(int position) { (void)position; }
};

} // namespace brimlo::recording
