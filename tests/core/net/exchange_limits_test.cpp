// A server cannot hold an exchange by sending slowly or without end, and an
// error reply that cannot be read is reported like any handler failure.
#include "agent/agent_layouts.h"
#include "base/codes.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "net/tag_value_reader.h"
#include "support/fake_server.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace brimlo;
using test::FakeConn;
using test::FakeServer;
using test::wireFrame;

namespace {

// Points both the agent and the evidence entries at one fake server port with a single connect
// attempt. It also gives the agent channel a type 0x22 handler that always succeeds, so any
// failure comes from framing or timing.
struct Client {
    base::Config config;
    test::RecordingErrorSink errors;
    net::Connections connections;
    net::MessageIo io{connections, errors};

    Client(int port, net::Timeouts timeouts) : connections(config, timeouts) {
        config.agent.count = 1;
        config.agent.entries[0] = "127.0.0.1";
        config.agentPort = port;
        config.evidence.count = 1;
        config.evidence.entries[0] = "127.0.0.1";
        config.evidencePort = port;
        config.connectCount = 1;
        io.agentHandlers().set(0x22, "ResUserInfoProc", [](std::string_view) { return 0; });
    }
};

// Sends `piece` again and again, `chunk` bytes at a time, until the client
// gives up (or, should it never, for ten seconds).
void keepSending(FakeConn& c, const std::string& piece, std::size_t chunk, int pauseMs, const std::atomic<bool>& done) {
    // Caps the sender at ten seconds, so a client that never gives up cannot hang the test.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < giveUp) {
        // Checks done between chunks, so the sender stops within one pause once the client has
        // finished.
        for (std::size_t at = 0; at < piece.size() && !done; at += chunk) {
            c.send(std::string_view(piece).substr(at, chunk));
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }
}

} // namespace

TEST(ExchangeDeadline, EndsAnExchangeThatNeverFinishes) {
    struct Case {
        const char* name;
        std::string piece; // sent again and again
        std::size_t chunk;
        int pauseMs;
    };
    // Each piece comes well within the receive time-out, so only the
    // exchange's deadline can end the wait.
    const Case cases[] = {
        {"one byte at a time", wireFrame(0x22, "<Confidence>1"), 1, 60},
        {"frames without the end mark", wireFrame(0x22, "<Confidence>1", false), 4096, 20},
        {"complete frames that never end the cycle", wireFrame(0x22, "<Confidence>1"), 4096, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Outlives the server, whose thread reads it until it is joined.
        std::atomic<bool> done{false};
        FakeServer server;
        server.next([&](FakeConn& conn) { keepSending(conn, c.piece, c.chunk, c.pauseMs, done); });
        // The 60 ms and 20 ms pauses stay far under 400, so only the 800 value can end these
        // exchanges.
        Client client(server.port(), net::Timeouts{1000, 400, 800});
        ASSERT_EQ(client.connections.ConnectWithRetry(net::kAgent), 0);
        int rc = 0;
        // A cycle reads until the end of the cycle or a failure.
        for (int reads = 0; reads < 10000 && rc == 0; ++reads) {
            net::RecvBuffer buffer{};
            rc = client.io.RecvAgentMsg(buffer);
        }
        // Set before closing so the sender thread stops and the server can be joined when it
        // leaves scope.
        done = true;
        client.connections.CloseServer(net::kAgent);
        // The deadline comes back as code::Timeout and is reported with the same recv-failure text
        // as an ordinary time-out.
        EXPECT_EQ(rc, code::Timeout);
        ASSERT_FALSE(client.errors.reports.empty());
        EXPECT_EQ(client.errors.reports.back().code, code::Timeout);
        EXPECT_NE(client.errors.reports.back().text.find("RecvAgentMsg: failure in recv."), std::string::npos);
    }
}

TEST(ExchangeDeadline, EachConnectionGetsAFullDeadline) {
    FakeServer server;
    const std::string reply = wireFrame(0x22, "<Confidence>1");
    // setDefault serves the same single reply on every connection.
    server.setDefault([&](FakeConn& c) { c.send(reply); });
    // The third value is only 300 ms, yet three exchanges each sleep 150 ms. They can all succeed
    // only if each ConnectWithRetry starts a fresh deadline.
    Client client(server.port(), net::Timeouts{1000, 400, 300});
    for (int exchange = 0; exchange < 3; ++exchange) {
        ASSERT_EQ(client.connections.ConnectWithRetry(net::kAgent), 0);
        // Longer than the deadline since the first connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        net::RecvBuffer buffer{};
        EXPECT_EQ(client.io.RecvAgentMsg(buffer), 0) << "exchange " << exchange;
        client.connections.CloseServer(net::kAgent);
    }
}

TEST(ErrorReply, UnreadableBodyIsReportedAsAHandlerFailure) {
    struct Case {
        const char* name;
        bool evidence;
        int expectedReport;
    };
    for (const Case c :
         {Case{"agent", false, code::AgentHandlerFailed}, Case{"evidence", true, code::EvidenceHandlerFailed}}) {
        SCOPED_TRACE(c.name);
        FakeServer server;
        // The code tag is missing its closing '>'.
        server.next(test::replyWith(wireFrame(0xF1, "<UserID>kim<Code")));
        Client client(server.port(), net::Timeouts{1000, 1000});
        // Parses the reply with the real error layout, so the unclosed tag yields the reader's own
        // failure code.
        auto handler = [&](std::string_view body) {
            net::TagValues v;
            return net::readTagValueBody(agent::errorReplyLayout(), body, client.errors, v);
        };
        client.io.agentHandlers().set(0xF1, "ResErrorProc", handler);
        client.io.evidenceHandlers().set(0xF1, "ResErrorProc", handler);
        net::RecvBuffer buffer{};
        int rc;
        if (c.evidence) {
            ASSERT_EQ(client.connections.ConnectWithRetry(net::kEvidence), 0);
            client.io.SendMsg(0x61, "<UserID>kim");
            rc = client.io.RecvEvidenceMsg(buffer);
        } else {
            ASSERT_EQ(client.connections.ConnectWithRetry(net::kAgent), 0);
            client.io.SendMsg(0x21, "<OTP>x");
            rc = client.io.RecvAgentMsg(buffer);
        }
        // The reader's code passes through as the receive result. The report instead carries the
        // channel's handler-failure code and names ResErrorProc with ret 2077.
        EXPECT_EQ(rc, code::UnclosedTag);
        ASSERT_FALSE(client.errors.reports.empty());
        EXPECT_EQ(client.errors.reports.back().code, c.expectedReport);
        EXPECT_NE(client.errors.reports.back().text.find("failure in ResErrorProc. ret=[2077]"), std::string::npos)
            << client.errors.reports.back().text;
    }
}

TEST(ErrorReply, ReadRepliesAddNoReport) {
    FakeServer server;
    server.next(test::replyWith(wireFrame(0xF1, "<UserID>kim<Code>3002")));
    Client client(server.port(), net::Timeouts{1000, 1000});
    // A handler that reads the reply and returns the server's code is not a failure: that code
    // becomes the result and no report is added.
    client.io.agentHandlers().set(0xF1, "ResErrorProc", [](std::string_view) { return code::WrongPassword; });
    ASSERT_EQ(client.connections.ConnectWithRetry(net::kAgent), 0);
    client.io.SendMsg(0x21, "<OTP>x");
    net::RecvBuffer buffer{};
    EXPECT_EQ(client.io.RecvAgentMsg(buffer), code::WrongPassword);
    EXPECT_TRUE(client.errors.reports.empty());
}
