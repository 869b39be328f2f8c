#pragma once

#include <functional>

namespace brimlo::base {

// Runs work later on the main thread, after the current event has been
// handled: the window's event queue in the program, a queue the test runs by
// hand in tests. Safe to call from any thread.
class PostPort {
public:
    virtual ~PostPort() = default;
    virtual void post(std::function<void()> work) = 0;
};

} // namespace brimlo::base
