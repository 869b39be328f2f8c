/*
 * Tests MessageIo framing on the wire. Sent frames carry a five-byte header (type, major 0x01,
 * minor 0x00, two-byte length) and a five-byte 0xFF end mark. Received frames are checked, then
 * passed to per-channel handler tables, and failures come back as codes with reports to the error
 * sink. Client ties one Config, Connections and MessageIo to a fake server and registers handlers
 * that record bodies in seen, so a test can tell whether any handler ran. The agent, evidence and
 * business channels share the framing but differ in how they treat unknown types, handler failures
 * and error replies.
 */
#include "net/connections.h"
#include "net/message_io.h"
#include "support/fake_server.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

using namespace brimlo;
using test::FakeConn;
using test::FakeServer;

namespace {

// A main view's worth of connection state pointed at one fake server.
struct Client {
    base::Config config;
    test::RecordingErrorSink errors;
    net::Connections connections{config, net::Timeouts{1000, 300}};
    net::MessageIo io{connections, errors};
    std::vector<std::string> seen;

    explicit Client(int port) {
        config.agent.count = 1;
        config.agent.entries[0] = "127.0.0.1";
        config.agentPort = port;
        config.connectCount = 1;
        // Type 0x5F ends a cycle; its body is recorded like any other.
        io.agentHandlers().set(0x5F, "ResEndCycleProc", [this](std::string_view b) {
            seen.emplace_back(b);
            return 0;
        });
        io.agentHandlers().set(0x22, "ResUserInfoProc", [this](std::string_view b) {
            seen.emplace_back(b);
            // Returns 2033 for the body "fail", so a handler failure can be provoked on demand.
            return b == "fail" ? 2033 : 0;
        });
        // The error-reply handler passes 9001 through and returns 0 for any other body.
        io.agentHandlers().set(0xF1, "ResErrorProc", [](std::string_view b) { return b == "9001" ? 9001 : 0; });
        // The evidence handler for 0x62 always fails with 2023.
        io.evidenceHandlers().set(0x62, "ResEvidenceInfo", [](std::string_view) { return 2023; });
    }
    int connect() { return connections.ConnectWithRetry(net::kAgent); }
    int recv() {
        net::RecvBuffer buf;
        return io.RecvAgentMsg(buf);
    }
};

// Builds a raw byte string from int values, each narrowed to a char, for hand-written frames.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b)
        s.push_back(static_cast<char>(x));
    return s;
}

} // namespace

