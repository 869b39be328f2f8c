/*
 * Drives the market client's favourite search, service time and event requests against a fake
 * server and checks both the frames the client sends and how it reads the replies. Each test
 * builds a MarketRig whose server plays a scripted reply, or points the agent port at an unused
 * port to fail the connection. The last test builds a MarketCore from the rig's parts to check
 * which lists survive a logout.
 */
#include "market/market_core.h"
#include "market_rig.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace brimlo;
using namespace brimlo::market;
using test::cp;

namespace {

std::string fav(int no, const std::string& game, const std::string& server) {
    // One favourite record in a 0x37 frame; FavSearchNo is 40 plus the record number so the two
    // numbers differ.
    return test::wireFrame(0x37, "<SearchNo>" + std::to_string(no) + "<FavSearchNo>" + std::to_string(40 + no) +
                                     "<Type>B<ItemType>I<SearchTerm><GameName>" + cp(game) + "<ServerName>" +
                                     cp(server));
}

TEST(FavSearch, RecordsThreeTwoOneGiveThreeEntriesAndEndAtOne) {
    test::MarketRig r;
    // Records numbered 3, 2 and 1 make three entries; the trailing record is never read because
    // the one numbered 1 ends the list.
    r.server.next(test::replyWith(fav(3, "리니지", "바츠") + fav(2, "뮤", "1서버") + fav(1, "리니지", "하이네") +
                                  fav(1, "never", "read")));
    EXPECT_EQ(r.client.BusinessSendFavSearch(), 0);
    ASSERT_EQ(r.client.favourites().size(), 3u);
    EXPECT_EQ(r.client.favourites()[0].caption(), "리니지/바츠");
    EXPECT_EQ(r.client.favourites()[2].caption(), "리니지/하이네");
    EXPECT_TRUE(r.client.favouritesChanged());
    // The second favourite, built from "뮤"/"1서버", becomes a search body with SearchType 2, the
    // given page and count, and its tags in a different order than the record's.
    const SearchQuery q = r.client.favourites()[1].query(1, "20");
    EXPECT_EQ(searchBody(q), "<Type>B<SearchType>2<SearchTerm><GameName>" + cp("뮤") + "<ServerName>" + cp("1서버") +
                                 "<ItemType>I<Page#>1<Count>20");
    ASSERT_TRUE(r.server.waitFinished(1));
    // The favourite search request carries only the member's OTP and user ID.
    EXPECT_EQ(r.server.transcripts()[0], test::wireFrame(0x36, "<OTP>A1B2C3D4<UserID>kim"));
}

TEST(FavSearch, ALoneZeroLeavesTheListEmptyAndEndsTheExchange) {
    for (const std::string& body :
         {std::string("<SearchNo>0"),
          std::string("<SearchNo>0<FavSearchNo><Type><ItemType><SearchTerm><GameName><ServerName>")}) {
        test::MarketRig r;
        // A record numbered 0 ends the reply at once, whether or not empty tags follow, and is not
        // an error.
        r.server.next(test::replyWith(test::wireFrame(0x37, body) + fav(1, "never", "read")));
        EXPECT_EQ(r.client.BusinessSendFavSearch(), 0) << body;
        EXPECT_TRUE(r.client.favourites().empty());
        EXPECT_TRUE(r.errors.reports.empty());
    }
}

TEST(FavSearch, NoServerTellsTheMember) {
    test::MarketRig r;
    r.config.agentPort = test::unusedPort();
    // A refused connection returns 1001 and puts the favourite failure text in the status label.
    EXPECT_EQ(r.client.BusinessSendFavSearch(), 1001);
    EXPECT_EQ(r.label.text, kFavFailedText);
}

TEST(FavSearch, WrongFirstTagIsReported) {
    test::MarketRig r;
    r.server.next(test::replyWith(test::wireFrame(0x37, "<FavSearchNo>1")));
    // A first tag other than SearchNo returns 2080 and reports the tag that was found.
    EXPECT_EQ(r.client.BusinessSendFavSearch(), 2080);
    EXPECT_EQ(text::fromCp949(r.errors.reports[0].text),
              "ResFavSearchProc: <SearchNo> delimiter mismatch. Delimiter=[FavSearchNo]");
}

TEST(ServiceTime, TheCaptionTakesTheWaitingMinutes) {
    test::MarketRig r;
    r.server.next(test::replyWith(test::wireFrame(0x39, "<ServiceType>M1<GameName>" + cp("리니지") + "<ServerName>" +
                                                            cp("바츠") + "<ServiceTime>35")));
    EXPECT_EQ(r.client.BusinessSendServiceTime("M1", cp("리니지"), cp("바츠")), 0);
    EXPECT_EQ(r.client.serviceTimeCaption(), "최장 35 분후");
    ASSERT_TRUE(r.server.waitFinished(1));
    EXPECT_EQ(r.server.transcripts()[0],
              test::wireFrame(0x38, "<ServiceType>M1<GameName>" + cp("리니지") + "<ServerName>" + cp("바츠")));
    // A failure keeps the caption.
    r.config.agentPort = test::unusedPort();
    // The failed request leaves the caption from the earlier reply and only changes the status
    // label.
    EXPECT_EQ(r.client.BusinessSendServiceTime("M2", cp("리니지"), cp("바츠")), 1001);
    EXPECT_EQ(r.client.serviceTimeCaption(), "최장 35 분후");
    EXPECT_EQ(r.label.text, kServiceTimeFailedText);
}

struct EventCase {
    int eventCount, totalCount;
    const char* text;
};

TEST(Event, TextsByTheCounts) {
    // The points are 100 per count (3 gives 300); an event count of 5 switches to the "all earned"
    // text, and a total count of 100 gives a separate message for 10,000 points.
    const EventCase cases[] = {
        {5, 40, "회원님께서는 오늘 깜짝보너스rezi 500점을 모두 적립하셨습니다^^"},
        {3, 40, "회원님께서는 오늘 깜짝보너스rezi 300점을 적립하셨습니다^^"},
        {0, 0, "회원님께서는 오늘 깜짝보너스rezi 0점을 적립하셨습니다^^"},
        {1, 100, "회원님께서는 깜짝보너스 rezi 10,000점을 모두 적립하셨습니다^^"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eventText(c.eventCount, c.totalCount), c.text) << c.eventCount << "/" << c.totalCount;
}

TEST(Event, TheReplyIsAnnouncedAndKeptAsMessage9000) {
    test::MarketRig r;
    r.server.next(test::replyWith(test::wireFrame(0x02, "<EventCount>3<TotalCount>40")));
    EXPECT_EQ(r.client.BusinessSendEventProc(), 0);
    ASSERT_EQ(r.seam.announced.size(), 1u);
    // The event text is announced once as kind 4 and also kept as message 9000.
    EXPECT_EQ(r.seam.announced[0].kind, 4);
    EXPECT_EQ(text::fromCp949(r.seam.announced[0].text), "회원님께서는 오늘 깜짝보너스rezi 300점을 적립하셨습니다^^");
    ASSERT_EQ(r.seam.stored.size(), 1u);
    EXPECT_EQ(r.seam.stored[0].code, 9000);
    EXPECT_EQ(r.seam.stored[0].date, "20240520110000");
    ASSERT_TRUE(r.server.waitFinished(1));
    EXPECT_EQ(r.server.transcripts()[0], test::wireFrame(0x01, "<OTP>A1B2C3D4<UserID>kim"));
}

TEST(Event, FailuresAreReportedAs2210WithoutStatus) {
    test::MarketRig r;
    r.server.next(test::replyWith(test::wireFrame(0x02, "<TotalCount>3")));
    EXPECT_EQ(r.client.BusinessSendEventProc(), 2210);
    // A missing EventCount tag leads to three reports in order, ending with 2210, which is also
    // the return value.
    EXPECT_EQ(r.reportCodes(), (std::vector<int>{2078, 2202, 2210}));
    EXPECT_EQ(text::fromCp949(r.errors.reports[0].text),
              "ResEventProc: <Search#> delimiter mismatch. Delimiter=[TotalCount]");
    EXPECT_TRUE(r.label.text.empty());
    // No server: 2210 as well, still without a status.
    r.config.agentPort = test::unusedPort();
    // A connection failure returns 2210 too, and still neither sets a status nor announces
    // anything.
    EXPECT_EQ(r.client.BusinessSendEventProc(), 2210);
    EXPECT_TRUE(r.label.text.empty());
    EXPECT_TRUE(r.seam.announced.empty());
}

} // namespace

namespace {

TEST(MarketCoreLifecycle, LoadsTheListsAtLoginAndForgetsEverythingAtLogout) {
    test::MarketRig r;
    test::TempDir lists;
    lists.write(kMyGameFile, cp("리니지/아데나/3/x/1000000/y/100만 아데나/") + "\r\n");
    // The lambda gives the member's OTP and user ID to requests; the image folder sits under the
    // rig's cache path.
    MarketCore core({r.exchange, r.io, r.connections, r.errors, r.status, r.seam,
                     [] {
                         return MemberIds{"A1B2C3D4", "kim"};
                     }},
                    {r.boxes, r.usage}, {lists.path(), {}, r.cache.path() / "Images"});
    // One line in the game file gives one game choice.
    EXPECT_EQ(core.LoadGameLists(), 0);
    EXPECT_EQ(core.lists().gameChoices().size(), 1u);
    r.server.next(test::replyWith(fav(1, "리니지", "바츠")));
    ASSERT_EQ(core.client().BusinessSendFavSearch(), 0);
    EXPECT_EQ(core.client().favourites().size(), 1u);
    // Clearing per-login data empties both the game list and the favourites held in memory but not
    // the file, so a later LoadGameLists restores the list.
    core.clearPerLoginData();
    EXPECT_TRUE(core.lists().myGames().empty());
    EXPECT_TRUE(core.client().favourites().empty());
    // The files stay for the next login.
    EXPECT_EQ(core.LoadGameLists(), 0);
    EXPECT_EQ(core.lists().myGames().size(), 1u);
}

} // namespace
