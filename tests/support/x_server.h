#pragma once

#include <string>
#include <sys/types.h>

namespace brimlo::test {

// A private Xvfb on a display it picks itself, stopped with the object.
class XServer {
public:
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return m_pid > 0 && !m_display.empty(); }
    const std::string& display() const { return m_display; }
    // Kills the server at once, as a crash or a logout would.
    void kill();

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// A plain window of one colour (0xRRGGBB) at a known place, shown until the
// object goes. Xlib stays inside the .cpp: its macros clash with GoogleTest.
class ColourWindow {
public:
    ColourWindow(const std::string& display, int x, int y, int width, int height, unsigned long rgb);
    ~ColourWindow();
    ColourWindow(const ColourWindow&) = delete;
    ColourWindow& operator=(const ColourWindow&) = delete;
    bool shown() const { return m_display != nullptr; }
    // Paints the window with random pixels, which no encoder can squeeze.
    void fillWithNoise(int width, int height);

private:
    void* m_display = nullptr;
    unsigned long m_window = 0;
};

} // namespace brimlo::test
