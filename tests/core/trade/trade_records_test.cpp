/*
 * Tests TradeRecords::ResConcernSellBuyProc, which parses a tagged trade body. It stores a row in
 * one of the incoming tables 9 to 16, or announces and stores a concern message, or refuses the
 * body with an error code sent to the sink. A parameterised table maps each type, step and body
 * shape to the result code, target table, stored serial and display text. Fixture tests then cover
 * the length limit, column contents, arrival order, cutting of overlong values and the concern
 * path. TradeTables' append and clear rules close the file.
 */
#include "support/fakes.h"
#include "text/cp949.h"
#include "trade/trade_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brimlo;

namespace {

// Keeps every announcement and stored message, so tests can check the concern path and that
// table-bound kinds stay silent.
struct RecordingMessages : base::MessageSeam {
    void AnnounceArrival(const std::string& text, int kind) override { announced.push_back({kind, text}); }
    void storeMessage(int code, const std::string& date, const std::string& text) override {
        stored.push_back({code, date + "|" + text});
    }
    std::vector<std::pair<int, std::string>> announced;
    std::vector<std::pair<int, std::string>> stored;
};

// Builds the six-tag body in the tag order the records expect; ten() appends the four contact tags
// after it.
std::string six(const std::string& serial, const std::string& price, const std::string& title = "Long Sword") {
    return "<Serial#>" + serial + "<Title>" + title + "<GameName>GameA<ServerName>S1<Category>item<Price>" + price;
}
std::string ten(const std::string& serial, const std::string& price, const std::string& phone = "010-1234") {
    return six(serial, price) + "<SFCode>SF1<BFCode>BF1<Name>Kim<Phone>" + phone;
}

// In the cases, type 1 is a concern, 2 a sell and 3 a buy, and kind is the step from 1 to 3.
struct RecordCase {
    const char* name;
    int type, kind;
    std::string body;
    int rc;
    int table;               // incoming table expected to get the row; 0 none
    std::string serialText;  // of the stored row
    std::string displayUtf8; // of the stored row
    // Test lists and failures show the case by name instead of its bytes.
    friend void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }
};

class RecordsTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordsTest, StoresOrRefuses) {
    const RecordCase& c = GetParam();
    trade::TradeTables tables;
    test::RecordingErrorSink errors;
    RecordingMessages messages;
    // A fixed clock, so stored messages carry a known date.
    trade::TradeRecords records(tables, errors, messages, [] { return std::string("20240102030405"); });

    EXPECT_EQ(records.ResConcernSellBuyProc(c.type, c.kind, c.body), c.rc);
    // Checks all sixteen tables, so a row in the wrong table, or in more than one, fails.
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(tables.rowCount(n), n == c.table ? 1u : 0u) << "table " << n;
    if (c.rc != 0) {
        ASSERT_FALSE(errors.reports.empty());
        EXPECT_EQ(errors.reports.back().code, c.rc);
    } else {
        EXPECT_TRUE(errors.reports.empty());
    }
    if (c.table) {
        const auto& t = tables.table(c.table);
        // The type column keeps the trade's type: 2 for the sell tables, 3 for the buy tables.
        EXPECT_EQ(t.type[0], static_cast<unsigned>(c.type));
        EXPECT_EQ(t.serial[0], c.serialText);
        EXPECT_EQ(text::fromCp949(t.display[0]), c.displayUtf8);
    }
    // No table-bound kind announces anything; only the concern case in the fixture tests does.
    EXPECT_TRUE(messages.announced.empty());
}

// Long display form: serial, game, server, grouped price with 원, then name and phone, then the SF
// and BF codes prefixed with 판매 and 구매.
const std::string kLong = "[123]GameA/S1/15,000원/Kim/010-1234/판매SF1/구매BF1";

