/*
 * Tests TradeTrees. It compares current tables 1 to 8 with incoming tables 9 to 16, copies the
 * changed ones across, and rebuilds only the affected category nodes. TreeFixture wires it to a
 * FakeTreePort, a recording error sink and selection listener, a status list and an adjustable
 * panel. show() runs one cycle to set the shown state, then discards the port's record of that
 * cycle. Parameterised tables cover update blocks, serial lookup and recordability; plain tests
 * cover captions, images, building, block checks, cycle start, clearing, presence and menus.
 */
#include "fake_tree_port.h"
#include "support/fakes.h"
#include "text/cp949.h"
#include "trade/trade_menu.h"
#include "trade/trade_trees.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brimlo;

namespace {

// One row to insert: its table, plus the serial and display columns to set.
struct Row {
    int table;
    std::string serial;
    std::string display;
};

void add(trade::TradeTables& tables, const Row& r) {
    const int i = tables.AppendTradeRow(r.table);
    ASSERT_GE(i, 0);
    auto& t = tables.table(r.table);
    // The type follows the table, as TradeRecords stores it: sell tables (1 to 4 current, 9 to 12
    // incoming) get 2 and buy tables get 3.
    t.type[static_cast<std::size_t>(i)] = r.table <= 4 || (r.table >= 9 && r.table <= 12) ? 2 : 3;
    t.serial[static_cast<std::size_t>(i)] = r.serial;
    t.display[static_cast<std::size_t>(i)] = r.display;
}

class TreeFixture : public ::testing::Test {
protected:
    void addAll(const std::vector<Row>& rows) {
        for (const Row& r : rows)
            add(tables, r);
    }
    // Makes `rows` the shown state through one ordinary cycle.
    void show(const std::vector<Row>& rows) {
        // Rows are given by their current table and shifted to the incoming one (n+8), so they
        // reach tables 1 to 8 only through UpdateTreeCtrl.
        for (Row r : rows) {
            r.table += 8;
            add(tables, r);
        }
        ASSERT_EQ(trees.UpdateTreeCtrl(), 0);
        // Discards the record of the setup cycle, so assertions see only the test's own calls.
        port = test::FakeTreePort{};
    }
    std::vector<std::string> column(int n) const { return tables.table(n).display; }

    trade::TradeTables tables;
    test::FakeTreePort port;
    test::RecordingErrorSink errors;
    test::FakeRecordSelection recording;
    std::vector<std::string> statuses;
    // Returned by the panel callback. Tests change it: 1 selects the tree holding tables 1 to 4, 2
    // the tree holding tables 5 to 8.
    int panel = 1;
    trade::TradeTrees trees{tables,
                            port,
                            errors,
                            recording,
                            [this](int kind, int sound, const std::string& t) {
                                // Each status is recorded as its three arguments joined by '/'.
                                statuses.push_back(std::to_string(kind) + "/" + std::to_string(sound) + "/" + t);
                            },
                            [this] { return panel; }};
};

struct UpdateCase {
    const char* name;
    std::vector<Row> shown;    // current tables 1 to 8 before the cycle
    std::vector<Row> incoming; // tables 9 to 16
    // One character per current table 1 to 8, '1' where the update marks the table as changed.
    std::string block;
    std::vector<std::pair<int, int>> rebuilt; // (tree, node) in order
    // Repeating the cycle changes nothing. Rows that share a serial but not
    // their text are always seen as changed: the first row of a serial wins.
    bool stable = true;
    // Test lists and failures show the case by name instead of its bytes.
    friend void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateTest : public TreeFixture, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateTest, MarksAndRebuildsOnlyChangedCategories) {
    const UpdateCase& c = GetParam();
    show(c.shown);
    addAll(c.incoming);
    // Changed tables take the incoming rows; unchanged ones keep theirs.
    std::vector<std::vector<std::string>> expected(9);
    // Expected content per current table: the incoming rows where the block marks a change,
    // otherwise the shown rows. Index 0 is unused.
    for (const Row& r : c.incoming)
        if (c.block[static_cast<std::size_t>(r.table - 9)] == '1')
            expected[static_cast<std::size_t>(r.table - 8)].push_back(r.display);
    for (const Row& r : c.shown)
        if (c.block[static_cast<std::size_t>(r.table - 1)] == '0')
            expected[static_cast<std::size_t>(r.table)].push_back(r.display);
    ASSERT_EQ(trees.UpdateTreeCtrl(), 0);
    EXPECT_EQ(trees.lastUpdateBlock(), c.block);
    std::vector<std::pair<int, int>> rebuilt;
    for (const auto& r : port.rebuilds)
        rebuilt.emplace_back(r.tree, r.node);
    EXPECT_EQ(rebuilt, c.rebuilt);
    // Equal to the rebuild count, so the port sees no reset or expand in this update; show()
    // already ran the first cycle.
    EXPECT_EQ(port.calls, static_cast<int>(c.rebuilt.size()));
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(column(n), expected[static_cast<std::size_t>(n)]) << "table " << n;
        // Every update empties the incoming tables, whether or not they changed.
        EXPECT_EQ(tables.rowCount(n + 8), 0u) << "incoming table " << n + 8;
    }
    if (!c.stable)
        return;
    // The next identical cycle changes nothing and touches no tree.
    port = test::FakeTreePort{};
    // Adding the same incoming rows again reproduces the state now shown, so the block must be all
    // zeros.
    for (Row r : c.incoming)
        add(tables, r);
    ASSERT_EQ(trees.UpdateTreeCtrl(), 0);
    EXPECT_EQ(trees.lastUpdateBlock(), "00000000");
    EXPECT_EQ(port.calls, 0);
}

