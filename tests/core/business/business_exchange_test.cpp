#include "business_fixture.h"

#include "text/cp949.h"

#include <gtest/gtest.h>

using namespace brimlo;
using test::BusinessRig;
using test::FakeConn;
using test::wireFrame;

namespace {

constexpr const char* kCommError = "서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요";

// Answers the request with `reply`, then waits for the client to close: the
// script finishes only once the connection is closed (or after 5 s).
test::FakeServer::Script answerThenAwaitClose(std::string reply) {
    return [reply](FakeConn& c) {
        c.readFrame();
        if (!reply.empty())
            c.send(reply);
        c.readAll();
    };
}

struct ReplyCase {
    const char* name;
    std::string reply; // raw bytes the server answers with; empty: it closes
    int result;
    std::vector<int> reports;
    bool notice; // the communication notice (kind 3, sound 107)
    friend void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }
};

class ReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, EndsWithItsResultNoticeAndReportsAndAlwaysCloses) {
    const ReplyCase& c = GetParam();
    BusinessRig rig;
    rig.server.next(answerThenAwaitClose(c.reply));
    EXPECT_EQ(rig.exchange.exchange(test::decisionRequest()), c.result);
    // The fake's script ends when it sees the close, long before its 5 s.
    ASSERT_TRUE(rig.server.waitFinished(1, std::chrono::milliseconds(4000)));
    EXPECT_EQ(rig.reportCodes(), c.reports);
    EXPECT_EQ(rig.label.text, c.notice ? kCommError : "");
    EXPECT_EQ(rig.soundFiles(),
              c.notice ? std::vector<std::string>{"server_status_wrong.wav"} : std::vector<std::string>{});
    EXPECT_FALSE(rig.gate.busy());
    EXPECT_EQ(rig.server.transcripts().at(0), wireFrame(0x91, "<OTP>A1B2C3D4<UserID>kim<Serial#>77"));
}

INSTANTIATE_TEST_SUITE_P(
    Business, ReplyTest,
    ::testing::Values(
        ReplyCase{"ErrorReplyShown",
                  wireFrame(0xF1, "<UserID>kim<Code>3004<ErrorDate>20240501120000<Desc>rez"),
                  9999,
                  {},
                  false},
        ReplyCase{
            "ForcedLogout", wireFrame(0xF1, "<UserID>kim<Code>9001<ErrorDate>20240501120000<Desc>x"), 9001, {}, false},
        // Not a reply this channel knows: the byte count after the header.
        ReplyCase{"UnknownType", wireFrame(0x5F, "<EndOK>"), 12, {}, true},
        // Malformed business result: the reader's, the dispatcher's and the
        // sender's reports, then the notice.
        ReplyCase{"MalformedResult", wireFrame(0x99, " <BusinessCode>1<Serial#>77"), 2075, {2075, 2202, 2189}, true},
        // Silent past the receive time-out: the receive reports it, and 1002
        // is too low for a report of the sender's own.
        ReplyCase{"SilentServer", "", 1002, {1002}, true},
        ReplyCase{"WrongVersion",
                  std::string("\x99\x02\x00\x00\x0b"
                              "x\xff\xff\xff\xff\xff",
                              11),
                  2001,
                  {2001, 2189},
                  true}),
    [](const ::testing::TestParamInfo<ReplyCase>& i) { return std::string(i.param.name); });

TEST(Business, SenderReportNamesItsOperationAndTheReceivedData) {
    BusinessRig rig;
    rig.server.next(answerThenAwaitClose(wireFrame(0x99, "<Serial#>77")));
    business::BusinessRequest r = test::decisionRequest();
    r.operation = "BusinessSendSearch()";
    r.reportCode = 2214;
    EXPECT_EQ(rig.exchange.exchange(r), 2073);
    ASSERT_EQ(rig.reportCodes(), (std::vector<int>{2073, 2202, 2214}));
    EXPECT_EQ(rig.errors.reports[2].text,
              "BusinessSendSearch(): failure in BusinessRecvMsg. ret=[2073], data=[<Serial#>77]");
}

