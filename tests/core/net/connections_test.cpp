#include "net/connections.h"
#include "net/error_catalogue.h"
#include "net/error_reporter.h"
#include "support/fake_server.h"
#include "text/cp949.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace brimlo;
using test::FakeConn;
using test::FakeServer;

namespace {

// Entries on other loopback addresses: 127.0.0.2 answers, 127.0.0.3 refuses.
struct Lists {
    base::Config config;
    // Connections is built before the constructor body fills config, so these tests depend on it
    // reading the config when it connects.
    net::Connections connections{config, net::Timeouts{1000, 500}};
    std::vector<int> attempts;

    // Copies the addresses into entries in order, so an address's position is the index that
    // onAttempt reports.
    Lists(std::vector<std::string> agents, int port, int connectCount) {
        config.agent.count = static_cast<int>(agents.size());
        for (std::size_t i = 0; i < agents.size(); ++i)
            config.agent.entries[i] = agents[i];
        config.agentPort = port;
        config.connectCount = connectCount;
        // The first callback argument, the channel kind, is ignored; only the entry index is
        // recorded.
        connections.onAttempt = [this](int, int index) { attempts.push_back(index); };
    }
};

} // namespace

TEST(Connections, TriesEntriesInTurnUpToConnectCount) {
    int port = test::unusedPort();
    Lists l({"127.0.0.3", "127.0.0.4"}, port, 5);
    // Neither entry has a listener on this port, so five attempts alternate between the two
    // entries (0, 1, 0, 1, 0). All of them fail, which gives 1001 and leaves the socket at -1.
    EXPECT_EQ(l.connections.ConnectWithRetry(net::kAgent), 1001);
    EXPECT_EQ(l.attempts, (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_EQ(l.connections.agentSocket, -1);
}

TEST(Connections, RememberedEntryGoesFirstAndCostsOneAttemptWhenGone) {
    FakeServer second("127.0.0.2");
    second.setDefault([](FakeConn& c) { c.readAll(); });
    Lists l({"127.0.0.3", "127.0.0.2"}, second.port(), 5);

    // The first connect starts at entry 0, fails there and succeeds on entry 1, which becomes
    // agentIndex.
    ASSERT_EQ(l.connections.ConnectWithRetry(net::kAgent), 0);
    EXPECT_EQ(l.attempts, (std::vector<int>{0, 1}));
    EXPECT_EQ(l.connections.agentIndex, 1);
    l.connections.CloseServer(net::kAgent);

    l.attempts.clear();
    // The next connect starts at the remembered entry and needs only one attempt.
    ASSERT_EQ(l.connections.ConnectWithRetry(net::kAgent), 0);
    EXPECT_EQ(l.attempts, (std::vector<int>{1}));
    l.connections.CloseServer(net::kAgent);

    // Entry 1 stops answering; entry 0 comes back.
    second.stop();
    // Same port on the other address, so only the entry that answers changes.
    FakeServer first("127.0.0.3", second.port());
    first.setDefault([](FakeConn& c) { c.readAll(); });
    l.attempts.clear();
    // The remembered entry 1 is tried once and fails, then the turn moves on to entry 0, which
    // succeeds and is remembered in its place.
    ASSERT_EQ(l.connections.ConnectWithRetry(net::kAgent), 0);
    EXPECT_EQ(l.attempts, (std::vector<int>{1, 0}));
    EXPECT_EQ(l.connections.agentIndex, 0);
    l.connections.CloseServer(net::kAgent);
}

TEST(Connections, SuccessOnThirdAttemptRemembersEntryZero) {
    // Entries 0 and 1 fail, the third attempt (entry 0 again) succeeds
    // because the server comes up between attempts.
    int port = test::unusedPort();
    Lists l({"127.0.0.3", "127.0.0.4"}, port, 5);
    std::unique_ptr<FakeServer> late;
    // Starting the server inside the callback on its third call works because the callback runs
    // before that attempt connects.
    l.connections.onAttempt = [&](int, int index) {
        l.attempts.push_back(index);
        if (l.attempts.size() == 3) {
            late = std::make_unique<FakeServer>("127.0.0.3", port);
            late->setDefault([](FakeConn& c) { c.readAll(); });
        }
    };
    ASSERT_EQ(l.connections.ConnectWithRetry(net::kAgent), 0);
    EXPECT_EQ(l.attempts, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(l.connections.agentIndex, 0);
    l.connections.CloseServer(net::kAgent);
}

TEST(Connections, ConnectCountZeroMakesNoAttempt) {
    Lists l({"127.0.0.3"}, test::unusedPort(), 0);
    // A zero count returns 0 without any attempt, so a 0 result alone does not show that a socket
    // is open; agentSocket stays -1.
    EXPECT_EQ(l.connections.ConnectWithRetry(net::kAgent), 0);
    EXPECT_TRUE(l.attempts.empty());
    EXPECT_EQ(l.connections.agentSocket, -1);
}

TEST(Connections, ShortEntriesGoToTheBuiltInAddressOnTheDefaultPort) {
    base::Config config;
    config.agent.count = 1;
    config.agent.entries[0] = "1.2.3"; // six characters or fewer
    config.agentPort = 1;              // would be refused if it were used
    net::Connections c(config, net::Timeouts{1000, 500});
    // Nothing needs to listen on 9290: a refused connection proves the
    // attempt went to 127.0.0.1:9290 rather than timing out on 1.2.3.
    FakeServer onDefault("127.0.0.1", 9290);
    // If the server could not take 9290, its port differs and the check below would prove nothing,
    // so the test is skipped.
    if (onDefault.port() != 9290)
        GTEST_SKIP() << "port 9290 is taken on this machine";
    onDefault.setDefault([](FakeConn& conn) { conn.readAll(); });
    // This succeeds only if the short entry was redirected, because agentPort 1 is ignored for it.
    EXPECT_EQ(c.ConnectServer(net::kAgent, 0), 0);
    c.CloseServer(net::kAgent);
}

TEST(Connections, SilentServerTimesOutInsteadOfHanging) {
    // A listener that never accepts, with its queue filled: further
    // connection requests get no answer at all.
    int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    ASSERT_EQ(::bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // A backlog of 0, filled by the four connections below, leaves the client's later connection
    // request unanswered.
    ASSERT_EQ(::listen(l, 0), 0);
    socklen_t len = sizeof sa;
    ::getsockname(l, reinterpret_cast<sockaddr*>(&sa), &len);
    int port = ntohs(sa.sin_port);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i)
        fillers.push_back(net::OpenTcpConnection("127.0.0.1", port, net::Timeouts{100, 0}));

    base::Config config;
    config.agent.count = 1;
    config.agent.entries[0] = "127.0.0.1";
    config.agentPort = port;
    config.connectCount = 1;
    // With one attempt and 200 ms timeouts, the connect must end in 1001 and record its last error
    // as a time-out rather than a refusal.
    net::Connections c(config, net::Timeouts{200, 200});
    EXPECT_EQ(c.ConnectWithRetry(net::kAgent), 1001);
    EXPECT_TRUE(net::lastErrorWasTimeout());
    // Closes the fillers before the listener they are queued on.
    for (int f : fillers)
        net::closeSocket(f);
    ::close(l);
}

namespace {
// The user id comes from the changeable user field and the date is fixed, so the bytes of each
// report are predictable. Two connect attempts are allowed.
struct Reporter {
    base::Config config;
    net::Connections connections{config, net::Timeouts{1000, 500}};
    std::string user = "kim";
    // The user lambda reads user on every call, so changing user after construction changes the id
    // that is sent.
    net::ErrorReporter reporter{connections, [this] { return user; }, [] { return std::string("20261212093000"); }};
    explicit Reporter(int port) {
        config.agent.count = 1;
        config.agent.entries[0] = "127.0.0.1";
        config.agentPort = port;
        config.connectCount = 2;
    }
};
// Builds the expected wire form: type 0xF1, bytes 0x01 and 0x00, a two-byte big-endian length that
// counts header, body and end mark, then the body and five 0xFF. A 27-byte body gives a total of
// 37, so the length bytes are 0x00 and 0x25.
std::string frameOf(const std::string& body) {
    std::string f;
    std::size_t total = body.size() + 10;
    f += '\xF1';
    f += '\x01';
    f += '\x00';
    f += static_cast<char>(total >> 8);
    f += static_cast<char>(total & 0xFF);
    return f + body + std::string(5, '\xFF');
}
} // namespace

TEST(ErrorReport, CatalogueTextsGoOutInCp949) {
    struct Case {
        int code;
        const char* desc;
    };
    // Each code's catalogue description must arrive converted to CP949 as the Desc value.
    for (Case c : {Case{2203, "잘못들어왔네"}, Case{1002, "send 또는 recv에서  timeout error"},
                   Case{2031, "받은 data parsing 중 <UserName> data delimiter가 틀릴 경우"},
                   Case{2072, "받은 data parsing 중 <EndOK> data delimiter가 틀릴 경우"},
                   Case{2211, "OnMenuDecision func error"}}) {
        FakeServer server;
        server.next([](FakeConn& conn) { conn.readAll(); });
        Reporter r(server.port());
        EXPECT_EQ(r.reporter.SendError(c.code), 0);
        ASSERT_TRUE(server.waitFinished(1));
        std::string expected = frameOf("<UserID>kim<Code>" + std::to_string(c.code) +
                                       "<ErrorDate>20261212093000<Desc>" + text::toCp949(c.desc));
        EXPECT_EQ(server.transcripts().at(0), expected) << c.code;
    }
}

TEST(ErrorReport, MixedTextKeepsReceivedBytesAndEmptyIdBeforeLogin) {
    FakeServer server;
    server.next([](FakeConn& conn) { conn.readAll(); });
    Reporter r(server.port());
    r.user = "";
    // These bytes are already CP949, so formatCp949 must insert them unchanged and convert only
    // its own UTF-8 text; the result then equals the whole line converted at once.
    std::string received = "\xB1\xE8"; // CP949 bytes from a server value
    std::string t = text::formatCp949("ResLoginProc: 마지막 [%s]", received.c_str());
    EXPECT_EQ(r.reporter.SendError(2077, t), 0);
    ASSERT_TRUE(server.waitFinished(1));
    std::string got = server.transcripts().at(0);
    // An empty user gives an empty UserID value, directly followed by the Code tag.
    EXPECT_NE(got.find("<UserID><Code>2077<"), std::string::npos);
    EXPECT_NE(got.find(text::toCp949("ResLoginProc: 마지막 [김]")), std::string::npos);
}

TEST(ErrorReport, NoServerGives1001AfterTheAttemptsAndSendsNothing) {
    Reporter r(test::unusedPort());
    std::vector<int> attempts;
    // Reports travel on the business channel. With nothing listening, both attempts allowed by
    // connectCount are made and SendError returns 1001.
    r.connections.onAttempt = [&](int kind, int index) {
        EXPECT_EQ(kind, net::kBusiness);
        attempts.push_back(index);
    };
    EXPECT_EQ(r.reporter.SendError(2181), 1001);
    EXPECT_EQ(attempts.size(), 2u);
}

TEST(ErrorReport, OverlongDescriptionIsCutToTheFrame) {
    FakeServer server;
    server.next([](FakeConn& conn) { conn.readAll(); });
    Reporter r(server.port());
    EXPECT_EQ(r.reporter.SendError(2198, std::string(5000, 'x')), 0);
    ASSERT_TRUE(server.waitFinished(1));
    // A 5000-byte description is cut so that the whole frame is 4096 bytes.
    EXPECT_EQ(server.transcripts().at(0).size(), 4096u);
}
