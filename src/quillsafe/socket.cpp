/*
 * Opens TCP client connections to IPv4 addresses and moves whole buffers over them. A connect runs
 * non-blocking under a 5-second poll. The socket then goes back to blocking mode with 30-second
 * send and receive time-outs, so SendAll and RecvAll block but cannot wait forever. Both loop
 * until all n bytes are moved, repeat calls interrupted by signals and report failures through
 * fail.
 */
#include "internal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using brimlo::quillsafe::fail;

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr int kIoTimeoutSeconds = 30;

// A connect with the platform's default time-out can hang for minutes on a dead address.
bool connectWithTimeout(int fd, const sockaddr_in& addr) {
    // The original flags are kept so they can be restored once the connection is up.
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    if (rc != 0) {
        // An interrupted non-blocking connect keeps going in the background, so EINTR is waited on
        // like EINPROGRESS.
        if (errno != EINPROGRESS && errno != EINTR)
            return false;
        pollfd pfd{fd, POLLOUT, 0};
        int ready;
        do {
            // A retry after a signal restarts the full 5-second wait. ready is 0 on a time-out and
            // negative on other poll errors, and both count as failure.
            ready = ::poll(&pfd, 1, kConnectTimeoutMs);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0)
            return false;
        // Writability only says that the attempt ended; SO_ERROR tells whether it succeeded, and a
        // refused connection shows up here.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0)
            return false;
    }
    // Blocking mode is restored so that the send and receive time-outs set by QSF_Socket_Client
    // govern later calls.
    return ::fcntl(fd, F_SETFL, flags) == 0;
}

} // namespace

extern "C" {

int QSF_Socket_Initialize(void) {
    return QSF_OK;
}

int QSF_Socket_Client(const char* address, int port) {
    if (address == nullptr || port <= 0 || port > 65535)
        return fail(QSF_ERR_ARGUMENT);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // Only dotted IPv4 text parses, so a host name is rejected as an argument error before any
    // socket is made.
    if (::inet_pton(AF_INET, address, &addr.sin_addr) != 1)
        return fail(QSF_ERR_ARGUMENT);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(QSF_ERR_CONNECT);
    if (!connectWithTimeout(fd, addr)) {
        ::close(fd);
        return fail(QSF_ERR_CONNECT);
    }
    // After 30 silent seconds a blocked recv or send returns an error, which RecvAll and SendAll
    // report as QSF_ERR_IO.
    timeval tv{kIoTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Nagle's delay is turned off so that small frame headers and the messages written right after
    // them go out at once.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int QSF_Socket_SendAll(int socket, const void* buffer, int n) {
    if (socket < 0 || (buffer == nullptr && n != 0) || n < 0)
        return fail(QSF_ERR_ARGUMENT);
    const auto* p = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
        ssize_t put = ::send(socket, p + done, static_cast<size_t>(n) - done, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        // A return of 0 is treated as failure so the loop cannot spin without progress.
        if (put <= 0)
            return fail(QSF_ERR_IO);
        done += static_cast<size_t>(put);
    }
    return QSF_OK;
}

int QSF_Socket_RecvAll(int socket, void* buffer, int n) {
    if (socket < 0 || (buffer == nullptr && n != 0) || n < 0)
        return fail(QSF_ERR_ARGUMENT);
    auto* p = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
        ssize_t got = ::recv(socket, p + done, static_cast<size_t>(n) - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // recv returns 0 only at end of stream, so a peer that closes partway through also ends as
        // QSF_ERR_CLOSED.
        if (got == 0)
            return fail(QSF_ERR_CLOSED);
        if (got < 0)
            return fail(QSF_ERR_IO);
        done += static_cast<size_t>(got);
    }
    return QSF_OK;
}

int QSF_Socket_Close(int socket) {
    if (socket < 0)
        return fail(QSF_ERR_ARGUMENT);
    // close is not repeated after EINTR because the descriptor may already be released and its
    // number reused; the call then counts as success.
    if (::close(socket) != 0 && errno != EINTR)
        return fail(QSF_ERR_IO);
    return QSF_OK;
}

uint32_t QSF_Socket_htonl(uint32_t v) {
    // Used by the time-stamp client for the 4-byte length word of its transport frames.
    return htonl(v);
}
uint32_t QSF_Socket_ntohl(uint32_t v) {
    return ntohl(v);
}

} // extern "C"
