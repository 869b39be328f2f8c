/*
 * Tests the market's item-detail exchange. ResDetailSearchProc reads a detail record's tag-value
 * body with up to three service groups, RecvAttach reads the picture attachment that follows it
 * into numbered files, and detailView and remainingServiceTime turn the record into the dialog's
 * texts. Helpers lay out bodies and attachment bytes by hand: a header block names up to three
 * extensions, then length-prefixed chunks follow, whose five-byte end mark either finishes a
 * picture (0xFF) or continues it (0xEE). DetailExchange tests run the whole request through
 * MarketRig's fake server and check the image cache folder.
 */
#include "market/detail.h"

#include "market_rig.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace brimlo;
using namespace brimlo::market;
using test::cp;

namespace {

// One service group of four tags; status is a single character.
std::string group(const std::string& type, const std::string& hours, const std::string& start, char status) {
    return "<ServiceType>" + type + "<ServiceTime>" + hours + "<ServiceStartDate>" + start + "<ServiceStatus>" + status;
}

// The Korean fields are sent in CP949 through cp. PartitionUnit is filled only for type "D",
// ImageCount announces how many pictures follow, and the service groups come after ServerTime.
std::string detailRecord(int images, const std::string& groups = "", const std::string& type = "S", int step = 10,
                         const std::string& seller = "lee") {
    return "<Serial#>7001<Store#>12<StoreUrl>leestore<SellerID>" + seller + "<BuyerID><Type>" + type + "<GameName>" +
           cp("리니지") + "<ServerName>" + cp("바츠") + "<ItemType>M<Title>" + cp("아데나") + "<Content>" +
           cp("첫 줄\r\n둘째 줄") + "<ImmediateType>1<Step>" + std::to_string(step) + "<ImageCount>" +
           std::to_string(images) + "<Price>1500000<CreateDate>20240519134502<Confidence>4<TradeComType>1" +
           "<SellGameMoney>12000000<PartitionUnit>" + (type == "D" ? "1000000" : "") +
           "<UnitPrice>5000<RemainUnit>12<SmallestUnit>3<ServerTime>20240520110000" + groups;
}

// Attachment bytes laid out by hand: "%04d" total, text, five 0xFF.
std::string header(const std::string& a1, const std::string& a2, const std::string& a3) {
    const std::string text = "<Attach1>" + a1 + "<Attach2>" + a2 + "<Attach3>" + a3;
    char len[8];
    // The length counts the four digits and the five end-mark bytes as well, so "+9". For example,
    // "<Attach1>gif<Attach2><Attach3>" is 30 bytes, giving "0039".
    std::snprintf(len, sizeof len, "%04zu", text.size() + 9);
    return len + text + std::string(5, '\xFF');
}

std::string chunk(const std::string& data, bool last) {
    char len[8];
    std::snprintf(len, sizeof len, "%04zu", data.size() + 9);
    // For example, chunk("GIF87a", true) gives "0015GIF87a" followed by five 0xFF bytes.
    return len + data + std::string(5, last ? '\xFF' : '\xEE');
}

// A fourth group is refused with 2077. A body whose first tag is not Serial# gives 2052 and a
// report naming the tag that was found.
TEST(DetailRecordReader, TakesThreeServiceGroups) {
    test::RecordingErrorSink errors;
    DetailRecord d;
    const std::string groups = group("M1", "24", "20240520100000", '1') + group("1", "12", "20240520100000", '0') +
                               group("H", "6", "20240519100000", '9');
    ASSERT_EQ(ResDetailSearchProc(detailRecord(0, groups), errors, d), 0);
    ASSERT_EQ(d.services.size(), 3u);
    EXPECT_EQ(d.services[2].type, "H");
    EXPECT_EQ(d.services[2].status, '9');
    EXPECT_EQ(d.storeUrl, "leestore");
    EXPECT_EQ(d.serverTime, "20240520110000");
    // A fourth group is one more than any listing books.
    EXPECT_EQ(ResDetailSearchProc(detailRecord(0, groups + group("O", "1", "20240520100000", '0')), errors, d), 2077);
    EXPECT_EQ(ResDetailSearchProc("<Search#>1", errors, d), 2052);
    EXPECT_EQ(text::fromCp949(errors.reports.back().text),
              "ResDetailSearchProc: <Serial#> delimiter mismatch. Delimiter=[Search#]");
}

struct AttachCase {
    const char* name;
    std::string bytes;
    // The code RecvAttach must return.
    int rc;
    // Paths are relative to the folder and sorted.
    std::vector<std::string> files; // names written into the folder
    friend void PrintTo(const AttachCase& c, std::ostream* os) { *os << c.name; }
};

class Attachment : public ::testing::TestWithParam<AttachCase> {};

// The folder is not created beforehand, and files are listed from root, so a file written outside
// the folder would show up with a "../" path and fail the comparison.
TEST_P(Attachment, WritesOnlyWholePicturesIntoTheFolder) {
    const AttachCase& c = GetParam();
    test::TempDir root;
    const auto folder = root.path() / "cache" / "Images";
    test::RecordingErrorSink errors;
    MemorySource source(c.bytes);
    DetailPictures pictures;
    EXPECT_EQ(RecvAttach(source, folder, errors, pictures), c.rc);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
        if (e.is_regular_file())
            names.push_back(std::filesystem::relative(e.path(), folder).string());
    // Directory iteration order is unspecified, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.files);
    EXPECT_EQ(pictures.written(), static_cast<int>(c.files.size()));
}

const std::string kGif = "GIF89a-picture-bytes";
// Begins with 0xFF bytes, so a passing case shows that chunk data equal to the end-mark byte does
// not end a chunk early; only the length decides.
const std::string kJpg = "\xFF\xD8\xFF\xE0-jpeg-bytes";

// Extensions are lowercased and files are numbered by header slot, so "JPG" in slot 2 becomes
// DetailSearchFile02.jpg and an empty slot takes no chunk. A path or unknown extension still
// consumes its chunk but writes nothing. A bad length (9999, not digits, or below the 9 framing
// bytes), a wrong end mark, a short read or a bad header mark gives 2011. An unfinished picture is
// not kept, while a finished one stays.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Attachment,
    ::testing::Values(
        AttachCase{"ThreePictures",
                   header("gif", "JPG", "Jpeg") + chunk(kGif.substr(0, 5), false) + chunk(kGif.substr(5), true) +
                       chunk(kJpg, true) + chunk(kJpg, true),
                   0,
                   {"DetailSearchFile01.gif", "DetailSearchFile02.jpg", "DetailSearchFile03.jpeg"}},
        AttachCase{"EmptySlotSkipped", header("", "gif", "") + chunk(kGif, true), 0, {"DetailSearchFile02.gif"}},
        // The extension never names a path: the file is read and dropped,
        // the next one still arrives.
        AttachCase{"PathInExtension",
                   header("../x", "gif", "") + chunk("evil", true) + chunk(kGif, true),
                   0,
                   {"DetailSearchFile02.gif"}},
        AttachCase{"OtherExtension", header("exe", "", "") + chunk("MZ", true), 0, {}},
        // A chunk length beyond the buffer ends the attachment.
        AttachCase{"ChunkLength9999", header("gif", "jpg", "") + "9999" + std::string(9995, 'A'), 2011, {}},
        AttachCase{"ChunkLengthNotDigits", header("gif", "", "") + "12x4abc" + std::string(5, '\xFF'), 2011, {}},
        AttachCase{"ChunkLengthBelowNine", header("gif", "", "") + "0008" + std::string(4, '\xFF'), 2011, {}},
        // A bad end mark ends the whole attachment; the finished picture stays.
        AttachCase{"BadEndMark",
                   header("gif", "jpg", "") + chunk(kGif, true) + "0013" + std::string("abcd") + std::string(5, 'Z') +
                       chunk(kJpg, true),
                   2011,
                   {"DetailSearchFile01.gif"}},
        AttachCase{"ShortRead", header("gif", "", "") + chunk(kGif, false) + "00", 2011, {}},
        AttachCase{"HeaderBadMark", "0035<Attach1>gif<Attach2><Attach3>" + std::string(5, '\xEE'), 2011, {}}));