// Shown state with one row each in current tables 1, 2, 5 and 8.
const std::vector<Row> kMixed = {{1, "1", "[1]a"}, {2, "2", "[2]b"}, {5, "5", "[5]e"}, {8, "8", "[8]h"}};

// Rows match by serial and display text regardless of order; a new serial, a changed text or a
// different row count marks the table. Tree 1 shows table 1, tables 2 and 3, and table 4 in nodes
// 1 to 3; tree 2 likewise shows 5, 6 and 7, and 8. So changes to both tables of a shared node
// rebuild it once. A table that empties counts as changed.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateTest,
    ::testing::Values(
        UpdateCase{"Identical",
                   kMixed,
                   {{9, "1", "[1]a"}, {10, "2", "[2]b"}, {13, "5", "[5]e"}, {16, "8", "[8]h"}},
                   "00000000",
                   {}},
        UpdateCase{"OneSellStep1Added",
                   kMixed,
                   {{9, "1", "[1]a"}, {9, "9", "[9]z"}, {10, "2", "[2]b"}, {13, "5", "[5]e"}, {16, "8", "[8]h"}},
                   "10000000",
                   {{1, 1}}},
        UpdateCase{"MoveFromTwoToThree",
                   {{2, "2", "[2]b"}, {2, "3", "[3]c"}},
                   {{10, "3", "[3]c"}, {11, "2", "[2]b/long"}},
                   "01100000",
                   {{1, 2}}},
        UpdateCase{"ReplacedSerialNotLast",
                   {{5, "1", "[1]"}, {5, "2", "[2]"}, {5, "3", "[3]"}},
                   {{13, "1", "[1]"}, {13, "4", "[4]"}, {13, "3", "[3]"}},
                   "00001000",
                   {{2, 1}}},
        UpdateCase{"ChangedPrice", {{8, "8", "[8]G/S/1,000원"}}, {{16, "8", "[8]G/S/2,000원"}}, "00000001", {{2, 3}}},
        UpdateCase{"SameRowsOtherOrder",
                   {{4, "1", "[1]"}, {4, "2", "[2]"}},
                   {{12, "2", "[2]"}, {12, "1", "[1]"}},
                   "00000000",
                   {}},
        UpdateCase{"FirstEqualSerialWins",
                   {{6, "1", "[1]x"}, {6, "1", "[1]y"}},
                   {{14, "1", "[1]x"}, {14, "1", "[1]y"}},
                   "00000100",
                   {{2, 2}},
                   false},
        // Looked up by serial, the incoming duplicate finds the first row and
        // matches it, so the table counts as unchanged.
        UpdateCase{"FirstEqualSerialWinsInALargeTable",
                   [] {
                       // 29 distinct serials, then a second row for serial 0 whose text differs
                       // from the first.
                       std::vector<Row> v;
                       for (int i = 0; i < 29; ++i)
                           v.push_back({6, std::to_string(i), "[" + std::to_string(i) + "]"});
                       v.push_back({6, "0", "[dup]"});
                       return v;
                   }(),
                   [] {
                       std::vector<Row> v;
                       for (int i = 0; i < 29; ++i)
                           v.push_back({14, std::to_string(i), "[" + std::to_string(i) + "]"});
                       v.push_back({14, "0", "[0]"});
                       return v;
                   }(),
                   "00000000",
                   {}},
        UpdateCase{"ManyRowsOneChangedDeepInside",
                   [] {
                       std::vector<Row> v;
                       for (int i = 0; i < 40; ++i)
                           v.push_back({3, std::to_string(i), "[" + std::to_string(i) + "]"});
                       return v;
                   }(),
                   [] {
                       std::vector<Row> v;
                       // Incoming rows arrive reversed and only serial 17's text differs, so
                       // matching cannot rely on position.
                       for (int i = 39; i >= 0; --i)
                           v.push_back({11, std::to_string(i), "[" + std::to_string(i) + (i == 17 ? "]!" : "]")});
                       return v;
                   }(),
                   "00100000",
                   {{1, 2}}},
        UpdateCase{"AllEightChanged",
                   {},
                   {{9, "1", "a"},
                    {10, "2", "b"},
                    {11, "3", "c"},
                    {12, "4", "d"},
                    {13, "5", "e"},
                    {14, "6", "f"},
                    {15, "7", "g"},
                    {16, "8", "h"}},
                   "11111111",
                   {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}},
        UpdateCase{"AllGone", kMixed, {}, "11001001", {{1, 1}, {1, 2}, {2, 1}, {2, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Tables 2 and 3 share node 2 of tree 1. Table 2's rows come first with image 3 and table 3's
// follow with image 4, whatever order they arrived in; the caption counts all three.
TEST_F(TreeFixture, NodeTwoShowsTableTwoThenTableThreeWithTheirImagesAndOneCaption) {
    addAll({{11, "3", "[3]c"}, {10, "2", "[2]b"}, {11, "4", "[4]d"}});
    ASSERT_EQ(trees.UpdateTreeCtrl(), 0);
    ASSERT_EQ(port.rebuilds.size(), 1u);
    const auto& r = port.rebuilds[0];
    EXPECT_EQ(r.tree, 1);
    EXPECT_EQ(r.node, 2);
    EXPECT_EQ(r.caption, "인계확인하실물품(3)");
    EXPECT_EQ(r.texts, (std::vector<std::string>{"[2]b", "[3]c", "[4]d"}));
    EXPECT_EQ(r.images, (std::vector<int>{3, 4, 4}));
}

TEST_F(TreeFixture, CaptionsAndImagesOfEveryCategory) {
    // One row in every incoming table, so each node with two tables shows a count of 2 and images
    // 3 then 4.
    for (int n = 9; n <= 16; ++n)
        add(tables, {n, std::to_string(n), "[" + std::to_string(n) + "]"});
    ASSERT_EQ(trees.UpdateTreeCtrl(), 0);
    ASSERT_EQ(port.rebuilds.size(), 6u);
    const char* captions[] = {"결제대기중인물품(1)", "인계확인하실물품(2)", "인수대기중인물품(1)",
                              "결제확인하실물품(1)", "인계대기중인물품(2)", "인수확인하실물품(1)"};
    const std::vector<int> images[] = {{2}, {3, 4}, {5}, {2}, {3, 4}, {5}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(port.rebuilds[i].caption, captions[i]);
        EXPECT_EQ(port.rebuilds[i].images, images[i]);
    }
    // One character per category node in rebuild order, '1' where the node holds rows.
    EXPECT_EQ(trees.tradePresence(), "111111");
}

TEST_F(TreeFixture, BuildShowsCountsAndExpandsAfterTheFirstCycleOnly) {
    add(tables, {7, "1", "[1]"});
    // Resets the trees with every node's caption, including zero counts, and rebuilds only the
    // node that already has rows; it does not expand.
    ASSERT_EQ(trees.BuildTradeTrees(), 0);
    ASSERT_EQ(port.resets.size(), 1u);
    EXPECT_EQ(port.resets[0][4], "인계대기중인물품(1)");
    EXPECT_EQ(port.resets[0][0], "결제대기중인물품(0)");
    ASSERT_EQ(port.rebuilds.size(), 1u); // the table that already holds a row
    EXPECT_EQ(port.expands, 0);
    add(tables, {15, "1", "[1]"});
    // The first update after the build expands the categories.
    ASSERT_EQ(trees.UpdateTreeCtrl(), 0);
    EXPECT_EQ(port.expands, 1);
    add(tables, {15, "1", "[1]"});
    // A later update does not expand again, so expanding happens once.
    ASSERT_EQ(trees.UpdateTreeCtrl(), 0);
    EXPECT_EQ(port.expands, 1);
}

TEST_F(TreeFixture, PutOldContentRefusesABlockOfTheWrongLength) {
    add(tables, {9, "1", "[1]"});
    // The block must be exactly eight characters. Shorter, longer and empty blocks are refused
    // with 5001, reported with the block quoted, and copy nothing.
    for (const char* block : {"1000", "100000000", ""}) {
        errors.reports.clear();
        EXPECT_EQ(trees.PutOldContentFromNewContent(block), 5001);
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports[0].code, 5001);
        EXPECT_EQ(errors.reports[0].text,
                  std::string("PutOldContentFromNewContent: Input data error. UpdateBlock=[") + block + "]");
    }
    EXPECT_EQ(tables.rowCount(1), 0u);
    // '1' in the first position copies incoming table 9 into current table 1.
    EXPECT_EQ(trees.PutOldContentFromNewContent("10000000"), 0);
    EXPECT_EQ(column(1), (std::vector<std::string>{"[1]"}));
    EXPECT_EQ(tables.rowCount(9), 1u); // copying leaves the incoming rows alone
}

TEST_F(TreeFixture, CycleStartDropsRowsOfAFailedCycle) {
    add(tables, {9, "1", "[1]"}); // a cycle that never reached its end
    // cycleStarted empties the incoming tables, so the leftover row is not shown twice.
    trees.cycleStarted();
    add(tables, {9, "1", "[1]"});
    ASSERT_EQ(trees.UpdateTreeCtrl(), 0);
    EXPECT_EQ(column(1), (std::vector<std::string>{"[1]"}));
}

TEST_F(TreeFixture, ClearTradesEmptiesEverything) {
    show({{1, "1", "[1]"}});
    add(tables, {13, "1", "[1]"});
    // clearTrades empties all sixteen tables and resets the trees with zero counts.
    trees.clearTrades();
    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ(tables.rowCount(n), 0u);
    ASSERT_EQ(port.resets.size(), 1u);
    EXPECT_EQ(port.resets[0][0], "결제대기중인물품(0)");
    EXPECT_EQ(trees.tradePresence(), "000000");
}

TEST(TradePresence, PanelAfterLogin) {
    // In these cases a trade in any of the last three categories picks panel 2, even when the
    // first three also hold one. Otherwise any trade in the first three picks panel 1, and none
    // picks 0.
    const std::pair<const char*, int> cases[] = {{"000000", 0}, {"100000", 1}, {"001000", 1},
                                                 {"000100", 2}, {"110001", 2}, {"000010", 2}};
    for (const auto& [presence, panel] : cases)
        EXPECT_EQ(trade::panelAfterLogin(presence), panel) << presence;
}

TEST(TradeMenu, ItemsEnabledPerTable) {
    using namespace trade::menu;
    const int order[] = {Decision, AuthCode, InputAuthCode, Note, RecStart, Transfer, UnderTaking, Complaint};
    // One letter per item in menu order: y enabled, - grayed.
    const std::pair<int, const char*> rows[] = {{0, "--------"}, {1, "-------y"}, {2, "-yy----y"}, {3, "---yyy-y"},
                                                {4, "---y---y"}, {5, "y------y"}, {6, "-yy----y"}, {7, "---yy--y"},
                                                {8, "---y--yy"}, {9, "--------"}};
    // Tables 0 and 9 enable nothing; Complaint is enabled for every table 1 to 8.
    for (const auto& [table, expected] : rows) {
        std::string got;
        for (int id : order)
            got += trade::tradeMenuItemEnabled(table, id) ? 'y' : '-';
        EXPECT_EQ(got, expected) << "table " << table;
    }
}

TEST(TradeMenu, RegisteredCommandsRunAndOthersAreUnavailable) {
    // run returns the registered callback's own result, or -1 for an id with nothing registered.
    trade::TradeMenuCommands commands;
    using namespace trade::menu;
    std::vector<int> ran;
    // Each owner registers its own commands; recording has not yet.
    for (int id : {Decision, AuthCode, InputAuthCode, Transfer, UnderTaking, Note, Complaint})
        commands.add(id, [id, &ran] {
            // Records which callbacks ran; returning id % 7 lets the test see that run passes back
            // the callback's result.
            ran.push_back(id);
            return id % 7;
        });
    const std::pair<int, int> cases[] = {{Decision, Decision % 7}, {Note, Note % 7}, {RecStart, -1}, {12345, -1}};
    for (const auto& [id, result] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(commands.run(id), result);
    }
    EXPECT_EQ(ran, (std::vector<int>{Decision, Note}));

    // Table 3 allows recording, but nobody offers it yet: grayed.
    EXPECT_TRUE(trade::tradeMenuItemEnabled(3, RecStart));
    EXPECT_FALSE(trade::tradeMenuItemAvailable(commands, 3, RecStart));
    EXPECT_TRUE(trade::tradeMenuItemAvailable(commands, 3, Transfer));
    // Registration never opens a command the step forbids.
    EXPECT_FALSE(trade::tradeMenuItemAvailable(commands, 1, Transfer));

    commands.add(RecStart, [] { return 0; });
    EXPECT_TRUE(trade::tradeMenuItemAvailable(commands, 3, RecStart));
    // Removing a command makes it unavailable, even for table 5, which enables Decision.
    commands.remove(Decision);
    EXPECT_EQ(commands.run(Decision), -1);
    EXPECT_FALSE(trade::tradeMenuItemAvailable(commands, 5, Decision));
}

struct SerialCase {
    const char* name;
    int panel;
    trade::TreeSelection selection; // of the panel's tree
    int table;
    int rc;
    std::string serial;
    // Test lists and failures show the case by name instead of its bytes.
    friend void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.name; }
};

class SerialTest : public TreeFixture, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialTest, FindsTheSelectedTradesSerial) {
    const SerialCase& c = GetParam();
    // Table 3 holds two rows with the same display text but serials 31 and 32, so a text lookup
    // returns the first, 31.
    show({{2, "21", "[21]b"}, {3, "31", "[31]c"}, {7, "71", "[71]g"}, {3, "32", "[31]c"}});
    panel = c.panel;
    port.selection[c.panel] = c.selection;
    // Seeded with a stale value: every outcome overwrites it, and failures leave it empty.
    std::string serial = "stale";
    EXPECT_EQ(trees.GetSerialNumberFromTree(serial, c.table), c.rc);
    EXPECT_EQ(serial, c.serial);
    // 5000 is the internal-error path, which also posts a status and a report; 31313 returns
    // without either.
    if (c.rc == 5000) {
        EXPECT_EQ(statuses, (std::vector<std::string>{"6/700/내부 오류가 발생 했습니다. 잠시후 다시 작업해 주세요"}));
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports[0].code, 5000);
    } else {
        EXPECT_TRUE(statuses.empty());
        EXPECT_TRUE(errors.reports.empty());
    }
}

