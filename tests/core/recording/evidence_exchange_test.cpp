/*
 * Tests the start of an evidence recording: first the two reply parsers on their own, then the
 * whole exchange over real connection objects against a byte-scripted server. readEvidenceInfo
 * turns an info reply body into a StartParams block, and checkEvidenceOk accepts only an exact
 * acknowledgement, each returning a code and reporting some failures to an error sink.
 * startExchange sends the request frame, waits for the info reply and fills the caller's block
 * only on success. It copies in the registered callbacks and the serial as the file prefix, and
 * closes the evidence socket whether it succeeds or fails. The fixture's stub error-reply handler
 * counts error replies and can simulate a forced logout.
 */
#include "base/codes.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "recording/evidence_exchange.h"
#include "support/fake_server.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "text/cp949.h"
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimlo::recording {
namespace {

// The two stubs are never called. Only their addresses matter, because the start test checks that
// they are copied into the block.
int onError(const CaptureErrorReport*) {
    return 0;
}
int onProgress(const CaptureProgressReport*) {
    return 0;
}

// result is the parser's return code, and reports lists the codes the parser reports itself. Codes
// reported by its caller are checked in the exchange tests.
struct ReplyCase {
    const char* name;
    std::string body;
    int result;
    std::vector<int> reports; // codes the handler itself reports
    StartParams expected;     // checked only on success
};

// Builds an expected block. The wire values are inverted in the cases below: StillFullSize "0"
// expects full = 1, and IsOldData "1" expects old = false.
StartParams params(int w, int h, int fps, int still, int full, std::array<int, 4> c, bool old) {
    StartParams p;
    p.params.Width = w;
    p.params.Height = h;
    p.params.iFramePerSecond = fps;
    p.params.iStillShotPeriod = still;
    p.params.StillFullSize = full;
    for (int i = 0; i < 4; ++i)
        p.params.StillCoordinates[i] = c[i];
    p.oldData = old;
    return p;
}

// Width 640, height 480, rate 5 and still period 10 stay fixed, while the full-size flag, the
// coordinate list and the old-data flag vary.
std::string infoBody(const char* full, const char* coords, const char* old) {
    return std::string("<Width>640<Height>480<F/S>5<StillShot>10<StillFullSize>") + full + "<StillCoordinates>" +
           coords + "<IsOldData>" + old;
}

TEST(ResEvidenceInfo, RepliesAsOneTable) {
    // When StillFullSize on the wire is 0, the coordinates are not read. Otherwise the list is
    // comma-separated, the trailing comma is optional, a fifth value is ignored and a value may
    // have up to seven characters. Some refusals return a code without reporting it (2060 for
    // StillFullSize 2, 2061 for IsOldData 2). A 1024-byte body is already too long.
    const std::vector<ReplyCase> cases = {
        {"WholeScreenListNotRead", infoBody("0", "0", "1"), 0, {}, params(640, 480, 5, 10, 1, {0, 0, 0, 0}, false)},
        {"RectangleFourCommaEnded",
         infoBody("1", "10,20,300,400,", "0"),
         0,
         {},
         params(640, 480, 5, 10, 0, {10, 20, 300, 400}, true)},
        {"LastCoordinateWithoutComma",
         infoBody("1", "10,20,300,400", "0"),
         0,
         {},
         params(640, 480, 5, 10, 0, {10, 20, 300, 400}, true)},
        {"FifthCoordinateIgnored",
         infoBody("1", "1,2,3,4,5,", "1"),
         0,
         {},
         params(640, 480, 5, 10, 0, {1, 2, 3, 4}, false)},
        {"SevenCharacterCoordinate",
         infoBody("1", "1234567,2,3,4,", "1"),
         0,
         {},
         params(640, 480, 5, 10, 0, {1234567, 2, 3, 4}, false)},
        {"EightCharacterCoordinateRefused", infoBody("1", "12345678,2,3,4,", "1"), 2060, {2060}, {}},
        {"StillFullSizeTwo", infoBody("2", "0", "1"), 2060, {}, {}},
        {"IsOldDataTwo", infoBody("0", "0", "2"), 2061, {}, {}},
        {"WideInsteadOfWidth", "<Wide>640<Height>480", 2062, {2062}, {}},
        {"NoStartDelimiter", "Width>640", code::NoStartDelimiter, {code::NoStartDelimiter}, {}},
        {"EndsAtLastTag", infoBody("0", "0", ""), code::UnclosedTag, {code::UnclosedTag}, {}},
        {"EmptyBody", "", code::UnclosedTag, {code::UnclosedTag}, {}},
        {"BodyOf1024Bytes",
         infoBody("0", "0", "1") + std::string(1024 - infoBody("0", "0", "1").size(), '1'),
         code::BodyTooLong,
         {code::BodyTooLong},
         {}},
    };
    // Each case gets a fresh sink, and the fields are compared only when the parser succeeded.
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingErrorSink errors;
        StartParams got;
        EXPECT_EQ(readEvidenceInfo(c.body, errors, got), c.result);
        std::vector<int> codes;
        for (const auto& r : errors.reports)
            codes.push_back(r.code);
        EXPECT_EQ(codes, c.reports);
        if (c.result != 0)
            continue;
        const CaptureParams& p = got.params;
        const CaptureParams& e = c.expected.params;
        EXPECT_EQ(p.Width, e.Width);
        EXPECT_EQ(p.Height, e.Height);
        EXPECT_EQ(p.iFramePerSecond, e.iFramePerSecond);
        EXPECT_EQ(p.iStillShotPeriod, e.iStillShotPeriod);
        EXPECT_EQ(p.StillFullSize, e.StillFullSize);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p.StillCoordinates[i], e.StillCoordinates[i]) << i;
        EXPECT_EQ(got.oldData, c.expected.oldData);
    }
}