// The picture is sent in 4087-byte blocks until more than kMaxPicture bytes have gone; with a 1
// MiB limit that is 257 blocks, 1,050,359 bytes.
TEST(Attachment, APictureOverOneMebibyteIsDropped) {
    std::string bytes = header("jpg", "gif", "");
    const std::string block(4096 - 9, 'J');
    std::size_t sent = 0;
    while (sent <= kMaxPicture) {
        bytes += chunk(block, false);
        sent += block.size();
    }
    bytes += chunk("end", true) + chunk(kGif, true);
    test::TempDir root;
    test::RecordingErrorSink errors;
    MemorySource source(bytes);
    DetailPictures pictures;
    // An oversized picture is not an error: the call still returns 0 and the next slot's picture
    // arrives.
    EXPECT_EQ(RecvAttach(source, root.path(), errors, pictures), 0);
    // An empty path marks the dropped slot.
    EXPECT_TRUE(pictures.files[0].empty());
    EXPECT_EQ(test::readFile(pictures.files[1]), kGif);
    EXPECT_FALSE(std::filesystem::exists(root.path() / "DetailSearchFile01.jpg"));
}

// A reply frame 0x35 carries the record and then the attachment. The old DetailSearchFile03.gif is
// overwritten, and a file of another name in the folder is left alone.
TEST(DetailExchange, ThreePicturesArriveAndThePreviousOnesGo) {
    test::MarketRig r;
    const auto images = r.cache.path() / "Images";
    std::filesystem::create_directories(images);
    test::writeFile(images / "DetailSearchFile03.gif", "old");
    test::writeFile(images / "keep.txt", "mine");
    r.server.next(test::replyWith(test::wireFrame(0x35, detailRecord(3)) + header("gif", "jpg", "gif") +
                                  chunk(kGif, true) + chunk(kJpg, true) + chunk("GIF87a", true)));
    EXPECT_EQ(r.client.BusinessSendDetailSearch(7001), 0);
    EXPECT_EQ(r.client.detail().serial, 7001);
    EXPECT_EQ(test::readFile(images / "DetailSearchFile01.gif"), kGif);
    EXPECT_EQ(test::readFile(images / "DetailSearchFile02.jpg"), kJpg);
    EXPECT_EQ(test::readFile(images / "DetailSearchFile03.gif"), "GIF87a");
    // Waits for the server's session to end before reading its transcript, so the request frame,
    // 0x34 with "<Serial#>7001", is complete.
    ASSERT_TRUE(r.server.waitFinished(1));
    EXPECT_EQ(r.server.transcripts()[0], test::wireFrame(0x34, "<Serial#>7001"));

    // The next item has no pictures: none of the old ones may show.
    r.server.next(test::replyWith(test::wireFrame(0x35, detailRecord(0)) + header("gif", "", "") + chunk(kGif, true)));
    EXPECT_EQ(r.client.BusinessSendDetailSearch(7002), 0);
    EXPECT_EQ(r.client.detailPictures().written(), 0);
    EXPECT_FALSE(std::filesystem::exists(images / "DetailSearchFile01.gif"));
    EXPECT_TRUE(std::filesystem::exists(images / "keep.txt"));
    EXPECT_TRUE(r.errors.reports.empty());
}