// Step 1 accepts only six tags and step 3 only ten. Step 2 takes either: the long form goes one
// table further (sell 11, buy 15) than the short form (10, 14). Leading zeros are dropped from the
// serial. An empty value at the end of the body, or a body that ends inside the contact group, is
// refused with 2077. An empty price followed by more tags is kept and shows only 원. 2300 is the
// over-length refusal, 2075 a body not starting with '<', and 2052 a wrong first tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsTest,
    ::testing::Values(
        RecordCase{"Sell1Six", 2, 1, six("123", "15000"), 0, 9, "123", "[123]GameA/S1/15,000원"},
        RecordCase{"Sell1TenRefused", 2, 1, ten("123", "15000"), 2077, 0, "", ""},
        RecordCase{"Sell2TenLongForm", 2, 2, ten("123", "15000"), 0, 11, "123", kLong},
        RecordCase{"Sell2SixShortForm", 2, 2, six("123", "15000"), 0, 10, "123", "[123]GameA/S1/15,000원"},
        RecordCase{"Sell3SixRefused", 2, 3, six("123", "15000"), 2077, 0, "", ""},
        RecordCase{"Sell3Ten", 2, 3, ten("123", "15000"), 0, 12, "123", kLong},
        RecordCase{"Buy1Six", 3, 1, six("7", "999"), 0, 13, "7", "[7]GameA/S1/999원"},
        RecordCase{"Buy2Six", 3, 2, six("7", "1000"), 0, 14, "7", "[7]GameA/S1/1,000원"},
        RecordCase{"Buy2Ten", 3, 2, ten("123", "15000"), 0, 15, "123", kLong},
        RecordCase{"Buy3SixRefused", 3, 3, six("123", "15000"), 2077, 0, "", ""},
        RecordCase{"Buy3Ten", 3, 3, ten("123", "15000"), 0, 16, "123", kLong},
        RecordCase{"LeadingZeros", 2, 1, six("00123", "15000"), 0, 9, "123", "[123]GameA/S1/15,000원"},
        RecordCase{"EmptyPhoneAtEnd", 2, 2, ten("123", "15000", ""), 2077, 0, "", ""},
        RecordCase{"EmptyPriceAtEnd", 2, 1, six("123", ""), 2077, 0, "", ""},
        RecordCase{"EmptyPriceBeforeGroup", 2, 2,
                   "<Serial#>1<Title>t<GameName>G<ServerName>S<Category>c<Price><SFCode>a<BFCode>b<Name>N<Phone>1", 0,
                   11, "1", "[1]G/S/원/N/1/판매a/구매b"},
        RecordCase{"EndsInsideOptionalGroup", 2, 2, six("1", "5") + "<SFCode>a<BFCode>b", 2077, 0, "", ""},
        RecordCase{"PriceOfTwentyFiveDigits", 2, 1, six("1", "1234567890123456789012345"), 0, 9, "1",
                   "[1]GameA/S1/1,234,567,890,123,456,789,012,345원"},
        RecordCase{"TooLong", 2, 1, six("1", std::string(1020, '1')), 2300, 0, "", ""},
        RecordCase{"NoStartDelimiter", 2, 1, " " + six("1", "5"), 2075, 0, "", ""},
        RecordCase{"WrongFirstTag", 2, 1, "<Serial>1<Title>t<GameName>G<ServerName>S<Category>c<Price>5", 2052, 0, "",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One TradeRecords shared over the fixture's tables, so calls within a test accumulate rows.
class RecordFixture : public ::testing::Test {
protected:
    trade::TradeTables tables;
    test::RecordingErrorSink errors;
    RecordingMessages messages;
    trade::TradeRecords records{tables, errors, messages, [] { return std::string("20240102030405"); }};
};

// 1024 bytes is refused with 2300 and adds no row; the same body one byte shorter parses normally.
TEST_F(RecordFixture, BodyOfExactly1024BytesIsRefusedUnread) {
    std::string body = six("1", "5");
    // Pads the price with nines up to exactly 1024 bytes, so the body is well formed apart from
    // its length.
    body += std::string(1024 - body.size(), '9');
    ASSERT_EQ(body.size(), 1024u);
    EXPECT_EQ(records.ResConcernSellBuyProc(2, 1, body), 2300);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].code, 2300);
    // One byte less is read.
    body.pop_back();
    EXPECT_EQ(records.ResConcernSellBuyProc(2, 1, body), 0);
    EXPECT_EQ(tables.rowCount(9), 1u);
}

// The title holds '<' and '>' yet is kept whole: a value runs up to the next expected tag, not the
// next '<'.
TEST_F(RecordFixture, TagLikeTitleIsKeptAndRowKeepsEveryColumn) {
    const std::string name = text::toCp949("김철수");
    const std::string body = "<Serial#>42<Title><b>Big</b> sword<GameName>G<ServerName>S<Category>acc<Price>2500"
                             "<SFCode>S9<BFCode>B9<Name>" +
                             name + "<Phone>010";
    // Buy step two with contact data lands in table 15.
    ASSERT_EQ(records.ResConcernSellBuyProc(3, 2, body), 0);
    const auto& t = tables.table(15);
    ASSERT_EQ(t.rows(), 1u);
    EXPECT_EQ(t.Title[0], "<b>Big</b> sword");
    EXPECT_EQ(t.GameName[0], "G");
    EXPECT_EQ(t.ServerName[0], "S");
    EXPECT_EQ(t.Category[0], "acc");
    EXPECT_EQ(t.Price[0], "2500");
    EXPECT_EQ(t.Name[0], name);
    EXPECT_EQ(t.Phone[0], "010");
    EXPECT_EQ(text::fromCp949(t.display[0]), "[42]G/S/2,500원/김철수/010/판매S9/구매B9");
}