TEST(Frame, EndOfCycleTravelsAsSeventeenBytes) {
    // The length byte 0x11 is 17: five header bytes, seven for the end-of-cycle body and five
    // 0xFF.
    const std::string wire =
        bytes({0x5F, 0x01, 0x00, 0x00, 0x11, 0x3C, 0x45, 0x6E, 0x64, 0x4F, 0x4B, 0x3E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    FakeServer server;
    server.next([&](FakeConn& c) { c.send(wire); });
    Client client(server.port());
    ASSERT_EQ(client.connect(), 0);
    EXPECT_EQ(client.recv(), 0);
    ASSERT_EQ(client.seen.size(), 1u);
    EXPECT_EQ(client.seen[0], "<EndOK>");
    // Receiving the 0x5F frame marks the cycle complete.
    EXPECT_TRUE(client.io.cycleComplete());
    EXPECT_TRUE(client.errors.reports.empty());
}

TEST(Frame, SentFramesCarryLengthAndEndMark) {
    struct Case {
        std::size_t body;
        unsigned char hi, lo;
    };
    // The length counts the whole frame: 27+10=37 gives 0x00 0x25, 300+10=310 gives 0x01 0x36, and
    // 0+10=10 gives 0x00 0x0A.
    for (Case c : {Case{27, 0x00, 0x25}, Case{300, 0x01, 0x36}, Case{0, 0x00, 0x0A}}) {
        FakeServer server;
        server.next([](FakeConn& conn) { conn.readAll(); });
        Client client(server.port());
        ASSERT_EQ(client.connect(), 0);
        EXPECT_EQ(client.io.SendMsg(0x21, std::string(c.body, 'a')), 0);
        // Closing first lets the server's readAll end, so its transcript is complete before it is
        // read.
        client.connections.CloseServer(net::kAgent);
        ASSERT_TRUE(server.waitFinished(1));
        std::string got = server.transcripts().at(0);
        ASSERT_EQ(got.size(), c.body + 10);
        EXPECT_EQ(static_cast<unsigned char>(got[0]), 0x21);
        EXPECT_EQ(got[1], 0x01);
        EXPECT_EQ(got[2], 0x00);
        EXPECT_EQ(static_cast<unsigned char>(got[3]), c.hi);
        EXPECT_EQ(static_cast<unsigned char>(got[4]), c.lo);
        EXPECT_EQ(got.substr(got.size() - 5), std::string(5, '\xFF'));
    }
}

TEST(Frame, EvidenceTypesGoToTheEvidenceConnection) {
    FakeServer agent, evidence;
    agent.next([](FakeConn& c) { c.readAll(); });
    evidence.next([](FakeConn& c) { c.readAll(); });
    Client client(agent.port());
    client.config.evidence.count = 1;
    client.config.evidence.entries[0] = "127.0.0.1";
    client.config.evidencePort = evidence.port();
    ASSERT_EQ(client.connect(), 0);
    ASSERT_EQ(client.connections.ConnectWithRetry(net::kEvidence), 0);
    // Type 0x61 goes out on the evidence connection even with the agent connection open, so the
    // agent transcript stays empty.
    EXPECT_EQ(client.io.SendMsg(0x61, "<a>b"), 0);
    client.connections.CloseServer(net::kAgent);
    client.connections.CloseServer(net::kEvidence);
    ASSERT_TRUE(agent.waitFinished(1));
    ASSERT_TRUE(evidence.waitFinished(1));
    EXPECT_EQ(agent.transcripts()[0], "");
    // The body starts right after the five-byte header.
    EXPECT_EQ(evidence.transcripts()[0].substr(5, 4), "<a>b");
}

// Each row: what the server sends, the expected result, the report code
// (0 for none) and the start of its text.
struct RecvCase {
    const char* name;
    std::string wire;
    // When true, the server closes after sending. When false, it keeps the connection open in
    // silence, so the client's 300 ms receive time-out decides.
    bool closeAfter;
    int result;
    int reportCode;
    std::string reportStart;
};
// ctest lists each case by its name, not as a dump of its bytes.
void PrintTo(const RecvCase& c, std::ostream* os) {
    *os << c.name;
}

class ReceiveFailures : public ::testing::TestWithParam<RecvCase> {};

TEST_P(ReceiveFailures, GiveTheirCodeAndReport) {
    const RecvCase& c = GetParam();
    FakeServer server;
    server.next([&](FakeConn& conn) {
        conn.send(c.wire);
        if (c.closeAfter)
            conn.close();
        else
            conn.readAll(); // stay silent until the client gives up
    });
    Client client(server.port());
    ASSERT_EQ(client.connect(), 0);
    EXPECT_EQ(client.recv(), c.result);
    client.connections.CloseServer(net::kAgent);
    if (c.reportCode == 0) {
        EXPECT_TRUE(client.errors.reports.empty());
    } else {
        ASSERT_EQ(client.errors.reports.size(), 1u);
        EXPECT_EQ(client.errors.reports[0].code, c.reportCode);
        EXPECT_EQ(client.errors.reports[0].text.substr(0, c.reportStart.size()), c.reportStart);
    }
    EXPECT_TRUE(client.seen.empty()) << "no handler may run on a broken frame";
}

// Version bytes are checked first: major 0x02 against 0x01 gives 2001, and minor 0x0A gives 2002
// with the byte shown in hex. A header cut to three bytes gives 2011 and a body cut short gives
// 2012. A close with nothing sent, or a declared length of 5 (header only), ends in 1004 with no
// report, while silence ends in the reported 1002. Declared lengths of 4102, and of 8 (under the
// ten framing bytes), are refused with 2012 and quote the length. An unknown agent type returns 9
// with no report.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReceiveFailures,
    ::testing::Values(
        RecvCase{"MajorVersion", bytes({0x5F, 0x02, 0x00, 0x00, 0x11}) + "<EndOK>" + std::string(5, '\xFF'), true, 2001,
                 2001, "RecvAgentMsg: Major version mismatch. origin version=[01], msg[1]=[02]"},
        RecvCase{"MinorVersion", bytes({0x5F, 0x01, 0x0A, 0x00, 0x11}), true, 2002, 2002,
                 "RecvAgentMsg: Minor version mismatch. origin version=[00], msg[2]=[0a]"},
        RecvCase{"ShortHeader", bytes({0x5F, 0x01, 0x00}), true, 2011, 2011, "RecvAgentMsg: failure in recv."},
        RecvCase{"ShortBody", bytes({0x5F, 0x01, 0x00, 0x00, 0x11}) + "<End", true, 2012, 2012,
                 "RecvAgentMsg: failure in recv."},
        RecvCase{"PeerClosed", "", true, 1004, 0, ""},
        RecvCase{"TimeOut", "", false, 1002, 1002, "RecvAgentMsg: failure in recv. WSAGetLastError()=["},
        RecvCase{"DeclaredFiveBytes", bytes({0x5F, 0x01, 0x00, 0x00, 0x05}), true, 1004, 0, ""},
        RecvCase{"BeyondBuffer", bytes({0x5F, 0x01, 0x00, 0x10, 0x06}) + std::string(4097, 'x'), true, 2012, 2012,
                 "RecvAgentMsg: failure in recv. frame len=[4102]"},
        RecvCase{"ShorterThanEndMark", bytes({0x5F, 0x01, 0x00, 0x00, 0x08, 0xFF, 0xFF, 0xFF}), true, 2012, 2012,
                 "RecvAgentMsg: failure in recv. frame len=[8]"},
        RecvCase{"UnknownAgentType", test::wireFrame(0x77, "<X>y"), true, 9, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Receive, LargestFrameFitsTheBufferExactly) {
    FakeServer server;
    std::string body(4091, 'b');
    server.next([&](FakeConn& c) { c.send(test::wireFrame(0x22, body)); });
    Client client(server.port());
    ASSERT_EQ(client.connect(), 0);
    // A 4091-byte body reaches the handler whole, whereas the declared length 4102 in BeyondBuffer
    // is refused.
    EXPECT_EQ(client.recv(), 0);
    ASSERT_EQ(client.seen.size(), 1u);
    EXPECT_EQ(client.seen[0].size(), 4091u);
}

TEST(Receive, HandlerFailureIsReportedWithItsName) {
    FakeServer server;
    server.next([](FakeConn& c) { c.send(test::wireFrame(0x22, "fail")); });
    Client client(server.port());
    ASSERT_EQ(client.connect(), 0);
    EXPECT_EQ(client.recv(), 2033);
    ASSERT_EQ(client.errors.reports.size(), 1u);
    // The handler's own code becomes the result, while the report uses 2198 and quotes the
    // handler's name, its return value and the body.
    EXPECT_EQ(client.errors.reports[0].code, 2198);
    EXPECT_EQ(client.errors.reports[0].text, "RecvAgentMsg: failure in ResUserInfoProc. ret=[2033], msg=[fail]");
}

TEST(Receive, FramesWithoutEndMarkAreFollowedUntilOneCarriesIt) {
    FakeServer server;
    server.next([](FakeConn& c) {
        // The false argument builds frames without the end mark; each one makes the receive go on
        // to the next frame until a frame carries the mark.
        c.send(test::wireFrame(0x22, "one", false) + test::wireFrame(0x22, "two", false) +
               test::wireFrame(0x5F, "<EndOK>"));
    });
    Client client(server.port());
    ASSERT_EQ(client.connect(), 0);
    EXPECT_EQ(client.recv(), 0);
    // The last five bytes of an unmarked frame are not body: they stand where
    // the end mark would.
    EXPECT_EQ(client.seen, (std::vector<std::string>{"one", "two", "<EndOK>"}));
}

TEST(Receive, ErrorRepliesPassTheirCodesOrBecome9999OnEveryChannel) {
    // A handler result of 9001 passes through. A handler that returns 0 for an error reply still
    // makes the receive return 9999, on the agent, business and evidence channels alike.
    for (auto [body, expected] : {std::pair{"9001", 9001}, {"shown", 9999}}) {
        FakeServer server;
        // setDefault serves the same reply on each of the three connections made in this
        // iteration.
        server.setDefault([body = std::string(body)](FakeConn& c) { c.send(test::wireFrame(0xF1, body)); });
        Client client(server.port());
        client.io.businessHandlers().set(0xF1, "ResErrorProc",
                                         [](std::string_view b) { return b == "9001" ? 9001 : 0; });
        client.io.evidenceHandlers().set(0xF1, "ResErrorProc",
                                         [](std::string_view b) { return b == "9001" ? 9001 : 0; });
        ASSERT_EQ(client.connect(), 0);
        EXPECT_EQ(client.recv(), expected);

        // Business sockets belong to the caller: ConnectBusinessWithRetry fills sock and
        // CloseBusinessServer closes it.
        int sock = -1;
        ASSERT_EQ(client.connections.ConnectBusinessWithRetry(sock), 0);
        net::RecvBuffer buf;
        EXPECT_EQ(client.io.BusinessRecvMsg(sock, buf), expected);
        client.connections.CloseBusinessServer(sock);

        // Evidence entries are only filled in now and the connect below still finds them, so
        // Connections reads config when it connects.
        client.config.evidence.count = 1;
        client.config.evidence.entries[0] = "127.0.0.1";
        client.config.evidencePort = server.port();
        ASSERT_EQ(client.connections.ConnectWithRetry(net::kEvidence), 0);
        EXPECT_EQ(client.io.RecvEvidenceMsg(buf), expected);
        client.connections.CloseServer(net::kEvidence);
    }
}

TEST(Receive, EvidenceChannelIgnoresUnknownTypesAndSwallowsHandlerFailures) {
    FakeServer server;
    server.next([](FakeConn& c) { c.send(test::wireFrame(0x77, "zz")); });
    // The two queued scripts serve the two successive evidence connections in order.
    server.next([](FakeConn& c) { c.send(test::wireFrame(0x62, "bad")); });
    Client client(server.port());
    client.config.evidence.count = 1;
    client.config.evidence.entries[0] = "127.0.0.1";
    client.config.evidencePort = server.port();
    net::RecvBuffer buf;
    ASSERT_EQ(client.connections.ConnectWithRetry(net::kEvidence), 0);
    // An unknown type on the evidence channel is ignored: the result is 0 and nothing is reported.
    EXPECT_EQ(client.io.RecvEvidenceMsg(buf), 0);
    client.connections.CloseServer(net::kEvidence);
    EXPECT_TRUE(client.errors.reports.empty());

    ASSERT_EQ(client.connections.ConnectWithRetry(net::kEvidence), 0);
    // A failing evidence handler still gives 0, but the failure is reported under 2199.
    EXPECT_EQ(client.io.RecvEvidenceMsg(buf), 0);
    ASSERT_EQ(client.errors.reports.size(), 1u);
    EXPECT_EQ(client.errors.reports[0].code, 2199);
    EXPECT_EQ(client.errors.reports[0].text, "RecvEvidenceMsg: failure in ResEvidenceInfo. ret=[2023], msg=[bad]");
}

TEST(Receive, UnknownBusinessTypeIsAFailure) {
    FakeServer server;
    server.next([](FakeConn& c) { c.send(test::wireFrame(0x5F, "<EndOK>")); });
    Client client(server.port());
    int sock = -1;
    ASSERT_EQ(client.connections.ConnectBusinessWithRetry(sock), 0);
    net::RecvBuffer buf;
    // On the business channel the agent's end-of-cycle type is unknown and makes the receive
    // return 12.
    EXPECT_EQ(client.io.BusinessRecvMsg(sock, buf), 12);
    client.connections.CloseBusinessServer(sock);
}

TEST(Receive, BusinessResultRunsACycleForItsKindsAndKeepsItsOwnResult) {
    for (int kind : {1, 2, 3, 4, 5, 6}) {
        FakeServer server;
        server.next([](FakeConn& c) { c.send(test::wireFrame(0x99, "<BusinessCode>x")); });
        Client client(server.port());
        int cycles = 0;
        client.io.businessHandlers().set(0x99, "ResBusinessOk", [&](std::string_view) {
            // The handler sets the business kind. Kinds 1, 3, 4 and 5 make the receive run a cycle
            // after the handler; kinds 2 and 6 do not.
            client.io.setBusinessKind(kind);
            return 0;
        });
        // Replaces the cycle runner with a counter that always fails with 2181.
        client.io.setRunCycleNow([&] {
            ++cycles;
            return 2181;
        });
        int sock = -1;
        ASSERT_EQ(client.connections.ConnectBusinessWithRetry(sock), 0);
        net::RecvBuffer buf;
        int r = client.io.BusinessRecvMsg(sock, buf);
        client.connections.CloseBusinessServer(sock);
        bool runs = kind == 1 || kind == 3 || kind == 4 || kind == 5;
        EXPECT_EQ(cycles, runs ? 1 : 0) << kind;
        // The server accepted the action: a failing cycle after it is
        // reported, but the receive's result stays the handler's 0.
        EXPECT_EQ(r, 0) << kind;
        if (runs) {
            ASSERT_EQ(client.errors.reports.size(), 1u);
            // The failed cycle is reported under 2202, naming ReqCycle and quoting the body of the
            // business reply.
            EXPECT_EQ(client.errors.reports[0].code, 2202);
            EXPECT_EQ(client.errors.reports[0].text,
                      "BusinessRecvMsg: failure in ReqCycle. ret=[2181], msg=[<BusinessCode>x]");
        } else {
            EXPECT_TRUE(client.errors.reports.empty());
        }
    }
}

TEST(Send, OversizedBodyIsRefusedNotCut) {
    FakeServer server;
    server.next([](FakeConn& c) { c.readAll(); });
    Client client(server.port());
    ASSERT_EQ(client.connect(), 0);
    // 4086 + 10 = 4096 fits. One more byte is refused with 2021 and nothing is sent, so the
    // transcript holds only the 4096-byte frame.
    EXPECT_EQ(client.io.SendMsg(0x21, std::string(4087, 'x')), 2021);
    EXPECT_EQ(client.io.SendMsg(0x21, std::string(4086, 'x')), 0);
    client.connections.CloseServer(net::kAgent);
    ASSERT_TRUE(server.waitFinished(1));
    EXPECT_EQ(server.transcripts()[0].size(), 4096u);
}

TEST(Send, WithoutAConnectionIsASocketError) {
    base::Config config;
    test::RecordingErrorSink errors;
    net::Connections connections(config);
    net::MessageIo io(connections, errors);
    // With no socket open, SendMsg returns 1004 and reports nothing.
    EXPECT_EQ(io.SendMsg(0x21, "x"), 1004);
    EXPECT_TRUE(errors.reports.empty());
}
