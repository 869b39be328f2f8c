#pragma once

#include <cstddef>

namespace brimlo::net {

// Time-outs of one connection. Both are 5 seconds in production; tests
// shorten them.
struct Timeouts {
    int connectMs = 5000;
    int receiveMs = 5000;
};

// Opens an IPv4 stream connection. Returns the socket, -1 when no socket
// could be created, -3 when the connection was refused, failed or did not
// complete within the connect time-out. A receive time-out (and the same send
// time-out, so a stalled peer cannot freeze the window) is applied when
// receiveMs is not 0.
int OpenTcpConnection(const char* address, int port, const Timeouts& timeouts);

// Sends until every byte is out. Returns size, or -1 (interrupted calls are
// repeated). lastSocketError() tells the cause.
int SendAll(int socket, const void* data, std::size_t size);

// Receives until size bytes are in or the peer closes (then the count so
// far, possibly 0). -1 on a time-out, -2 on another error.
int ReceiveExact(int socket, void* buffer, std::size_t size);

void closeSocket(int socket);

// errno of the last failed socket call on this thread; the failure texts
// print it where the original platform printed its last socket error.
int lastSocketError();
// True when the last failure was a time-out.
bool lastErrorWasTimeout();

} // namespace brimlo::net