TEST(DetailExchange, FailureShowsTheDetailStatus) {
    test::MarketRig r;
    // A search reply (0x33) puts one item in the list, so openDetail(0) has an item to request.
    r.server.next(test::replyWith(test::wireFrame(0x33, "<Search#>1<Serial#>5<SellerID>a<BuyerID><Type>S<GameName>g"
                                                        "<ServerName>s<ItemType>M<Title>t<ImmediateType>0<Step>10"
                                                        "<ImageCount>0<Price>1<CreateDate>20240520093015"
                                                        "<PartitionUnit><UnitPrice><RemainUnit><SmallestUnit>1")));
    EXPECT_EQ(r.client.startSearch({'S', SearchType::All, "", "", 'T', 1, "10"}), 0);
    // The record stops at Store#, so the detail fails with 2077 and the status label shows the
    // detail failure text.
    r.server.next(test::replyWith(test::wireFrame(0x35, "<Serial#>5<Store#>")));
    EXPECT_EQ(r.client.openDetail(0), 2077);
    EXPECT_EQ(r.label.text, kDetailFailedText);
}

// ---- Texts ----

struct RemainCase {
    const char* name;
    const char* start;
    int hours;
    std::time_t now;
    const char* text; // empty: run out
};

// The time left is start plus hours minus now, shown as H:MM:SS with the hour padded to two
// characters. For example, 23:00 plus 2 h ends at 01:00, and at 00:30:15 that leaves " 0:29:45".
// Zero or less, or a start that is not 14 digits, gives an empty text.
TEST(RemainingServiceTime, CountsFromTheWholeStartTime) {
    const RemainCase cases[] = {
        {"SameDay", "20240520100000", 24, test::localTime(2024, 5, 20, 11, 0, 0), "23:00:00"},
        {"OverMidnight", "20240519230000", 2, test::localTime(2024, 5, 20, 0, 30, 15), " 0:29:45"},
        // Booked for 24 hours at 10:00 yesterday: at 11:00 today it is over.
        {"AfterADay", "20240519100000", 24, test::localTime(2024, 5, 20, 11, 0, 0), ""},
        {"ExactlyOver", "20240520100000", 1, test::localTime(2024, 5, 20, 11, 0, 0), ""},
        {"NotATime", "2024052010", 1, test::localTime(2024, 5, 20, 11, 0, 0), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(remainingServiceTime(c.start, c.hours, c.now), c.text) << c.name;
}

TEST(DetailTexts, ShowTheRecordAsTheDialogDoes) {
    test::TempDir dir;
    test::FakeMarketMessages boxes;
    test::FakeUsage usage;
    // The game file's line ties the game and its money name to a unit of 1000000 and that unit's
    // display text, which the price, quantity and title texts use.
    dir.write(kMyGameFile, cp("리니지/아데나/3/x/1000000/y/100만 아데나/") + "\r\n");
    GameLists lists(dir.path(), {}, boxes, usage);
    lists.LoadGameLists();
    test::RecordingErrorSink errors;
    DetailRecord d;
    const std::string groups = group("M1", "24", "20240520100000", '1') + group("S2", "12", "20240519100000", '1') +
                               group("1", "5", "20240520100000", '0');
    ASSERT_EQ(ResDetailSearchProc(detailRecord(0, groups, "D"), errors, d), 0);
    // lee's record viewed by "kim", an hour after 10:00 on the day of the first group.
    const DetailView v = detailView(d, &lists, "kim", test::localTime(2024, 5, 20, 11, 0, 0));
    EXPECT_EQ(v.gameServer, "리니지 > 바츠");
    EXPECT_EQ(v.serial, "7001");
    EXPECT_EQ(v.kind, "게임머니");
    EXPECT_EQ(v.saleType, "즉시분할판매");
    // Unit price 5000 per unit, with RemainUnit 12 shown as the remaining count.
    EXPECT_EQ(v.price, "100만 아데나 당 5,000원 (남은수량 : 총 12개)");
    // SmallestUnit 3 times the 1,000,000 unit.
    EXPECT_EQ(v.quantity, "300만 아데나 (수량 : 3개)");
    // SellGameMoney 12000000 as the total and 3 units as the minimum, both written in the unit's
    // short form.
    EXPECT_EQ(v.title, "[총 1,200만/최소 300만]아데나");
    // CreateDate 20240519134502 is shown with its seconds dropped.
    EXPECT_EQ(v.created, "2024/05/19 13:45");
    EXPECT_EQ(v.confidence, 4);
    EXPECT_EQ(v.content, "첫 줄\r\n둘째 줄");
    ASSERT_EQ(v.services.size(), 3u);
    EXPECT_EQ(v.services[0].name, "팝니다 메인 1~3위");
    EXPECT_EQ(v.services[0].hours, "24 시간");
    EXPECT_EQ(v.services[0].state, "이용중");
    // Status '1', booked 24 h from 10:00 and viewed at 11:00, leaves 23:00:00.
    EXPECT_EQ(v.services[0].remaining, "23:00:00");
    EXPECT_EQ(v.services[1].name, "서버별 메인 5~8위");
    // Status '1' but started yesterday for 12 h, so the group shows the ended state with a zero
    // countdown.
    EXPECT_EQ(v.services[1].state, "종료");
    EXPECT_EQ(v.services[1].remaining, "00:00:00");
    EXPECT_EQ(v.services[2].name, "탭색입히기");
    EXPECT_EQ(v.services[2].state, "대기중");
    // Status '0' shows the booked hours as text instead of a countdown.
    EXPECT_EQ(v.services[2].remaining, "5시간");
    EXPECT_EQ(v.button, RequestButton::Buy);
    EXPECT_EQ(v.buttonText, "구매요청");
    EXPECT_EQ(v.tradePage, "../sell/sell_detail.jsp");
    EXPECT_EQ(v.storeUrl, "leestore");
}

struct ButtonCase {
    const char* name;
    std::string type;
    int step;
    std::string seller;
    RequestButton button;
    const char* status; // service status shown
    const char* state;
};

// A sale ("S") offers Buy only at step 10 and only when the seller is not the viewer. A purchase
// ("B") offers Sell at steps 9 and 19 but not at 10. Status '9' always shows the done state with a
// zero countdown.
TEST(DetailTexts, RequestButtonsByStepAndTheDoneState) {
    const ButtonCase cases[] = {{"SaleOpen", "S", 10, "lee", RequestButton::Buy, "9", "완  료"},
                                {"SaleNotOpen", "S", 9, "lee", RequestButton::None, "9", "완  료"},
                                {"OwnSale", "S", 10, "kim", RequestButton::None, "9", "완  료"},
                                {"PurchaseNine", "B", 9, "", RequestButton::Sell, "9", "완  료"},
                                {"PurchaseNineteen", "B", 19, "", RequestButton::Sell, "9", "완  료"},
                                {"PurchaseTen", "B", 10, "", RequestButton::None, "9", "완  료"}};
    for (const auto& c : cases) {
        test::RecordingErrorSink errors;
        DetailRecord d;
        ASSERT_EQ(
            ResDetailSearchProc(
                detailRecord(0, group("H", "6", "20240520100000", c.status[0]), c.type, c.step, c.seller), errors, d),
            0)
            << c.name;
        // A null game list is accepted; none of the checked fields depend on it.
        const DetailView v = detailView(d, nullptr, "kim", test::localTime(2024, 5, 20, 11, 0, 0));
        EXPECT_EQ(v.button, c.button) << c.name;
        EXPECT_EQ(v.services.at(0).state, c.state) << c.name;
        EXPECT_EQ(v.services.at(0).remaining, "00:00:00") << c.name;
        // The Sell button leads to the buy detail page, while Buy leads to the sell page.
        if (c.button == RequestButton::Sell)
            EXPECT_EQ(v.tradePage, "../buy/buy_detail.jsp");
    }
}

} // namespace
