#pragma once

#include <chrono>
#include <cstddef>

namespace brimlo::net {

// Time-outs of one connection. Connect and receive are 5 seconds in
// production; tests shorten them. The receive time-out holds for each read,
// so a peer that trickles a byte now and then, or sends frame after frame
// without end, would hold the exchange for ever: the whole exchange, from
// connect to close, also ends after exchangeMs.
struct Timeouts {
    int connectMs = 5000;
    int receiveMs = 5000;
    int exchangeMs = 30000;
};

using Deadline = std::chrono::steady_clock::time_point;

// When a read gives up: at `deadline`, and after receiveMs without a byte.
struct ReceiveLimit {
    Deadline deadline = Deadline::max();
    int receiveMs = 0;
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
// far, possibly 0). -1 on a time-out (also once the limit's deadline has
// passed, however slowly the bytes come), -2 on another error.
int ReceiveExact(int socket, void* buffer, std::size_t size, const ReceiveLimit& limit = {});

void closeSocket(int socket);

// errno of the last failed socket call on this thread; the failure texts
// print it where the original platform printed its last socket error.
int lastSocketError();
// True when the last failure was a time-out.
bool lastErrorWasTimeout();

} // namespace brimlo::net
