/*
 * Drives business-result replies through the real send and receive of the Business exchange and
 * checks what each one leaves behind: the receive code, the status-line text and its blink kind,
 * the sound played, whether the trees' cycle ran and which codes were reported. A parameterised
 * suite covers each business code and each malformed body. Two plain tests pin the reply's two-tag
 * layout and the exact failure texts that ResBusinessOk reports. Each parameterised case builds
 * its own BusinessRig, so the fake server scripts exactly one reply and the recording sinks start
 * empty.
 */
#include "business/business_layouts.h"
#include "business_fixture.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

using namespace brimlo;
using test::BusinessRig;
using test::wireFrame;

namespace {

// One business-result reply through the real receive: what the status line
// says, which sound, whether the trees' cycle runs, what is reported.
struct OkCase {
    // gtest also uses this as the test-name suffix through the name generator below, so it must
    // stay a plain identifier with no spaces or signs.
    const char* name;
    std::string body;
    // The value BusinessRecvMsg must return: 0 for a well-formed body, otherwise the parser's own
    // error code.
    int result;
    std::string sound; // file; empty: none
    std::string text;  // status text; empty: the label is untouched
    bool cycle;
    // Codes expected in errors.reports, in the order they were reported.
    std::vector<int> reports;
    // Lets gtest print a failing case by its name instead of dumping the struct's bytes.
    friend void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }
};

class BusinessOkTest : public ::testing::TestWithParam<OkCase> {};

TEST_P(BusinessOkTest, AcknowledgesRunsTheCycleOrReports) {
    const OkCase& c = GetParam();
    BusinessRig rig;
    rig.cycleResult = 2181; // a failing cycle changes nothing of the result
    // The reply is a frame of type 0x99 carrying the case's body, which the scripted server sends
    // back on this connection.
    rig.server.next(test::replyWith(wireFrame(0x99, c.body)));
    int sock = -1;
    // The rig points its single Agent entry at the fake server's port, so the connect should
    // succeed at once and fill sock.
    ASSERT_EQ(rig.connections.ConnectBusinessWithRetry(sock), 0);
    ASSERT_EQ(rig.io.BusinessSendMsg(sock, 0x91, "<OTP>x"), 0);
    net::RecvBuffer buffer;
    EXPECT_EQ(rig.io.BusinessRecvMsg(sock, buffer), c.result);
    rig.connections.CloseBusinessServer(sock);

    // soundFiles strips the "/prog/Sound/" prefix, so a case names only the file; an empty sound
    // means nothing was played at all.
    EXPECT_EQ(rig.soundFiles(), c.sound.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sound});
    EXPECT_EQ(rig.label.text, c.text);
    // The blink kind is checked only when a text was shown, because an untouched label has no
    // blink to compare.
    if (!c.text.empty())
        EXPECT_EQ(rig.status.blinkKind(), 6);
    EXPECT_EQ(rig.cycles, c.cycle ? 1 : 0);
    EXPECT_EQ(rig.reportCodes(), c.reports);
}

// Builds a well-formed case with body "<BusinessCode>N<Serial#>77" and result 0; null sound or
// text become empty strings. A case that runs the cycle expects exactly one report, 2202, and the
// failing cycle's own 2181 never appears in it. For example, ok("Payment", 1, ...) sends
// "<BusinessCode>1<Serial#>77".
OkCase ok(const char* name, int code, const char* sound, const char* text, bool cycle) {
    return {name,  "<BusinessCode>" + std::to_string(code) + "<Serial#>77", 0, sound ? sound : "", text ? text : "",
            cycle, cycle ? std::vector<int>{2202} : std::vector<int>{}};
}

