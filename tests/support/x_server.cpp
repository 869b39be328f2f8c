#include "support/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brimlo::test {

XServer::XServer(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::string fd = std::to_string(fds[1]);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(fds[0]);
        // Dies with the test program even when that crashes, and keeps none
        // of its output pipes open, or ctest would wait for it for ever.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // -br: a black root, so a coloured window stands out. -noreset: no
        // server reset between two recordings, which would refuse the second.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-br",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (m_pid < 0) {
        ::close(fds[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 20000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (!number.empty())
        m_display = ":" + number;
}

XServer::~XServer() {
    kill();
}

void XServer::kill() {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

ColourWindow::ColourWindow(const std::string& display, int x, int y, int width, int height, unsigned long rgb) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr)
        return;
    int screen = DefaultScreen(d);
    // On Xvfb's 24-bit TrueColor visual a pixel value is its RGB colour.
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, width, height, 0, 0, rgb);
    XMapRaised(d, w);
    XSync(d, False);
    m_display = d;
    m_window = w;
}

void ColourWindow::fillWithNoise(int width, int height) {
    auto* d = static_cast<Display*>(m_display);
    int screen = DefaultScreen(d);
    auto* pixels = static_cast<char*>(std::malloc(std::size_t(width) * height * 4));
    for (std::size_t i = 0; i < std::size_t(width) * height * 4; ++i)
        pixels[i] = char(std::rand());
    XImage* image =
        XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0, pixels, width, height, 32, 0);
    XPutImage(d, m_window, DefaultGC(d, screen), image, 0, 0, 0, 0, width, height);
    XDestroyImage(image); // frees pixels too
    XSync(d, False);
}

ColourWindow::~ColourWindow() {
    if (m_display != nullptr)
        XCloseDisplay(static_cast<Display*>(m_display));
}

} // namespace brimlo::test
