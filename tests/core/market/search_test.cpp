/*
 * Exercises the market search from request to grid. searchBody turns a SearchQuery into the tagged
 * request text, SearchResults::ResSearchProc reads one tagged record per reply frame and reports
 * each refusal to an error sink, and MarketClient sends requests and pages through a MarketRig
 * whose server replays queued replies in order. The record numbers in a reply drive paging: a
 * first record numbered above the page size sets hasNext, and a record numbered 2 ends the page.
 * searchRow and searchRows then turn records into grid rows, with koreanUnits formatting
 * split-sale quantities.
 */
#include "market/search.h"

#include "market_rig.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace brimlo;
using namespace brimlo::market;
using test::cp;

namespace {

// ---- Request bodies ----

struct BodyCase {
    const char* name;
    SearchQuery query;
    std::string body;
    // PrintTo makes gtest label each instance with its name instead of dumping the struct's bytes.
    friend void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }
};

class SearchBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(SearchBody, IsTheRequestOfItsType) {
    // The whole body is compared as one string, so tag order, empty tags and the SearchType digit
    // all have to match.
    EXPECT_EQ(searchBody(GetParam().query), GetParam().body);
}

// The SearchType digit is 1 for Selective, 0 for All and 2 for Favourite; only All drops the game
// and server names and the item type.
INSTANTIATE_TEST_SUITE_P(
    Types, SearchBody,
    ::testing::Values(BodyCase{"Selective",
                               {'S', SearchType::Selective, cp("리니지"), cp("바츠"), 'M', 1, "10"},
                               "<Type>S<SearchType>1<SearchTerm><GameName>" + cp("리니지") + "<ServerName>" +
                                   cp("바츠") + "<ItemType>M<Page#>1<Count>10"},
                      // The all search names nothing and sends a bare <ItemType>.
                      BodyCase{"All",
                               {'B', SearchType::All, cp("리니지"), cp("바츠"), 'I', 3, "50"},
                               "<Type>B<SearchType>0<SearchTerm><GameName><ServerName><ItemType><Page#>3<Count>50"},
                      BodyCase{"Favourite",
                               {'S', SearchType::Favourite, cp("뮤"), cp("1서버"), 'A', 2, "20"},
                               "<Type>S<SearchType>2<SearchTerm><GameName>" + cp("뮤") + "<ServerName>" + cp("1서버") +
                                   "<ItemType>A<Page#>2<Count>20"}));

// ---- One record ----

std::string record(int no, int serial = 7001, const std::string& services = "", const std::string& type = "S",
                   const std::string& date = "20240520093015", const std::string& smallest = "1") {
    // Tags follow the order ResSearchProc reads them in, and service pairs are appended raw after
    // SmallestUnit; PartitionUnit is empty for type "S" and "1000000" otherwise, so record(5)
    // gives Search# 5 and Serial# 7001.
    return "<Search#>" + std::to_string(no) + "<Serial#>" + std::to_string(serial) + "<SellerID>lee<BuyerID><Type>" +
           type + "<GameName>" + cp("리니지") + "<ServerName>" + cp("바츠") + "<ItemType>M<Title>" +
           cp("아데나 팝니다") + "<ImmediateType>1<Step>10<ImageCount>0<Price>1500000" + "<CreateDate>" + date +
           "<PartitionUnit>" + (type == "S" ? "" : "1000000") + "<UnitPrice>5000<RemainUnit>12<SmallestUnit>" +
           smallest + services;
}

// rc 0 means the record is kept; any other rc is expected both as the return value and as the code
// of the single report.
struct RecordCase {
    const char* name;
    std::string body;
    int rc;
    // Counts ServiceType/ServiceTime pairs, not tags: three pairs give 3.
    int services;       // pairs read, on success
    // Left empty where only the code is checked.
    std::string report; // UTF-8 text of the report, on failure
    friend void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }
};

class SearchRecordReader : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SearchRecordReader, ReadsOrRefusesTheRecord) {
    const RecordCase& c = GetParam();
    test::RecordingErrorSink errors;
    SearchResults results;
    // A freshly begun page of 10 means records() holds only what this one body added.
    results.beginPage(10);
    EXPECT_EQ(results.ResSearchProc(c.body, errors), c.rc);
    if (c.rc == 0) {
        ASSERT_EQ(results.records().size(), 1u);
        EXPECT_EQ(static_cast<int>(results.records()[0].services.size()), c.services);
        EXPECT_TRUE(errors.reports.empty());
    } else {
        EXPECT_TRUE(results.records().empty());
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports[0].code, c.rc);
        // The sink holds CP949 text, so it is converted back to UTF-8 before comparing.
        if (!c.report.empty())
            EXPECT_EQ(text::fromCp949(errors.reports[0].text), c.report);
    }
}