// Unknown code 8 is accepted silently: result 0, no sound, text, cycle or report. Every malformed
// body instead returns its parse code, which is reported and followed by 2202, with no sound, text
// or cycle. The 1000-digit serial of TooLong yields 2300.
INSTANTIATE_TEST_SUITE_P(
    Business, BusinessOkTest,
    ::testing::Values(
        ok("Payment", 1, "business_decision.wav", "결제확인 요청이 정상적으로 처리되었습니다.", true),
        ok("CodeRequest", 2, "business_authcode.wav", "인증코드 요청이 정상적으로 처리되었습니다.", false),
        ok("CodeInput", 3, "business_inputauthcode.wav", "인증코드 입력이 정상적으로 처리되었습니다.", true),
        // Receipt (4) and hand-over (5) have crossed sounds.
        ok("Receipt", 4, "business_undertaking.wav", "인수확인 요청이 정상적으로 처리되었습니다.", true),
        ok("HandOver", 5, "business_transfer.wav", "인계확인 요청이 정상적으로 처리되었습니다.", true),
        ok("Complaint", 6, "business_complaint.wav", "신고하기 요청이 정상적으로 처리되었습니다.", false),
        ok("Registration", 7, "business_reg_success.wav", "물품등록에 성공했습니다. ", false),
        ok("Unknown", 8, nullptr, nullptr, false),
        OkCase{"EndsAtSerialTag", "<BusinessCode>1<Serial#>", 2077, "", "", false, {2077, 2202}},
        OkCase{"NoSerialTag", "<BusinessCode>1", 2077, "", "", false, {2077, 2202}},
        OkCase{"WrongFirstTag", "<Code>1<Serial#>77", 2073, "", "", false, {2073, 2202}},
        OkCase{"TooLong", "<BusinessCode>1<Serial#>" + std::string(1000, '7'), 2300, "", "", false, {2300, 2202}},
        OkCase{"NoStartDelimiter", "BusinessCode>1<Serial#>77", 2075, "", "", false, {2075, 2202}}),
    [](const ::testing::TestParamInfo<OkCase>& i) { return std::string(i.param.name); });

// The code 2073 expected here matches the WrongFirstTag case above.
TEST(BusinessOk, LayoutReadsTheCodeThenTheSerialToTheEnd) {
    const net::TagValueLayout& layout = business::businessOkLayout();
    ASSERT_EQ(layout.tags().size(), 2u);
    EXPECT_EQ(layout.tags()[0].name, "BusinessCode");
    EXPECT_EQ(layout.tags()[1].name, "Serial#");
    EXPECT_EQ(layout.firstTagCode(), 2073);
    test::RecordingErrorSink errors;
    net::TagValues values;
    // " 3x" still reads as 3 through toInt, and the last tag takes the rest of the body even when
    // a second BusinessCode tag appears in it.
    ASSERT_EQ(net::readTagValueBody(layout, "<BusinessCode> 3x<Serial#>77<BusinessCode>9", errors, values), 0);
    EXPECT_EQ(net::toInt(values.value(0)), 3);
    EXPECT_EQ(values.value(1), "77<BusinessCode>9");
}

// Each malformed body must make ResBusinessOk return nonzero, set code to 0 and file exactly one
// report. The last case shows the first byte, a space, printed as 20 in hex.
TEST(BusinessOk, FailureTextsNameTheHandler) {
    test::RecordingErrorSink errors;
    base::Config config;
    test::FakeTimers timers;
    test::FakeLabel label;
    test::FakeSound sound;
    ui::StatusLine status(config, "/prog/", timers, label, sound);
    const std::pair<std::string, std::string> cases[] = {
        {"<BusinessCode>1<Serial#>",
         "ResBusinessOk: 마지막 까지 '>'가 나오지 않았다. DelimiterCount=[1], Delimiter=[Serial#]"},
        {"<BusinessCode>1<Seri",
         "ResBusinessOk: 마지막 까지 '>'가 나오지 않았다. DelimiterCount=[1], Delimiter=[Seri]"},
        {"<Business>1<Serial#>2", "ResBusinessOk: <BusinessCode> delimiter mismatch. Delimiter=[Business]"},
        {" <BusinessCode>1", "ResBusinessOk: Start delimiter mismatch('<'). data[0]=[20]"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        // Cleared on each pass so the size check sees only the report of the current body.
        errors.reports.clear();
        // Starts at -1 so the check below proves the function writes 0 on failure rather than
        // leaving code alone.
        int code = -1;
        EXPECT_NE(business::ResBusinessOk(body, code, errors, status), 0);
        EXPECT_EQ(code, 0);
        ASSERT_EQ(errors.reports.size(), 1u);
        // Report texts are stored in CP949, so they are converted back before being compared with
        // the UTF-8 literal.
        EXPECT_EQ(text::fromCp949(errors.reports[0].text), expected);
    }
    // The serial is the rest of the body, whatever it holds.
    int code = 0;
    // "7<x>8" is taken whole as the serial, so a tag-like piece after Serial# is not an error.
    EXPECT_EQ(business::ResBusinessOk("<BusinessCode>5<Serial#>7<x>8", code, errors, status), 0);
    EXPECT_EQ(code, 5);
}

} // namespace