// A valid selection with table 0, or with the other panel's table, gives 31313. Nothing selected,
// a category selected, text absent from the given table, or a panel without a tree gives 5000. The
// selection is checked first, so nothing selected with table 0 gives 5000.
INSTANTIATE_TEST_SUITE_P(Cases, SerialTest,
                         ::testing::Values(SerialCase{"Found", 1, {true, false, "[31]c"}, 3, 0, "31"},
                                           SerialCase{"FirstOfTwoEqualTexts", 1, {true, false, "[31]c"}, 3, 0, "31"},
                                           SerialCase{"BuyingPanel", 2, {true, false, "[71]g"}, 7, 0, "71"},
                                           SerialCase{"TableZero", 1, {true, false, "[31]c"}, 0, 31313, ""},
                                           SerialCase{"OtherPanelsTable", 1, {true, false, "[31]c"}, 7, 31313, ""},
                                           SerialCase{"NotInThatTable", 1, {true, false, "[31]c"}, 2, 5000, ""},
                                           SerialCase{"NothingSelected", 1, {}, 3, 5000, ""},
                                           SerialCase{"NothingSelectedTableZero", 1, {}, 0, 5000, ""},
                                           SerialCase{"CategorySelected", 1, {true, true, "x"}, 3, 5000, ""},
                                           SerialCase{"NoTreePanel", 3, {true, false, "[31]c"}, 3, 5000, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SelectionCase {
    const char* name;
    int panel;
    int tree;
    trade::TreeSelection selection;
    std::vector<std::string> told;
    // Test lists and failures show the case by name instead of its bytes.
    friend void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }
};

class SelectionTest : public TreeFixture, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, OnlyContactStepTradesAreRecordable) {
    const SelectionCase& c = GetParam();
    show({{2, "21", "[21]b"}, {3, "31", "[31]c"}, {6, "61", "[61]f"}, {7, "71", "[71]g"}, {8, "81", "[81]h"}});
    panel = c.panel;
    port.selection[c.tree] = c.selection;
    // The selected trade is reported as S or B with its serial for contact-step tables 3 and 7,
    // and as "none" for any other selection. A tree that is not the panel's is ignored.
    trees.OnTreeSelChanged(c.tree);
    EXPECT_EQ(recording.log, c.told);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionTest,
                         ::testing::Values(SelectionCase{"SellContactStep", 1, 1, {true, false, "[31]c"}, {"S:31"}},
                                           SelectionCase{"BuyContactStep", 2, 2, {true, false, "[71]g"}, {"B:71"}},
                                           SelectionCase{"SellWithoutContact", 1, 1, {true, false, "[21]b"}, {"none"}},
                                           SelectionCase{"BuyReceipt", 2, 2, {true, false, "[81]h"}, {"none"}},
                                           SelectionCase{"Category", 1, 1, {true, true, "[31]c"}, {"none"}},
                                           SelectionCase{"NothingSelected", 2, 2, {}, {"none"}},
                                           SelectionCase{"HiddenTreeIsIgnored", 1, 2, {}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeFixture, FindTradeTableAndMenuTableByPanel) {
    show({{2, "21", "[21]b"}, {4, "41", "[41]d"}, {5, "51", "[51]e"}});
    const struct {
        int panel;
        const char* text;
        int table;
    } cases[] = {{1, "[21]b", 2}, {1, "[41]d", 4}, {1, "[51]e", 0}, {2, "[51]e", 5},
                 {2, "[21]b", 0}, {0, "[21]b", 0}, {1, "[99]", 0}};
    // Panel 1 finds only tables 2 and 4, and panel 2 only table 5. The other tree's rows, panel 0
    // and unknown text all give 0.
    for (const auto& c : cases) {
        panel = c.panel;
        EXPECT_EQ(trees.FindTradeTable(c.text), c.table) << c.panel << " " << c.text;
        // tradeMenuTable is empty where FindTradeTable gives 0, and otherwise holds the same
        // table.
        const auto menu = trees.tradeMenuTable(c.text);
        EXPECT_EQ(menu.has_value(), c.table != 0);
        if (menu)
            EXPECT_EQ(*menu, c.table);
    }
}

} // namespace