TEST(ResEvidence, AcknowledgementsAsOneTable) {
    // Only the exact body "<EvidenceOK>" gives 0. A different tag and a trailing extra byte are
    // returned without being reported, while a missing "<" or ">" is reported.
    const struct {
        const char* name;
        std::string body;
        int result;
        std::vector<int> reports;
    } cases[] = {
        {"EvidenceOk", "<EvidenceOK>", 0, {}},
        {"OtherTagText", "<EvidenceNO>", 2067, {}},
        {"OneByteMore", "<EvidenceOK>x", code::BodyTooLong, {}},
        {"NoStartDelimiter", "xEvidenceOK>", code::NoStartDelimiter, {code::NoStartDelimiter}},
        {"NoClosingDelimiter", "<EvidenceOKx", code::UnclosedTag, {code::UnclosedTag}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingErrorSink errors;
        EXPECT_EQ(checkEvidenceOk(c.body, errors), c.result);
        std::vector<int> codes;
        for (const auto& r : errors.reports)
            codes.push_back(r.code);
        EXPECT_EQ(codes, c.reports);
    }
}

// The start exchange on the view's connection objects against a
// byte-scripted Evidence server.
class StartExchange : public ::testing::Test {
protected:
    // Points the single evidence entry at the fake server's port. The stub error handler returns
    // ForcedLogout, and counts a logout, only when forcedLogout is set; otherwise it returns 0.
    StartExchange() {
        config.evidence.entries[0] = "127.0.0.1";
        config.evidence.count = 1;
        config.evidencePort = server.port();
        config.connectCount = 1;
        exchange.setCallbacks(onError, onProgress);
        exchange.setEvidenceFolder(folder.path());
        io.evidenceHandlers().set(net::msg::Error, "ResErrorProc", [this](std::string_view) {
            ++errorReplies;
            if (forcedLogout)
                ++logouts;
            return forcedLogout ? code::ForcedLogout : 0;
        });
    }
    StartRequest request() { return {"OTP1", "kim", "10001", 'S', 2}; }
    std::vector<int> codes() const {
        std::vector<int> c;
        for (const auto& r : errors.reports)
            c.push_back(r.code);
        return c;
    }

    test::FakeServer server;
    test::TempDir folder;
    base::Config config;
    net::Connections connections{config, net::Timeouts{1000, 300, 3000}};
    test::RecordingErrorSink errors;
    net::MessageIo io{connections, errors};
    test::FakeTimers timers;
    test::FakeLabel label;
    test::FakeSound sound;
    ui::StatusLine status{config, "/opt/brimlo/", timers, label, sound};
    EvidenceExchange exchange{connections, io, errors, status};
    int errorReplies = 0, logouts = 0;
    bool forcedLogout = false;
};

TEST_F(StartExchange, SendsTheRequestAndFillsTheBlockWithCallbacksAndPrefix) {
    // The request frame is type 0x61 and carries OTP, user id, serial and evidence type. The
    // request's last field does not appear on the wire.
    server.next(test::replyWith(test::wireFrame(0x62, infoBody("1", "10,20,300,400,", "0"))));
    StartParams out;
    ASSERT_EQ(exchange.startExchange(request(), out), 0);
    ASSERT_TRUE(server.waitFinished(1));
    EXPECT_EQ(server.transcripts()[0], test::wireFrame(0x61, "<OTP>OTP1<UserID>kim<Serial#>10001<EvidenceType>S"));
    EXPECT_EQ(out.params.Width, 640);
    EXPECT_EQ(out.params.StillCoordinates[3], 400);
    EXPECT_TRUE(out.oldData);
    EXPECT_STREQ(out.params.FilePrefix, "10001");
    EXPECT_EQ(out.params.CB_NotifyError, &onError);
    EXPECT_EQ(out.params.OnCaptureProgress, &onProgress);
    // The evidence socket is closed after a successful start, leaving -1.
    EXPECT_EQ(connections.evidenceSocket, -1);
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(StartExchange, FailuresAsOneTable) {
    // An empty reply means the server reads the request and then reads until the client closes,
    // never answering.
    const struct {
        const char* name;
        std::string reply; // empty: the server reads and says nothing
        int result;
        std::vector<int> reports;
        const char* status;
    } cases[] = {
        {"Silence", "", code::Timeout, {code::Timeout, 2183}, "녹화 서버 통신 이상발생(RECV)"},
        {"ErrorReply",
         test::wireFrame(0xF1, "<UserID>kim<Code>3333<ErrorDate>x<Desc>y"),
         code::ErrorReplyShown,
         {},
         ""},
        {"OtherReplyType",
         test::wireFrame(0x64, "<EvidenceOK>"),
         2023,
         {2023},
         "녹화 모듈 설정 오류발생. 잠시후 다시 녹화해 주세요"},
        {"RefusedByHandler",
         test::wireFrame(0x62, infoBody("2", "0", "1")),
         2023,
         {2199, 2023},
         "녹화 모듈 설정 오류발생. 잠시후 다시 녹화해 주세요"},
        {"NoRateNoPeriod",
         test::wireFrame(0x62, "<Width>640<Height>480<F/S>0<StillShot>0<StillFullSize>0"
                               "<StillCoordinates>0<IsOldData>1"),
         2023,
         {2023},
         "녹화 모듈 설정 오류발생. 잠시후 다시 녹화해 주세요"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by every row of the loop, so the reports and label are cleared
        // before each case.
        errors.reports.clear();
        label.text.clear();
        if (c.reply.empty())
            server.next([](test::FakeConn& conn) {
                conn.readFrame();
                conn.readAll();
            });
        else
            server.next(test::replyWith(c.reply));
        StartParams out;
        // The preset width of 77 must survive every failure, which shows the block is only written
        // once the whole start has succeeded.
        out.params.Width = 77;
        EXPECT_EQ(exchange.startExchange(request(), out), c.result);
        EXPECT_EQ(codes(), c.reports);
        EXPECT_EQ(label.text, c.status);
        EXPECT_EQ(out.params.Width, 77) << "a failed start leaves the caller's block alone";
        EXPECT_EQ(connections.evidenceSocket, -1);
    }
}

TEST_F(StartExchange, UnreachableServerSendsNothing) {
    config.evidencePort = test::unusedPort();
    StartParams out;
    // When the port has no listener, the start returns ConnectFailed, shows the server-fault text
    // and the server accepts no connection.
    EXPECT_EQ(exchange.startExchange(request(), out), code::ConnectFailed);
    EXPECT_EQ(label.text, "녹화 서버 이상. 잠시 후에 녹화해주세요");
    EXPECT_EQ(server.accepted(), 0);
}

TEST_F(StartExchange, LoginElsewhereReportsOnceAndLogsOutOnce) {
    forcedLogout = true;
    // The stub handler turns this error reply into ForcedLogout. The logout happens once, and the
    // reports are 7004 followed by 2183.
    server.next(test::replyWith(test::wireFrame(0xF1, "<UserID>kim<Code>9001<ErrorDate>x<Desc>y")));
    StartParams out;
    EXPECT_EQ(exchange.startExchange(request(), out), code::ForcedLogout);
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(codes(), (std::vector<int>{7004, 2183}));
}

TEST_F(StartExchange, SerialThatCannotNameFilesIsRefusedBeforeConnecting) {
    // A serial that is empty, contains a slash, is "..", or is 120 characters long is refused with
    // 3012. A 250-character folder component is refused the same way, and none of these attempts
    // connects.
    for (const std::string& serial : std::vector<std::string>{"", "10/01", "..", std::string(120, '1')}) {
        StartRequest r = request();
        r.serial = serial;
        StartParams out;
        EXPECT_EQ(exchange.startExchange(r, out), 3012) << serial;
    }
    exchange.setEvidenceFolder(folder.path() / std::string(250, 'a'));
    StartParams out;
    EXPECT_EQ(exchange.startExchange(request(), out), 3012);
    EXPECT_EQ(server.accepted(), 0);
}

} // namespace
} // namespace brimlo::recording
