/*
 * Table tests for readTagValueBody and for toInt. readTagValueBody splits a body of <Tag>value
 * pairs according to a TagValueLayout, then either fills TagValues or returns a code with exactly
 * one report. Each Case names a layout, a body and the expected code. On success every value of
 * every tag index is checked; on failure only the report code and its text, converted back from
 * CP949, are compared.
 */
#include "agent/agent_layouts.h"
#include "net/tag_value_reader.h"
#include "support/fakes.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

using namespace brimlo;

namespace {

const net::TagValueLayout& kError = agent::errorReplyLayout();
const net::TagValueLayout& kLogin = agent::loginReplyLayout();
// AgentIP and EvidenceIP may repeat up to 10 times; the ElevenListEntries row goes one past that
// limit.
const net::TagValueLayout kConf("ResNewConfProc", {{"ConfDate"}, {"AgentIP", 10}, {"EvidenceIP", 10}, {"TSAIP"}}, 2039);
// Name and Phone may both be left out, but not one of them alone, as the three OptionalGroup rows
// show.
const net::TagValueLayout kOptional("ResConcernSellBuyProc", {{"Serial#"}, {"Price"}, {"Name"}, {"Phone"}}, 2052, 2);

struct Case {
    const char* name;
    const net::TagValueLayout* layout;
    std::string body;
    int code;
    std::vector<std::vector<std::string>> values; // per tag, all occurrences
    // For the catalogue marker, the recorded text is compared raw to the literal marker; any other
    // report text is first converted from CP949.
    std::string report;                           // UTF-8; "" for none, "<catalogue>" for catalogue text
    // Test lists and failures show the case by name instead of its bytes.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class Reader : public ::testing::TestWithParam<Case> {};

TEST_P(Reader, ReadsOrRefuses) {
    const Case& c = GetParam();
    test::RecordingErrorSink errors;
    net::TagValues values;
    // Bodies of 1024 bytes or more are refused with 2300 without being read. LongestAcceptedBody
    // reaches 1023 bytes with 28 bytes of tags plus 995 of value.
    int rc = net::readTagValueBody(*c.layout, c.body, errors, values);
    EXPECT_EQ(rc, c.code);
    if (c.code == 0) {
        EXPECT_TRUE(errors.reports.empty());
        for (std::size_t t = 0; t < c.values.size(); ++t) {
            // Each tag must hold exactly as many occurrences as the row lists, and in that order.
            ASSERT_EQ(values.count(static_cast<int>(t)), static_cast<int>(c.values[t].size())) << "tag " << t;
            for (std::size_t k = 0; k < c.values[t].size(); ++k)
                EXPECT_EQ(values.value(static_cast<int>(t), static_cast<int>(k)), c.values[t][k]);
        }
    } else {
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports[0].code, c.code);
        if (c.report == "<catalogue>")
            EXPECT_EQ(errors.reports[0].text, "<catalogue>");
        else
            EXPECT_EQ(text::fromCp949(errors.reports[0].text), c.report);
    }
}

// A tag that is not expected next is absorbed into the previous value, and the last tag's value
// runs to the end of the body, blanks and tags included. A first byte other than '<' gives 2075
// with that byte in hex. A wrong first tag gives 2031, with an overlong tag shown cut to 29
// characters. Too few tags, an unclosed tag, an empty body or a half-present optional group give
// 2077.
INSTANTIATE_TEST_SUITE_P(
    Bodies, Reader,
    ::testing::Values(
        Case{"FourValuesLastRunsToEnd",
             &kError,
             "<UserID>kim<Code>3001<ErrorDate>20261212093000<Desc>two words",
             0,
             {{"kim"}, {"3001"}, {"20261212093000"}, {"two words"}},
             ""},
        Case{"LastValueKeepsTrailingBlanks",
             &kError,
             "<UserID>kim<Code>1<ErrorDate>d<Desc>end  ",
             0,
             {{"kim"}, {"1"}, {"d"}, {"end  "}},
             ""},
        Case{"UnexpectedTagIsAbsorbed",
             &kError,
             "<UserID>kim<X>y<Code>3001<ErrorDate>d<Desc>x",
             0,
             {{"kim<X>y"}, {"3001"}, {"d"}, {"x"}},
             ""},
        Case{"LaterTagOutOfOrderIsAbsorbed",
             &kError,
             "<UserID>kim<ErrorDate>d<Code>1<ErrorDate>e<Desc>x",
             0,
             {{"kim<ErrorDate>d"}, {"1"}, {"e"}, {"x"}},
             ""},
        Case{"LastTagMayHoldTagsItself", &kLogin, "<UserName>a<VersionOK>1<OTP><b>c", 0, {{"a"}, {"1"}, {"<b>c"}}, ""},
        Case{"RepeatedListTags",
             &kConf,
             "<ConfDate>20260101000000<AgentIP>10.0.0.1<AgentIP>10.0.0.2<EvidenceIP>10.0.0.3<TSAIP>10.0.0.4",
             0,
             {{"20260101000000"}, {"10.0.0.1", "10.0.0.2"}, {"10.0.0.3"}, {"10.0.0.4"}},
             ""},
        Case{"OptionalGroupAbsent", &kOptional, "<Serial#>123<Price>15000", 0, {{"123"}, {"15000"}}, ""},
        Case{"OptionalGroupPresent",
             &kOptional,
             "<Serial#>123<Price>15000<Name>lee<Phone>010",
             0,
             {{"123"}, {"15000"}, {"lee"}, {"010"}},
             ""},
        Case{"OptionalGroupHalfPresent",
             &kOptional,
             "<Serial#>123<Price>15000<Name>lee",
             2077,
             {},
             "ResConcernSellBuyProc: Data의 delimiter 갯수가 맞지않다. DelimiterCount=[3], Delimiter=[Name]"},
        Case{"LeadingBlank",
             &kLogin,
             " <UserName>a",
             2075,
             {},
             "ResLoginProc: Start delimiter mismatch('<'). data[0]=[20]"},
        Case{"FirstTagCode",
             &kLogin,
             "<UserNam>a<VersionOK>1<OTP>x",
             2031,
             {},
             "ResLoginProc: <UserName> delimiter mismatch. Delimiter=[UserNam]"},
        Case{"OverlongFirstTagIsShownCut",
             &kLogin,
             "<" + std::string(40, 'T') + ">a",
             2031,
             {},
             "ResLoginProc: <UserName> delimiter mismatch. Delimiter=[" + std::string(29, 'T') + "]"},
        Case{"TooFewTags",
             &kLogin,
             "<UserName>a<VersionOK>1",
             2077,
             {},
             "ResLoginProc: Data의 delimiter 갯수가 맞지않다. DelimiterCount=[2], Delimiter=[VersionOK]"},
        Case{"TagNeverClosed",
             &kLogin,
             "<UserName>a<VersionOK>1<OTP",
             2077,
             {},
             "ResLoginProc: 마지막 까지 '>'가 나오지 않았다. DelimiterCount=[2], Delimiter=[OTP]"},
        Case{"EmptyBody",
             &kLogin,
             "",
             2077,
             {},
             "ResLoginProc: Data의 delimiter 갯수가 맞지않다. DelimiterCount=[0], Delimiter=[]"},
        Case{"ElevenListEntries",
             &kConf,
             [] {
                 // Eleven AgentIP entries, one over the limit of 10, make the reader fail with
                 // 2077.
                 std::string b = "<ConfDate>d";
                 for (int i = 0; i < 11; ++i)
                     b += "<AgentIP>10.0.0." + std::to_string(i);
                 return b + "<EvidenceIP>e<TSAIP>t";
             }(),
             2077,
             {},
             "ResNewConfProc: Data의 delimiter 갯수가 넘었다. DelimiterCount=[2], Delimiter=[AgentIP]"},
        Case{"TooLongIsRefusedUnread", &kLogin, std::string(1024, 'x'), 2300, {}, "<catalogue>"},
        Case{"LongestAcceptedBody",
             &kLogin,
             "<UserName>a<VersionOK>1<OTP>" + std::string(1023 - 28, 'o'),
             0,
             {{"a"}, {"1"}, {std::string(1023 - 28, 'o')}},
             ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(ToInt, FollowsTheDecimalConversion) {
    struct Case {
        const char* in;
        int out;
    };
    for (Case c :
         {Case{"123", 123}, Case{"  -42x", -42}, Case{"+7", 7}, Case{"", 0}, Case{"abc", 0}, Case{"00123", 123},
          Case{"99999999999999999999", 2147483647}, Case{"-99999999999999999999", -2147483647 - 1}}) {
        EXPECT_EQ(net::toInt(c.in), c.out) << c.in;
    }
}