// A single well-formed service pair; the cases below repeat it to reach the limit on pairs.
const std::string kPair = "<ServiceType>M1<ServiceTime>24";

INSTANTIATE_TEST_SUITE_P(
    Bodies, SearchRecordReader,
    ::testing::Values(
        RecordCase{"NoServices", record(5), 0, 0, ""},
        // Up to 14 bytes after SmallestUnit's tag are its value.
        RecordCase{"SmallestUnitFourteenBytes", record(5, 1, "", "S", "20240520093015", "12345678901234"), 0, 0, ""},
        RecordCase{"OnePair", record(5, 1, kPair), 0, 1, ""},
        RecordCase{"ThreePairs", record(5, 1, kPair + "<ServiceType>1<ServiceTime>12<ServiceType>H<ServiceTime>6"), 0,
                   3, ""},
        RecordCase{"FourthPair", record(5, 1, kPair + kPair + kPair + "<ServiceType>O<ServiceTime>1"), 2077, 0,
                   "ResSearchProc: Data의 delimiter 갯수가 잘못되었다. DelimiterCount=[24], Delimiter=[ServiceType]"},
        RecordCase{"EndsInsideAPair", record(5, 1, "<ServiceType>M1"), 2077, 0,
                   "ResSearchProc: Data의 delimiter 갯수가 맞지않다. DelimiterCount=[19], Delimiter=[ServiceType]"},
        RecordCase{"ServiceTimeTooLong", record(5, 1, "<ServiceType>M1<ServiceTime>240"), 2077, 0, ""},
        RecordCase{"Truncated", "<Search#>3<Serial#>4<SellerID>x", 2077, 0, ""},
        RecordCase{"FirstTagNamedSerial", "<Serial#>4<Search#>3", 2052, 0,
                   "ResSearchProc: <Serial#> delimiter mismatch. Delimiter=[Serial#]"},
        RecordCase{"NoStartDelimiter", "Search#>3", 2075, 0,
                   "ResSearchProc: Start delimiter mismatch('<'). data[0]=[53]"},
        RecordCase{"TooLong", record(5, 1, std::string(1100, 'x')), 2300, 0, ""},
        RecordCase{"Empty", "", 2077, 0, ""}));

// ---- Exchanges and paging ----

std::string page(int first, int count, int serialBase = 100) {
    // Builds count frames whose record numbers fall from first while serials rise from serialBase,
    // so page(3, 2, 200) gives records 3 and 2 with serials 200 and 201.
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += test::wireFrame(0x33, record(first - i, serialBase + i));
    return bytes;
}

TEST(SearchPaging, AFirstRecordAbovePageSizeEnablesNextAndTwoEndsThePage) {
    test::MarketRig r;
    // The three replies answer, in order, the first search, nextPage and previousPage.
    r.server.next(test::replyWith(page(11, 10, 100)));
    r.server.next(test::replyWith(page(3, 2, 200)));
    r.server.next(test::replyWith(page(11, 10, 100)));
    SearchQuery q{'S', SearchType::Selective, cp("리니지"), cp("바츠"), 'M', 1, "10"};
    EXPECT_EQ(r.client.startSearch(q), 0);
    EXPECT_EQ(r.client.results().records().size(), 10u);
    EXPECT_TRUE(r.client.paging().hasNext);
    EXPECT_FALSE(r.client.paging().hasPrevious);
    // linkColour gives the active link colour when a next page exists.
    EXPECT_EQ(MarketClient::linkColour(r.client.paging().hasNext), 0xFF0000u);

    EXPECT_EQ(r.client.nextPage(), 0);
    EXPECT_EQ(r.client.paging().page, 2);
    EXPECT_EQ(r.client.results().records().size(), 2u);
    EXPECT_EQ(r.client.results().records()[0].serial, 200);
    EXPECT_FALSE(r.client.paging().hasNext);
    EXPECT_TRUE(r.client.paging().hasPrevious);
    // No next page: the click only repaints.
    EXPECT_EQ(r.client.nextPage(), 0);
    // Only two requests reached the server, so a nextPage with hasNext false sends nothing.
    EXPECT_EQ(r.server.accepted(), 2);

    EXPECT_EQ(r.client.previousPage(), 0);
    EXPECT_EQ(r.client.paging().page, 1);
    EXPECT_FALSE(r.client.paging().hasPrevious);
    // Waiting for all three exchanges ensures every transcript has been captured before it is
    // compared.
    ASSERT_TRUE(r.server.waitFinished(3));
    auto t = r.server.transcripts();
    const std::string head =
        "<Type>S<SearchType>1<SearchTerm><GameName>" + cp("리니지") + "<ServerName>" + cp("바츠") + "<ItemType>M";
    EXPECT_EQ(t[0], test::wireFrame(0x32, head + "<Page#>1<Count>10"));
    EXPECT_EQ(t[1], test::wireFrame(0x32, head + "<Page#>2<Count>10"));
    // Going back re-requests page 1 instead of reusing rows; the three requests differ only in
    // Page#.
    EXPECT_EQ(t[2], test::wireFrame(0x32, head + "<Page#>1<Count>10"));
}

