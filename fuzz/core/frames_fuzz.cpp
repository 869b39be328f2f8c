// Arbitrary byte streams from a "server" through the receive-and-dispatch
// path of all three channels, with handlers that read their bodies.
#include "agent/agent_layouts.h"
#include "base/config.h"
#include "fuzz_support.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "net/tag_value_reader.h"

#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

using namespace brimlo;

namespace {

const net::TagValueLayout& kError = agent::errorReplyLayout();
const net::TagValueLayout kEnd("ResEndCycleProc", {{"EndOK"}}, 2072);

int readWith(const net::TagValueLayout& layout, net::ErrorSink& errors, std::string_view body) {
    net::TagValues v;
    int rc = net::readTagValueBody(layout, body, errors, v);
    if (rc != 0)
        return rc;
    return net::toInt(v.value(layout.tags().size() > 1 ? 1 : 0)) == 9001 ? 9001 : 0;
}

// Feeds `data` into one end of a socket pair and returns the other end.
int streamOf(const uint8_t* data, size_t size) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
        return -1;
    int big = 1 << 20;
    ::setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    size_t off = 0;
    while (off < size) {
        ssize_t n = ::send(sv[0], data + off, size - off, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        off += static_cast<size_t>(n);
    }
    ::close(sv[0]);
    return sv[1];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return 0;
    base::Config config;
    fuzz::NullErrorSink errors;
    net::Connections connections(config);
    net::MessageIo io(connections, errors);
    for (auto* table : {&io.agentHandlers(), &io.businessHandlers(), &io.evidenceHandlers()})
        table->set(0xF1, "ResErrorProc", [&](std::string_view b) { return readWith(kError, errors, b); });
    io.agentHandlers().set(0x5F, "ResEndCycleProc", [&](std::string_view b) { return readWith(kEnd, errors, b); });
    io.businessHandlers().set(0x99, "ResBusinessOk", [&](std::string_view b) {
        io.setBusinessKind(static_cast<int>(b.size() % 7));
        return 0;
    });
    io.setRunCycleNow([] { return 0; });
    io.evidenceHandlers().set(0x62, "ResEvidenceInfo", [&](std::string_view b) { return readWith(kError, errors, b); });

    net::RecvBuffer buffer;
    // The same bytes on each channel; every receive runs until the stream ends.
    connections.agentSocket = streamOf(data, size);
    for (int i = 0; i < 64 && io.RecvAgentMsg(buffer) == 0; ++i) {
    }
    connections.CloseServer(net::kAgent);

    int business = streamOf(data, size);
    for (int i = 0; i < 64 && io.BusinessRecvMsg(business, buffer) == 0; ++i) {
    }
    ::close(business);

    connections.evidenceSocket = streamOf(data, size);
    for (int i = 0; i < 64; ++i) {
        int rc = io.RecvEvidenceMsg(buffer);
        if (rc == 1004 || rc == 9999 || rc == 9001 || (rc >= 2001 && rc <= 2012))
            break;
    }
    connections.CloseServer(net::kEvidence);
    return 0;
}
