/*
 * Connects auto-registration to GameLists. An AutoRegUsage over the entries makes a game or server
 * named by an entry refused when it leaves the member's list. gameInfoOf then turns a CP949 record
 * into UTF-8 game info.
 */
#include "market/list_links.h"

#include "market_fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace brimlo;
using namespace brimlo::market;
using test::cp;

namespace {

// Keeps message boxes. Focus is ignored because only add()'s result matters here.
class Boxes : public RegistrationFormPort {
public:
    void messageBox(const std::string& t) override { shown.push_back(t); }
    void focus(Field) override {}
    std::vector<std::string> shown;
};

ItemValues item(const char* game, const char* server) {
    ItemValues v;
    v.game = game;
    v.server = server;
    v.title = "집행검";
    v.price = "2,000";
    v.description = "설명";
    return v;
}

TEST(ListLinks, AutoRegistrationEntriesKeepTheirGamesAndServersInTheMembersList) {
    Boxes boxes;
    AutoRegistration entries(
        boxes, [](const AutoRegEntry&) { return 0; }, [] { return 1797163200LL; });
    ASSERT_TRUE(entries.add(item("리니지", "바츠"), 10, "5"));
    AutoRegUsage usage(entries);

    test::TempDir dir;
    test::FakeMarketMessages messages;
    dir.write(kMyGameFile,
              cp("뮤/젠/1/a/10000/b/1만 젠/") + "\r\n" + cp("리니지/아데나/3/x/1000000/y/100만 아데나/") + "\r\n");
    dir.write(kMyServerFile, cp("바츠/1/리니지/") + "\r\n" + cp("하이네/2/리니지/") + "\r\n");
    // An empty program path is passed; every file lives in the data folder.
    GameLists lists(dir.path(), {}, messages, usage);
    lists.LoadGameLists();

    // The member's sorted list is 리니지 then 뮤, so index 0 is refused and 뮤 moves.
    MoveResult games = lists.moveGames(Side::Mine, {0, 1});
    EXPECT_EQ(games.moved, 1);
    EXPECT_EQ(games.refused, 1);
    MoveResult servers = lists.moveServers(Side::Mine, lists.serversOf(cp("리니지"), Side::Mine));
    EXPECT_EQ(servers.moved, 1);
    EXPECT_EQ(servers.refused, 1);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{kGameInUseText, kServerInUseText}));

    // The fields map by position: the fifth record field becomes partitionUnit and the seventh
    // becomes unitLabel, both returned in UTF-8.
    const GameInfo info = gameInfoOf(*lists.findGame(cp("리니지")));
    EXPECT_EQ(info.name, "리니지");
    EXPECT_EQ(info.moneyName, "아데나");
    EXPECT_EQ(info.partitionUnit, "1000000");
    EXPECT_EQ(info.unitLabel, "100만 아데나");
}

} // namespace