struct PagingCase {
    const char* name;
    std::string reply;
    // Number of records expected to remain after the reply is read.
    std::size_t records;
    bool next;
    friend void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }
};

class SearchPages : public ::testing::TestWithParam<PagingCase> {};

TEST_P(SearchPages, KeepTheRecordsAndTheNextFlag) {
    test::MarketRig r;
    r.server.next(test::replyWith(GetParam().reply));
    // An All search with empty names and a page size of 10, the size each PagingCase's numbers are
    // measured against.
    EXPECT_EQ(r.client.startSearch({'S', SearchType::All, "", "", 'T', 1, "10"}), 0);
    EXPECT_EQ(r.client.results().records().size(), GetParam().records);
    EXPECT_EQ(r.client.paging().hasNext, GetParam().next);
    // Stopping early at a record numbered 2 is a normal page end and reports nothing.
    EXPECT_TRUE(r.errors.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, SearchPages,
                         ::testing::Values(PagingCase{"ElevenFirst", page(11, 10), 10, true},
                                           PagingCase{"TenFirst", page(10, 9), 9, false},
                                           // Nothing after the record numbered 2 is read.
                                           PagingCase{"TwoEnds", page(4, 3) + page(9, 1), 3, false},
                                           PagingCase{"LoneOne", page(1, 1), 1, false},
                                           // The empty page: one frame carrying only its number 0.
                                           PagingCase{"EmptyPage", test::wireFrame(0x33, "<Search#>0"), 0, false}));

TEST(SearchFailure, ABrokenRecordKeepsEarlierRowsAndTellsTheMember) {
    test::MarketRig r;
    // Two good records followed by a frame whose first tag is Serial#, which ResSearchProc
    // refuses.
    r.server.next(test::replyWith(page(5, 2) + test::wireFrame(0x33, "<Serial#>1")));
    // startSearch returns the parse code of the broken record.
    EXPECT_EQ(r.client.startSearch({'S', SearchType::All, "", "", 'T', 1, "10"}), 2052);
    EXPECT_EQ(r.client.results().records().size(), 2u);
    // The parse report comes first and the three reports raised while the search fails follow it,
    // in order.
    EXPECT_EQ(r.reportCodes(), (std::vector<int>{2052, 2202, 2214, 2213}));
    EXPECT_EQ(r.label.text, kSearchFailedText);
}

// ---- Rows ----

struct RowCase {
    const char* name;
    SearchRecord record;
    SearchRow row;
    friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
};

// Every field except the varied ones is fixed; remainUnit 12, smallestUnit 3 and unitPrice 5000
// feed the split-sale text.
SearchRecord rec(char type, char immediate, int step, std::vector<std::pair<std::string, std::string>> services,
                 std::string date = "20240520093015", std::string unit = "") {
    SearchRecord r;
    r.serial = 9;
    r.type = type;
    r.game = cp("리니지");
    r.server = cp("바츠");
    r.itemType = 'M';
    r.title = cp("아데나");
    r.immediateType = immediate;
    r.step = step;
    r.price = "1500000";
    r.createDate = date;
    r.partitionUnit = unit;
    r.unitPrice = "5000";
    r.remainUnit = "12";
    r.smallestUnit = "3";
    r.services = std::move(services);
    return r;
}

SearchRow row(std::string marks, std::string title, std::string price, std::string date, std::uint32_t colour,
              char icon = 0) {
    // The number, game/server text and kind are the same for every case, and serial 9 matches
    // rec().
    return SearchRow{"   1", "리니지/바츠", marks, title, price, "게임머니", date, colour, icon, 9};
}

class SearchRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(SearchRows, ShowTheRecordAsTheGridDoes) {
    test::TempDir dir;
    test::FakeMarketMessages boxes;
    test::FakeUsage usage;
    // One game-list line gives the 1000000 unit the label "100만 아데나", which is where the
    // split-sale texts get their unit from.
    dir.write(kMyGameFile, cp("리니지/아데나/3/x/1000000/y/100만 아데나/") + "\r\n");
    GameLists lists(dir.path(), {}, boxes, usage);
    lists.LoadGameLists();
    // Index 1 sets the row number, and "20240520" is today, so records of that date show only
    // their time.
    const SearchRow got = searchRow(GetParam().record, 1, &lists, "20240520");
    const SearchRow& want = GetParam().row;
    EXPECT_EQ(got.number, want.number);
    EXPECT_EQ(got.gameServer, want.gameServer);
    EXPECT_EQ(got.marks, want.marks);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.price, want.price);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.background, want.background);
    EXPECT_EQ(got.icon, want.icon);
    EXPECT_EQ(got.serial, want.serial);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SearchRows,
    ::testing::Values(
        RowCase{"PlainTodayTimeOnly", rec('S', '0', 10, {}),
                row("         ", "아데나", "1,500,000원", "09:30:15", 0xFFFFFF)},
        RowCase{"OlderDateShown", rec('S', '1', 20, {{"M1", "24"}}, "20231231235959"),
                row("   즉결", "아데나", "1,500,000원", "2023/12/31", 0xFCC1AF)},
        // A split sale: totals in Korean units, the unit label cut at its space.
        RowCase{"SplitSale", rec('D', '0', 30, {{"S2", "12"}, {"H", "6"}}, "20240520093015", "1000000"),
                row("분   진", "[총 1,200만/최소 300만]아데나", "100만당 5,000원", "09:30:15", 0xFBDAB3, 'H')},
        RowCase{"SaleWithPartitionUnitIsSplit",
                rec('S', '1', 40, {{"1", "24"}, {"O", "3"}}, "20240520000000", "1000000"),
                row("분즉진", "[총 1,200만/최소 300만]아데나", "100만당 5,000원", "00:00:00", 0xB5FFFF, 'O')},
        RowCase{"DoneStep", rec('B', '0', 50, {{"M2", "1"}, {"I", "1"}}),
                row("      완", "아데나", "1,500,000원", "09:30:15", 0xFBDAB3, 'I')},
        RowCase{"OtherStepNoMark", rec('S', '0', 25, {{"S1", "1"}, {"M2", "1"}}),
                row("      ", "아데나", "1,500,000원", "09:30:15", 0xFCC1AF)}));

