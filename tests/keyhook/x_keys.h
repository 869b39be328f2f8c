#pragma once

#include <string>
#include <vector>

namespace brimlo::test {

// A second X client on the test's server: types keys through XTest and grabs
// keys as another program would. Xlib stays inside the .cpp: its macros clash
// with GoogleTest.
class XKeys {
public:
    explicit XKeys(const std::string& display);
    ~XKeys();
    XKeys(const XKeys&) = delete;
    XKeys& operator=(const XKeys&) = delete;
    bool connected() const { return m_display != nullptr; }

    // Keys by keysym name ("Alt_L", "F9", "Num_Lock"). Each call waits until
    // the server has taken the fake events in.
    void press(const std::string& key);
    void release(const std::string& key);
    // Turns the server's auto-repeat on with the given delay and interval.
    void autoRepeat(unsigned delayMs, unsigned intervalMs);
    // Presses the keys in order and releases them in reverse order.
    void tap(const std::vector<std::string>& keys);

    // Grabs key on the root window with keyhook's modifier flags (plus Caps
    // Lock when asked); false when the server refuses because another client
    // holds that combination. The grab lasts as long as this object.
    bool grab(const std::string& key, unsigned flags, bool capsLock = false);

    // Whether the modifier that a lock key ("Num_Lock", "Caps_Lock") sets is
    // locked on now.
    bool locked(const std::string& lockKey);

private:
    void fake(const std::string& key, bool down);
    void* m_display = nullptr;
};

} // namespace brimlo::test