TEST(Business, DeadRememberedServerIsSkippedThenAttemptsStartAtZero) {
    BusinessRig rig;
    // Entry 1 names an address nothing listens on.
    rig.config.agent.entries[1] = "127.0.0.2";
    rig.config.agent.count = 2;
    rig.config.connectCount = 3;
    rig.connections.businessIndex = 1;
    rig.server.next(answerThenAwaitClose(wireFrame(0x99, "<BusinessCode>2<Serial#>77")));
    EXPECT_EQ(rig.exchange.exchange(test::decisionRequest()), 0);
    EXPECT_EQ(rig.attempts, (std::vector<int>{1, 0}));
    EXPECT_EQ(rig.connections.businessIndex, 0);
    ASSERT_TRUE(rig.server.waitFinished(1, std::chrono::milliseconds(4000)));
}

TEST(Business, NoServerShowsTheSendersNoticeOrNone) {
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        BusinessRig rig;
        rig.config.agentPort = test::unusedPort();
        business::BusinessRequest r = test::decisionRequest();
        if (quiet)
            r.noServer.reset();
        EXPECT_EQ(rig.exchange.exchange(r), 1001);
        EXPECT_EQ(rig.attempts, (std::vector<int>{0, 0}));
        EXPECT_EQ(rig.label.text, quiet ? "" : kCommError);
        EXPECT_TRUE(rig.errors.reports.empty());
        EXPECT_FALSE(rig.gate.busy());
    }
}

TEST(Business, TheWholeExchangeHoldsTheGate) {
    BusinessRig rig;
    std::vector<bool> busy;
    rig.io.businessHandlers().set(0x39, "ResServiceTimeProc", [&](std::string_view) {
        busy.push_back(rig.gate.busy());
        return 0;
    });
    rig.server.next(answerThenAwaitClose(wireFrame(0x39, "<Time>5")));
    business::BusinessRequest r = test::decisionRequest();
    r.type = 0x38;
    EXPECT_EQ(rig.exchange.exchange(r), 0);
    EXPECT_EQ(busy, (std::vector<bool>{true}));
    EXPECT_FALSE(rig.gate.busy());
}

TEST(Business, TypeOutsideTheRequestTableGoesOutAsZero) {
    BusinessRig rig;
    rig.server.next(answerThenAwaitClose(wireFrame(0x99, "<BusinessCode>8<Serial#>1")));
    business::BusinessRequest r = test::decisionRequest();
    r.type = 0x21; // the cycle request belongs to the Agent channel
    EXPECT_EQ(rig.exchange.exchange(r), 0);
    ASSERT_TRUE(rig.server.waitFinished(1, std::chrono::milliseconds(4000)));
    EXPECT_EQ(rig.server.transcripts().at(0), wireFrame(0x00, r.body));
}

// The multi-record kinds: a handler per record frame, the last raising the
// done flag; an error reply ends the loop and keeps what was handled.
struct LoopCase {
    const char* name;
    std::string replies;
    int result;
    std::vector<std::string> handled;
    friend void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }
};

class LoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopTest, ReceivesUntilDoneOrFailureAndClearsTheFlag) {
    const LoopCase& c = GetParam();
    BusinessRig rig;
    bool done = true; // left raised by an earlier exchange: must not end this one early
    std::vector<std::string> handled;
    rig.io.businessHandlers().set(0x37, "ResFavSearchProc", [&](std::string_view body) {
        handled.emplace_back(body);
        if (body == "<End>")
            done = true;
        return 0;
    });
    rig.server.next(answerThenAwaitClose(c.replies));
    business::BusinessRequest r = test::decisionRequest();
    r.type = 0x36;
    r.done = &done;
    EXPECT_EQ(rig.exchange.exchange(r), c.result);
    EXPECT_EQ(handled, c.handled);
    EXPECT_FALSE(done);
    ASSERT_TRUE(rig.server.waitFinished(1, std::chrono::milliseconds(4000)));
}

INSTANTIATE_TEST_SUITE_P(
    Business, LoopTest,
    ::testing::Values(LoopCase{"AllRecords",
                               wireFrame(0x37, "<A>1") + wireFrame(0x37, "<A>2") + wireFrame(0x37, "<End>"),
                               0,
                               {"<A>1", "<A>2", "<End>"}},
                      LoopCase{"ErrorReplyEndsIt",
                               wireFrame(0x37, "<A>1") +
                                   wireFrame(0xF1, "<UserID>kim<Code>2901<ErrorDate>20240501120000<Desc>x") +
                                   wireFrame(0x37, "<End>"),
                               9999,
                               {"<A>1"}},
                      // The receive time-out ends a loop whose last record never comes.
                      LoopCase{"ServerFallsSilent", wireFrame(0x37, "<A>1"), 1002, {"<A>1"}}),
    [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });

} // namespace