// Rows come out in reverse, so the first record received is numbered with the highest number and
// sits at the top.
TEST(SearchRowsOrder, FirstReceivedAtTopNumberedFromTheBottom) {
    std::vector<SearchRecord> records(3, rec('S', '0', 10, {}));
    // A null GameLists is passed; none of these records uses a partition unit.
    auto rows = searchRows(records, nullptr, "20240520");
    EXPECT_EQ(rows[0].number, "   3");
    EXPECT_EQ(rows[2].number, "   1");
    // Checks the channel order inside the packed colour constants.
    EXPECT_EQ(redOf(kRowPremium1), 0xAF);
    EXPECT_EQ(blueOf(kLinkActive), 0xFF);
}

struct UnitCase {
    const char* quantity;
    const char* unit;
    const char* text;
};

// The unit's zeros set the Korean unit word: 1000000 has 6 zeros, so 3 × 10^6 is 300만 and 12 ×
// 10^6 is 1,200만.
TEST(KoreanUnits, CountTrailingZerosForTheUnitWord) {
    const UnitCase cases[] = {{"3", "1000000", "300만"},
                              {"12", "1000000", "1,200만"},
                              {"5", "1", "5"},
                              {"1234", "1", "1,234"},
                              {"1", "100000000", "1억"},
                              {"25", "1000000000000", "25조"},
                              {"7", "10000000000000000", "7경"},
                              {"3", "100000000000000000000", "3해"},
                              {"0", "1000000", "0"},
                              {"12345", "10000", "12,345만"},
                              {"x", "100", "x"}};
    for (const auto& c : cases)
        EXPECT_EQ(text::fromCp949(koreanUnits(c.quantity, c.unit)), c.text) << c.quantity << " x " << c.unit;
}

} // namespace
