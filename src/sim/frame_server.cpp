/*
 * Runs a TCP listener whose acceptor thread takes each connection, sets its timeouts, and hands it
 * to the handler on a detached thread of its own. The mutex guards the set of open sockets and the
 * count of running handler threads. stop() ends the acceptor first, then shuts down every open
 * socket and waits on the condition variable until the count falls to zero. Only then can the
 * server be destroyed, because each handler thread still uses it.
 */
#include "frame_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brimlo::sim {

// Pre-increment on a shared atomic, so the first connection is 1 and two listeners never hand out
// the same id.
std::uint64_t nextConnectionId() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

std::unique_ptr<FrameServer> FrameServer::start(const std::string& address, int port, Handler handler,
                                                std::string* error) {
    // Builds the message from errno at the moment of the call, so every failure path must leave
    // errno describing the real cause.
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + " (" + address + ":" + std::to_string(port) + "): " + std::strerror(errno);
        return nullptr;
    };
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        // inet_pton returns 0 without setting errno for a malformed address, so EINVAL is set here
        // to give the message a meaningful reason.
        errno = EINVAL;
        return fail("bad IPv4 address");
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail("socket");
    // SO_REUSEADDR lets a restarted simulator bind the same port while old connections from the
    // last run are still in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 512) != 0) {
        // close() may overwrite errno, so the bind or listen error is saved and restored for
        // fail().
        int saved = errno;
        ::close(fd);
        errno = saved;
        return fail("cannot listen");
    }
    // Reads back the bound address so a requested port 0 reports the port the kernel actually
    // chose.
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    std::unique_ptr<FrameServer> s(new FrameServer());
    s->m_listen = fd;
    s->m_port = ntohs(sa.sin_port);
    s->m_handler = std::move(handler);
    // The thread keeps a raw pointer to the server. The unique_ptr's owner must let the destructor
    // run stop(), which joins this thread before the object goes away.
    s->m_acceptor = std::thread([raw = s.get()] { raw->acceptLoop(); });
    return s;
}

FrameServer::~FrameServer() {
    stop();
}

void FrameServer::acceptLoop() {
    while (!m_stopping) {
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // A signal or a client that gave up before accept are not failures of the listener and
            // are retried at once.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // After stop() shuts down the listening socket, accept fails, and this is how the loop
            // ends.
            if (m_stopping)
                break;
            // Out of descriptors or similar: wait a little instead of spinning.
            ::usleep(50000);
            continue;
        }
        // kReceiveTimeoutMs of 30000 gives {30, 0}: 30 seconds and 0 microseconds, for both reads
        // and writes.
        timeval tv{kReceiveTimeoutMs / 1000, (kReceiveTimeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard lock(m_mutex);
            // Checked under the mutex so a connection accepted during stop() is closed here and
            // never joins m_open after stop() has scanned it.
            if (m_stopping) {
                ::close(fd);
                break;
            }
            m_open.insert(fd);
            ++m_running;
        }
        std::uint64_t id = nextConnectionId();
        try {
            // The thread is detached; serve() alone removes the socket from m_open and decrements
            // m_running.
            std::thread([this, fd, id] { serve(fd, id); }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: refuse this client rather than fall over.
            std::lock_guard lock(m_mutex);
            m_open.erase(fd);
            --m_running;
            ::close(fd);
            m_idle.notify_all();
        }
    }
}

// Removing the socket from m_open, closing it and decrementing the count all happen under one
// lock, so the set only ever holds descriptors that are still open when stop() shuts them down.
void FrameServer::serve(int fd, std::uint64_t connection) {
    m_handler(fd, connection);
    std::lock_guard lock(m_mutex);
    m_open.erase(fd);
    ::close(fd);
    --m_running;
    m_idle.notify_all();
}

void FrameServer::stop() {
    // m_listen is -1 after a first stop(), which makes the call from the destructor a no-op.
    if (m_listen < 0)
        return;
    m_stopping = true;
    ::shutdown(m_listen, SHUT_RDWR);
    if (m_acceptor.joinable())
        m_acceptor.join();
    ::close(m_listen);
    m_listen = -1;
    std::unique_lock lock(m_mutex);
    // Shutting down each open socket wakes handlers blocked in recv or send, so they return and
    // their threads can finish.
    for (int fd : m_open)
        ::shutdown(fd, SHUT_RDWR);
    // Waits until every serve() has decremented m_running. The server's members therefore outlive
    // all handler threads that use them.
    m_idle.wait(lock, [this] { return m_running == 0; });
}

} // namespace brimlo::sim
