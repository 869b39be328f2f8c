/*
 * Thin POSIX socket helpers: open an IPv4 TCP connection with a bounded connect, send a whole
 * buffer, and receive an exact count under both a per-read time-out and an overall deadline. Each
 * failure stores errno in a per-thread slot that lastSocketError and lastErrorWasTimeout read
 * back, so callers check the return code first and ask for the cause after. The time-outs
 * OpenTcpConnection puts on the socket are what bound SendAll and ReceiveExact while they block.
 */
#include "net/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brimlo::net {
namespace {
// Per thread, so a failure on one thread never overwrites the cause another thread is about to
// read.
thread_local int t_lastError = 0;

void setError(int e) {
    t_lastError = e;
}
} // namespace

int lastSocketError() {
    return t_lastError;
}
bool lastErrorWasTimeout() {
    return t_lastError == EAGAIN || t_lastError == EWOULDBLOCK || t_lastError == ETIMEDOUT;
}

void closeSocket(int socket) {
    if (socket >= 0)
        ::close(socket);
}

int OpenTcpConnection(const char* address, int port, const Timeouts& timeouts) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        setError(errno);
        return -1;
    }
    // Zero leaves the kernel defaults, so reads and sends may block without limit. Example: 5000
    // ms gives tv_sec 5 and tv_usec 0; 1250 ms gives 1 and 250000.
    if (timeouts.receiveMs != 0) {
        timeval tv{};
        tv.tv_sec = timeouts.receiveMs / 1000;
        tv.tv_usec = (timeouts.receiveMs % 1000) * 1000;
        if (::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
            ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
            setError(errno);
            ::close(s);
            return -1;
        }
    }
    // Small frames go out at once instead of being held for coalescing; the result is not checked,
    // so a failure here still leaves a usable socket.
    int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    // Only dotted IPv4 text is accepted; a null or unparsable address is reported as EINVAL under
    // the same -3 as a failed connect.
    if (address == nullptr || ::inet_pton(AF_INET, address, &sa.sin_addr) != 1) {
        setError(EINVAL);
        ::close(s);
        return -3;
    }

    // A blocking connect could hold the window for minutes on a silent
    // network; connect without blocking and wait at most the time-out.
    int flags = ::fcntl(s, F_GETFL, 0);
    ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int r = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (r != 0 && errno != EINPROGRESS) {
        setError(errno);
        ::close(s);
        return -3;
    }
    // EINPROGRESS: the handshake runs on, and writability within connectMs marks its end; a value
    // of 0 or less waits without limit. An interrupted poll starts the full wait again.
    if (r != 0) {
        pollfd pfd{s, POLLOUT, 0};
        int waited;
        do {
            waited = ::poll(&pfd, 1, timeouts.connectMs > 0 ? timeouts.connectMs : -1);
        } while (waited < 0 && errno == EINTR);
        if (waited <= 0) {
            setError(waited == 0 ? ETIMEDOUT : errno);
            ::close(s);
            return -3;
        }
        // Writable does not mean connected: the socket's pending error tells whether the handshake
        // succeeded or was refused.
        int soErr = 0;
        socklen_t l = sizeof soErr;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, &soErr, &l);
        if (soErr != 0) {
            setError(soErr);
            ::close(s);
            return -3;
        }
    }
    ::fcntl(s, F_SETFL, flags);
    // Blocking mode is back on here, so later sends and reads block under the SO_RCVTIMEO and
    // SO_SNDTIMEO set above.
    return s;
}

int SendAll(int socket, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a signal; a
        // partial send advances the pointer and loops for the rest.
        ssize_t n = ::send(socket, p, left, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(errno);
            return -1;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return static_cast<int>(size);
}

int ReceiveExact(int socket, void* buffer, std::size_t size, const ReceiveLimit& limit) {
    char* p = static_cast<char*>(buffer);
    std::size_t got = 0;
    bool shortened = false;
    while (got < size) {
        // With a deadline, the time left is checked before every read, so a peer that trickles
        // bytes still ends at the deadline.
        if (limit.deadline != Deadline::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit.deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                setError(ETIMEDOUT);
                return -1;
            }
            // Near the deadline the socket's own time-out would overshoot it.
            if (!shortened && (limit.receiveMs <= 0 || left.count() < limit.receiveMs)) {
                // Done once per call: the socket's time-out is lowered to what is left, e.g. 2500
                // ms left gives 2 s and 500000 µs. A computed zero becomes 1 ms, because a zero
                // SO_RCVTIMEO means no time-out at all.
                timeval tv{};
                tv.tv_sec = static_cast<time_t>(left.count() / 1000);
                tv.tv_usec = static_cast<suseconds_t>((left.count() % 1000) * 1000);
                if (tv.tv_sec == 0 && tv.tv_usec == 0)
                    tv.tv_usec = 1000;
                ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                shortened = true;
            }
        }
        ssize_t n = ::recv(socket, p + got, size - got, 0);
        // A zero-byte recv means the peer closed; the short count is returned, so callers must
        // compare it with size.
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(errno);
            // Only a time-out maps to -1; resets and other errors give -2, so the caller can tell
            // a slow peer from a broken one.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return -1;
            return -2;
        }
        got += static_cast<std::size_t>(n);
    }
    return static_cast<int>(got);
}

} // namespace brimlo::net
