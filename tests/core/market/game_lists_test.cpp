/*
 * Tests the game and server list files and the GameLists catalogue built on them. The list tests
 * parse slash-separated CP949 lines into records, sort them, and write them back with CRLF line
 * ends. The catalogue tests go through a ListsRig, which holds a data folder for the member and
 * catalogue files and a program folder for temporary catalogue files. LoadGameLists must run
 * before any move or query. Which temporary files are present decides whether the member's own
 * lists survive a load. Moves report through MoveResult, rewrite both files of a pair, and show at
 * most one message for refusals.
 */
#include "market/game_lists.h"

#include "market_fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace brimlo;
using namespace brimlo::market;
using test::cp;

namespace {

// One parameter of the round-trip suite. PrintTo makes gtest label a failing case by its name
// field rather than dumping the raw CP949 bytes.
struct ListCase {
    const char* name;
    std::string file;              // bytes as read (CP949)
    std::vector<GameRecord> games; // what the reader makes of them
    std::string written;           // what the writer makes of the sorted list
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

// Builds the record that line() with the same arguments parses to, so expected records and input
// lines stay in step. The last field is the unit label, as findGame()->unitLabel shows in the
// Moves test.
GameRecord game(const std::string& name, int number = 3) {
    return {cp(name), cp("아데나"), number, "x", "1000000", "y", cp("100만 아데나")};
}

// Each of the seven fields is closed by '/', and no line end is added, so callers choose CRLF or
// LF.
std::string line(const std::string& name, int number = 3) {
    return cp(name) + "/" + cp("아데나") + "/" + std::to_string(number) + "/x/1000000/y/" + cp("100만 아데나") + "/";
}

class GameListFile : public ::testing::TestWithParam<ListCase> {};

// The expected written text is the sorted list with a CRLF after every line, whatever line ends or
// order the input had.
TEST_P(GameListFile, ReadsSortsAndWritesBack) {
    const ListCase& c = GetParam();
    std::vector<GameRecord> games = parseGameList(c.file);
    EXPECT_EQ(games, c.games);
    sortGames(games);
    EXPECT_EQ(formatGameList(games), c.written);
}

// MissingFieldsEmpty shows that a missing number parses as 0 and is written back as "0", so short
// lines are not reproduced byte for byte. EmptyNameKept shows that a lone "/" line becomes a
// default GameRecord, which is written as "//0/////".
INSTANTIATE_TEST_SUITE_P(
    Cases, GameListFile,
    ::testing::Values(
        // Seven fields each followed by '/', written back byte for byte.
        ListCase{"RoundTrip", line("리니지") + "\r\n", {game("리니지")}, line("리니지") + "\r\n"},
        ListCase{"LfOnly",
                 line("리니지") + "\n" + line("뮤", 7) + "\n",
                 {game("리니지"), game("뮤", 7)},
                 line("리니지") + "\r\n" + line("뮤", 7) + "\r\n"},
        ListCase{"LastLineWithoutEnd",
                 line("리니지") + "\r\n" + line("뮤"),
                 {game("리니지"), game("뮤")},
                 line("리니지") + "\r\n" + line("뮤") + "\r\n"},
        ListCase{"ExtraFieldsIgnored", line("리니지") + "extra/more/\r\n", {game("리니지")}, line("리니지") + "\r\n"},
        ListCase{"MissingFieldsEmpty",
                 cp("바람") + "/\r\n",
                 {GameRecord{cp("바람"), "", 0, "", "", "", ""}},
                 cp("바람") + "//0/////\r\n"},
        // An empty name keeps its place (and sorts first).
        ListCase{"EmptyNameKept",
                 line("뮤") + "\r\n/\r\n",
                 {game("뮤"), GameRecord{}},
                 "//0/////\r\n" + line("뮤") + "\r\n"},
        // CP949 byte order: ASCII before Hangul, 라 (0xB6F3) before 리 (0xB8AE)
        // before 뮤 (0xB9C2).
        ListCase{"ByteOrder",
                 line("뮤") + "\r\n" + line("리니지") + "\r\n" + line("라그") + "\r\n" + line("Aion") + "\r\n",
                 {game("뮤"), game("리니지"), game("라그"), game("Aion")},
                 line("Aion") + "\r\n" + line("라그") + "\r\n" + line("리니지") + "\r\n" + line("뮤") + "\r\n"}));

// Server lines hold three fields: server name, number and game name. Anything after the third '/'
// is dropped on reading. The expected output puts both 리니지 servers (바츠, then 하이네) before the 뮤
// one.
TEST(ServerListFile, SortsByGameThenServerAndWritesThreeFields) {
    const std::string file =
        cp("하이네/2/리니지/") + "\n" + cp("바츠/1/리니지/") + "\r\n" + cp("1서버/5/뮤/junk/") + "\n";
    std::vector<ServerRecord> servers = parseServerList(file);
    // Asserting the size first makes a short parse stop the test before servers[2] is read.
    ASSERT_EQ(servers.size(), 3u);
    // Before sorting, records keep their input order, so the third line is index 2 and its junk
    // field is gone.
    EXPECT_EQ(servers[2], (ServerRecord{cp("1서버"), 5, cp("뮤")}));
    sortServers(servers);
    EXPECT_EQ(formatServerList(servers),
              cp("바츠/1/리니지/") + "\r\n" + cp("하이네/2/리니지/") + "\r\n" + cp("1서버/5/뮤/") + "\r\n");
}

// Members are built in declaration order, so both folders and both fakes exist before lists takes
// their paths and references. Moving lists above them would bind it to unconstructed objects.
struct ListsRig {
    test::TempDir data;
    test::TempDir program;
    test::FakeMarketMessages messages;
    test::FakeUsage usage;
    GameLists lists{data.path(), program.path(), messages, usage};
};

// Both temporary files beside the program replace the whole catalogue. The member's lists are
// emptied, and both member files and both temporary files are deleted.
TEST(Catalogue, BothTemporaryFilesReplaceTheCatalogueAndDiscardTheMembersFiles) {
    ListsRig r;
    r.data.write(kAllGameFile, line("뮤") + "\r\n");
    r.data.write(kMyGameFile, line("리니지") + "\r\n");
    r.data.write(kAllServerFile, cp("1서버/1/뮤/") + "\r\n");
    r.data.write(kMyServerFile, cp("바츠/1/리니지/") + "\r\n");
    // The updater drops them beside the program.
    r.program.write(kTempAllGameFile, line("리니지") + "\r\n" + line("아이온") + "\r\n");
    r.program.write(kTempAllServerFile, cp("바츠/1/리니지/") + "\r\n");
    EXPECT_EQ(r.lists.LoadGameLists(), 0);
    EXPECT_EQ(r.lists.allGames(), (std::vector<GameRecord>{game("리니지"), game("아이온")}));
    EXPECT_TRUE(r.lists.myGames().empty());
    EXPECT_EQ(r.lists.allServers(), (std::vector<ServerRecord>{{cp("바츠"), 1, cp("리니지")}}));
    EXPECT_TRUE(r.lists.myServers().empty());
    EXPECT_FALSE(std::filesystem::exists(r.data / kMyGameFile));
    EXPECT_FALSE(std::filesystem::exists(r.data / kMyServerFile));
    // Because the temporary files are gone, the second load below finds only what the move wrote
    // into the data folder.
    EXPECT_FALSE(std::filesystem::exists(r.program / kTempAllGameFile));
    EXPECT_FALSE(std::filesystem::exists(r.program / kTempAllServerFile));
    // Taken once: the next login keeps what the member chooses now.
    r.lists.moveGames(Side::All, {0});
    EXPECT_EQ(r.lists.LoadGameLists(), 0);
    EXPECT_EQ(r.lists.myGames(), (std::vector<GameRecord>{game("리니지")}));
}

// Imitates temporary files that survive deletion by rewriting identical content and restoring the
// recorded modification times. GameLists must recognise them and leave the member's choice alone.
TEST(Catalogue, ACatalogueBesideTheProgramIsTakenOnceEvenWhenItCannotBeRemoved) {
    ListsRig r;
    const std::string games = line("리니지") + "\r\n";
    r.program.write(kTempAllGameFile, games);
    r.program.write(kTempAllServerFile, cp("바츠/1/리니지/") + "\r\n");
    // The times are taken before the first load deletes the files, so they can be put back later.
    const auto time = std::filesystem::last_write_time(r.program / kTempAllGameFile);
    const auto serverTime = std::filesystem::last_write_time(r.program / kTempAllServerFile);
    r.lists.LoadGameLists();
    r.lists.moveGames(Side::All, {0});
    // The same files come back (a folder we may not change keeps them).
    r.program.write(kTempAllGameFile, games);
    r.program.write(kTempAllServerFile, cp("바츠/1/리니지/") + "\r\n");
    std::filesystem::last_write_time(r.program / kTempAllGameFile, time);
    std::filesystem::last_write_time(r.program / kTempAllServerFile, serverTime);
    r.lists.LoadGameLists();
    EXPECT_EQ(r.lists.myGames(), (std::vector<GameRecord>{game("리니지")}));
    // A new delivery is taken.
    r.program.write(kTempAllGameFile, games + line("뮤") + "\r\n");
    r.lists.LoadGameLists();
    EXPECT_EQ(r.lists.allGames(), (std::vector<GameRecord>{game("뮤")}));
    EXPECT_EQ(r.lists.myGames(), (std::vector<GameRecord>{game("리니지")}));
}

// Only the game temporary file is present, and it sits in the data folder. The member files
// survive, and the member's game 리니지 is removed from the new catalogue, leaving 뮤 and 아이온 in byte
// order.
TEST(Catalogue, GameFileAloneKeepsTheMembersFilesAndDropsTheirGamesFromTheCatalogue) {
    ListsRig r;
    r.data.write(kMyGameFile, line("리니지") + "\r\n");
    r.data.write(kMyServerFile, cp("바츠/1/리니지/") + "\r\n");
    r.data.write(kAllServerFile, cp("하이네/2/리니지/") + "\r\n");
    r.data.write(kTempAllGameFile, line("아이온") + "\r\n" + line("리니지") + "\r\n" + line("뮤") + "\r\n");
    EXPECT_EQ(r.lists.LoadGameLists(), 0);
    EXPECT_EQ(r.lists.allGames(), (std::vector<GameRecord>{game("뮤"), game("아이온")}));
    EXPECT_EQ(r.lists.myGames(), (std::vector<GameRecord>{game("리니지")}));
    EXPECT_EQ(r.lists.myServers().size(), 1u);
    EXPECT_EQ(r.lists.allServers().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(r.data / kTempAllGameFile));
}

// With no files at all, the load still reports 0 rather than an error.
TEST(Catalogue, MissingFilesGiveEmptyLists) {
    ListsRig r;
    EXPECT_EQ(r.lists.LoadGameLists(), 0);
    EXPECT_TRUE(r.lists.allGames().empty());
    EXPECT_TRUE(r.lists.gameChoices().empty());
}

TEST(Moves, MovedRecordsKeepAllFieldsAndBothFilesAreRewrittenSorted) {
    ListsRig r;
    r.data.write(kAllGameFile, line("뮤", 1) + "\r\n" + line("리니지", 2) + "\r\n" + line("아이온", 4) + "\r\n");
    r.lists.LoadGameLists();
    // Sorted: 리니지, 뮤, 아이온.
    MoveResult m = r.lists.moveGames(Side::All, {2, 0, 0, 9, -1});
    EXPECT_EQ(m.moved, 2);
    EXPECT_TRUE(m.saved);
    EXPECT_EQ(m.movedTo, (std::vector<int>{0, 1}));
    // The number field of each record (2, 4, 1) survives the move, and both files come out sorted.
    EXPECT_EQ(r.data.read(kMyGameFile), line("리니지", 2) + "\r\n" + line("아이온", 4) + "\r\n");
    EXPECT_EQ(r.data.read(kAllGameFile), line("뮤", 1) + "\r\n");
    ASSERT_NE(r.lists.findGame(cp("아이온")), nullptr);
    EXPECT_EQ(r.lists.findGame(cp("아이온"))->unitLabel, cp("100만 아데나"));
    // A successful move shows no message.
    EXPECT_TRUE(r.messages.shown.empty());
}

TEST(Moves, GamesUsedByAutoRegistrationAreRefusedWithOneMessage) {
    ListsRig r;
    r.data.write(kMyGameFile, line("리니지") + "\r\n" + line("뮤") + "\r\n" + line("아이온") + "\r\n");
    r.lists.LoadGameLists();
    // The fake's names are UTF-8 while the lists hold CP949; FakeUsage converts before looking
    // them up.
    r.usage.games = {"리니지", "아이온"};
    // Of 리니지, 뮤 and 아이온, only 뮤 is free to leave. Two refusals still produce the single message
    // checked below.
    MoveResult m = r.lists.moveGames(Side::Mine, {0, 1, 2});
    EXPECT_EQ(m.moved, 1);
    EXPECT_EQ(m.refused, 2);
    EXPECT_EQ(r.messages.shown, std::vector<std::string>{kGameInUseText});
    EXPECT_EQ(r.data.read(kMyGameFile), line("리니지") + "\r\n" + line("아이온") + "\r\n");
    EXPECT_EQ(r.data.read(kAllGameFile), line("뮤") + "\r\n");
}

TEST(Moves, ServersOfOneGameMoveAndUsedOnesStay) {
    ListsRig r;
    r.data.write(kAllServerFile,
                 cp("하이네/2/리니지/") + "\r\n" + cp("바츠/1/리니지/") + "\r\n" + cp("1서버/5/뮤/") + "\r\n");
    r.lists.LoadGameLists();
    // serversOf returns indices into the named side's list for that game's servers, here both 리니지
    // servers of the catalogue.
    std::vector<int> lineage = r.lists.serversOf(cp("리니지"), Side::All);
    ASSERT_EQ(lineage.size(), 2u);
    r.lists.moveServers(Side::All, lineage);
    // The member file is written sorted, with 바츠 before 하이네, whatever order the move came in.
    EXPECT_EQ(r.data.read(kMyServerFile), cp("바츠/1/리니지/") + "\r\n" + cp("하이네/2/리니지/") + "\r\n");
    r.usage.servers = {{"리니지", "바츠"}};
    // Both 리니지 servers are requested back. 바츠 is in use and stays, so one moves and one message
    // appears.
    MoveResult m = r.lists.moveServers(Side::Mine, r.lists.serversOf(cp("리니지"), Side::Mine));
    EXPECT_EQ(m.moved, 1);
    // The catalogue now reads 리니지/하이네, 뮤/1서버.
    EXPECT_EQ(m.movedTo, (std::vector<int>{0}));
    EXPECT_EQ(r.messages.shown, std::vector<std::string>{kServerInUseText});
    EXPECT_EQ(r.data.read(kMyServerFile), cp("바츠/1/리니지/") + "\r\n");
    EXPECT_EQ(r.data.read(kAllServerFile), cp("하이네/2/리니지/") + "\r\n" + cp("1서버/5/뮤/") + "\r\n");
    // After the move, the member's list holds 바츠 and the catalogue holds 하이네. With true both
    // count, giving 2; with false only one of them is offered.
    EXPECT_EQ(r.lists.serverChoices(cp("리니지"), true).size(), 2u);
    EXPECT_EQ(r.lists.serverChoices(cp("리니지"), false).size(), 1u);
}

TEST(Choices, TheSearchTabOffersTheCatalogueThenTheMembersGamesAndTheGamesMoney) {
    ListsRig r;
    // The "/" line adds an empty-named record to the catalogue, and searchGameChoices(true) leaves
    // it out.
    r.data.write(kAllGameFile, line("뮤") + "\r\n/\r\n");
    r.data.write(kMyGameFile, line("리니지") + "\r\n");
    r.lists.LoadGameLists();
    // Converts the CP949 names back to UTF-8 so they compare with the literals.
    auto names = [](const std::vector<const GameRecord*>& games) {
        std::vector<std::string> out;
        for (const GameRecord* g : games)
            out.push_back(text::fromCp949(g->name));
        return out;
    };
    EXPECT_EQ(names(r.lists.searchGameChoices(true)), (std::vector<std::string>{"뮤", "리니지"}));
    EXPECT_EQ(names(r.lists.searchGameChoices(false)), (std::vector<std::string>{"리니지"}));
    // The last choice is the game's money name, taken from the 리니지 record.
    EXPECT_EQ(r.lists.kindChoices(cp("리니지")), (std::vector<std::string>{"물품전체", "아이템", "계정", "아데나"}));
}

TEST(Moves, AFailedWriteKeepsTheOldFileAndSaysSo) {
    ListsRig r;
    r.data.write(kAllGameFile, line("뮤") + "\r\n");
    r.data.write(kMyGameFile, line("리니지") + "\r\n");
    r.lists.LoadGameLists();
    // A folder where the temporary file must go: the write cannot succeed.
    std::filesystem::create_directory(r.data / (std::string(kMyGameFile) + ".part"));
    MoveResult m = r.lists.moveGames(Side::All, {0});
    EXPECT_FALSE(m.saved);
    // The message names the member's game file that failed to save.
    EXPECT_EQ(r.messages.shown, std::vector<std::string>{"MyGame 등록시 에러"});
    // The member file keeps its old contents even though the move was made in memory.
    EXPECT_EQ(r.data.read(kMyGameFile), line("리니지") + "\r\n");
}

} // namespace