TEST_F(RecordFixture, RowsKeepArrivalOrder) {
    for (const char* s : {"3", "1", "2"})
        ASSERT_EQ(records.ResConcernSellBuyProc(2, 1, six(s, "5")), 0);
    // Rows keep arrival order; serials are not sorted.
    EXPECT_EQ(tables.table(9).serial, (std::vector<std::string>{"3", "1", "2"}));
}

TEST_F(RecordFixture, OverlongValuesAreCutToTheirFieldOnCharacterBoundaries) {
    // 200 two-byte characters: the 256-byte title keeps 127 of them (254
    // bytes) rather than half of the 128th.
    std::string korean;
    // Each toCp949("검") adds two bytes, so the title is 400 bytes long.
    for (int i = 0; i < 200; ++i)
        korean += text::toCp949("검");
    // An 80-byte game name and a 40-byte price, which the record cuts to 49 and 29 bytes.
    const std::string body = "<Serial#>1<Title>" + korean + "<GameName>" + std::string(80, 'g') +
                             "<ServerName>S<Category>c<Price>" + std::string(40, '1');
    ASSERT_EQ(records.ResConcernSellBuyProc(2, 1, body), 0);
    // lastRecord exposes the most recently parsed record; the table row is checked as well.
    const trade::TradeRecord& r = records.lastRecord();
    EXPECT_EQ(r.Title.size(), 254u);
    EXPECT_EQ(r.GameName.view(), std::string(49, 'g'));
    EXPECT_EQ(r.Price.view(), std::string(29, '1'));
    EXPECT_EQ(tables.table(9).Title[0].size(), 254u);
    // No '?' after decoding shows that no half character was kept at the cut.
    EXPECT_EQ(text::fromCp949(tables.table(9).Title[0]).find('?'), std::string::npos);
}

TEST_F(RecordFixture, ConcernIsAnnouncedAndStoredWithoutARow) {
    const std::string body =
        "<Serial#>5<Title>t<GameName>GameA<ServerName>S1<Category>" + text::toCp949("아이템") + "<Price>1000";
    // A concern is announced with kind 2, and stored under code 4000 with the clock's date and the
    // same text; it adds no table row.
    ASSERT_EQ(records.ResConcernSellBuyProc(1, 0, body), 0);
    const std::string expected = text::toCp949("[5]GameA/S1/아이템/1,000원");
    ASSERT_EQ(messages.announced.size(), 1u);
    EXPECT_EQ(messages.announced[0], (std::pair<int, std::string>{2, expected}));
    ASSERT_EQ(messages.stored.size(), 1u);
    EXPECT_EQ(messages.stored[0], (std::pair<int, std::string>{4000, "20240102030405|" + expected}));
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(tables.rowCount(n), 0u);
}

TEST_F(RecordFixture, FailedConcernIsNotAnnounced) {
    // A ten-tag concern is refused by the tag-count check; the report quotes the count of ten and
    // the Phone tag.
    EXPECT_EQ(records.ResConcernSellBuyProc(1, 0, ten("5", "1000")), 2077);
    EXPECT_TRUE(messages.announced.empty());
    EXPECT_TRUE(messages.stored.empty());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_NE(text::fromCp949(errors.reports[0].text)
                  .find("ResConcernSellBuyProc: Data의 delimiter 갯수가 맞지않다. DelimiterCount=[10], "
                        "Delimiter=[Phone]"),
              std::string::npos)
        << text::fromCp949(errors.reports[0].text);
}

// AppendTradeRow returns the new row's index (0, then 1) and -1 for a table outside 1 to 16. All
// columns grow together, and a new row's type starts at 0.
TEST(TradeTables, AppendAndClear) {
    trade::TradeTables t;
    EXPECT_EQ(t.AppendTradeRow(3), 0);
    EXPECT_EQ(t.AppendTradeRow(3), 1);
    EXPECT_EQ(t.rowCount(3), 2u);
    EXPECT_EQ(t.table(3).display.size(), 2u);
    EXPECT_EQ(t.table(3).type[1], 0u);
    EXPECT_EQ(t.AppendTradeRow(0), -1);
    EXPECT_EQ(t.AppendTradeRow(17), -1);
    // Clearing empties every column of the table, not just its count.
    t.ClearTradeTable(3);
    EXPECT_EQ(t.rowCount(3), 0u);
    EXPECT_TRUE(t.table(3).serial.empty());
}

} // namespace
