/*
 * Drives the selling and buying TradeTreeWidgets through TradeTrees and TradeRecords against a
 * fake server. In the fixture, replies are decoded by MessageIo handlers into the trade tables,
 * TradeTrees pushes those tables into the widgets, and the widgets' callbacks lead back to the
 * trees and to a command registry. cycle() queues one reply, sends the request, reads until the
 * cycle is marked complete and then updates the trees. Menus are never shown: execMenu turns each
 * one into a text of entries and enabled marks and returns a preset choice. The tests cover
 * category labels and counts, selection and expansion kept across cycles, menu contents and
 * commands, colours and icons.
 */
#include "net/connections.h"
#include "net/message_io.h"
#include "support/fake_server.h"
#include "support/fakes.h"
#include "text/cp949.h"
#include "trade/trade_menu.h"
#include "trade/trade_records.h"
#include "trade/trade_tree_widget.h"
#include "trade/trade_trees.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace brimlo;

namespace {

// The contact fields are optional. When present they appear at the end of the item text, e.g.
// "…/Kim/010/판매SF/구매BF".
std::string body(int serial, const std::string& price, const std::string& contact = "") {
    return "<Serial#>" + std::to_string(serial) + "<Title>t<GameName>GameA<ServerName>S1<Category>item<Price>" + price +
           contact;
}
const std::string kContact = "<SFCode>SF<BFCode>BF<Name>Kim<Phone>010";

// One cycle's replies as the Agent server writes them.
std::string cycleBytes(bool extraSellTrade) {
    std::string b;
    // Each frame type fills one table. 0x27 fills selling category 1, 0x28 selling category 2,
    // 0x29 selling category 3, 0x2A buying category 1 and 0x2B buying category 2. Nothing fills
    // buying category 3, so it shows (0).
    b += test::wireFrame(0x27, body(11, "1000"));
    // Serial 12 adds a second step-one sale, so only the first table changes between two cycles.
    if (extraSellTrade)
        b += test::wireFrame(0x27, body(12, "2000"));
    b += test::wireFrame(0x28, body(21, "3000"));
    b += test::wireFrame(0x28, body(22, "4000", kContact));
    b += test::wireFrame(0x29, body(31, "5000", kContact));
    b += test::wireFrame(0x2A, body(51, "6000"));
    b += test::wireFrame(0x2B, body(71, "7000", kContact));
    b += test::wireFrame(0x5F, "<EndOK>");
    return b;
}

// The menu's commands as their owners register them; recording (32793)
// has not registered, so its item stays grayed wherever the step allows it.
struct MenuCommands : trade::TradeMenuCommands {
    // Each owned command logs its name into calls and returns 0. RecStart is left out on purpose
    // so the menu can show it grayed.
    MenuCommands() {
        using namespace trade::menu;
        const std::pair<int, const char*> owned[] = {
            {Decision, "decision"}, {AuthCode, "authCode"},       {InputAuthCode, "input"}, {Note, "note"},
            {Transfer, "transfer"}, {UnderTaking, "underTaking"}, {Complaint, "complaint"}};
        for (const auto& [id, name] : owned)
            add(id, [this, name = std::string(name)] {
                calls.push_back(name);
                return 0;
            });
    }
    std::vector<std::string> calls;
};

class TradeTreeWidgetTest : public ::testing::Test {
protected:
    // The agent address and port are filled in after construction, but before any cycle connects.
    TradeTreeWidgetTest() : connections(config, net::Timeouts{2000, 2000}), io(connections, errors) {
        config.agent.entries[0] = "127.0.0.1";
        config.agent.count = 1;
        config.agentPort = server.port();
        // The record handlers turn reply frames into table rows. The end frame gets a handler that
        // only returns 0.
        trade::registerTradeRecordHandlers(io.agentHandlers(), records);
        io.agentHandlers().set(0x5F, "ResEndCycleProc", [](std::string_view) { return 0; });
        // Both widgets share the same wiring. The menu table comes from the trees by type text. An
        // entry is enabled only if menuSeam has that command registered. A chosen command runs
        // through menuSeam, and selection changes go to the trees with the tree number.
        for (auto* w : {&selling, &buying}) {
            w->menuTableFor = [this](const std::string& t) { return trees.tradeMenuTable(t); };
            w->commandAvailable = [this](int id) { return menuSeam.has(id); };
            w->onCommand = [this](int id) { menuSeam.run(id); };
            w->onSelectionChanged = [this](int tree) { trees.OnTreeSelChanged(tree); };
            // The description of each would-be menu is logged, and the preset choice is returned;
            // 0 picks nothing.
            w->execMenu = [this](QMenu* menu, const QPoint&) {
                shownMenus.push_back(describe(menu));
                return chosen;
            };
            // The widgets are sized and shown so that visualItemRect gives real positions for the
            // right-clicks.
            w->resize(300, 400);
            w->show();
        }
    }

    // Runs one cycle against the fake server.
    void cycle(bool extraSellTrade) {
        server.next(test::replyWith(cycleBytes(extraSellTrade)));
        // An ASSERT here only returns from cycle(), not from the test, so a failed step is
        // followed by the test's own checks.
        ASSERT_EQ(connections.ConnectServer(net::kAgent, 0), 0);
        ASSERT_EQ(io.SendMsg(0x21, "<OTP>x"), 0);
        trees.cycleStarted();
        // The flag is reset before reading, so that the loop waits for this cycle's end frame and
        // not a flag left from the last one.
        io.cycleComplete() = false;
        net::RecvBuffer buffer;
        // The loop has no bound of its own; it stops only when the end frame sets the flag or when
        // a read fails.
        while (!io.cycleComplete())
            ASSERT_EQ(io.RecvAgentMsg(buffer), 0);
        connections.CloseServer(net::kAgent);
        // The widgets change only here, after the connection is closed; until then the new rows
        // sit only in the tables.
        ASSERT_EQ(trees.UpdateTreeCtrl(), 0);
    }

    // Each entry is written as its text plus "+" if enabled or "-" if not, a separator as "|", and
    // a submenu as its text followed by its own description in parentheses. Every part is followed
    // by a space, e.g. "인증코드(인증코드 받기- 인증코드 입력- ) ".
    static std::string describe(QMenu* menu) {
        std::string s;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                s += "|";
            } else if (a->menu()) {
                s += a->text().toStdString() + "(" + describe(a->menu()) + ")";
            } else {
                s += a->text().toStdString() + (a->isEnabled() ? "+" : "-");
            }
            s += " ";
        }
        return s;
    }

    static QStringList texts(QTreeWidgetItem* category) {
        QStringList l;
        for (int i = 0; i < category->childCount(); ++i)
            l << category->child(i)->text(0);
        return l;
    }

    void rightClick(gui::TradeTreeWidget& tree, QTreeWidgetItem* item) {
        // Scrolling first keeps the item's rectangle inside the viewport, so the click lands on
        // it.
        tree.scrollToItem(item);
        tree.rightClickAt(tree.visualItemRect(item).center());
    }

    // Members are initialized in declaration order, and this order follows their needs: io needs
    // connections and errors, records needs the tables, and trees needs port and recording.
    test::FakeServer server;
    base::Config config;
    net::Connections connections;
    test::RecordingErrorSink errors;
    net::MessageIo io;
    trade::TradeTables tables;
    base::MessageSeam messages;
    trade::TradeRecords records{tables, errors, messages};
    gui::TradeTreeWidget selling{trade::kSellingTree, QStringLiteral(BRIMLO_TEST_ASSETS_DIR)};
    gui::TradeTreeWidget buying{trade::kBuyingTree, QStringLiteral(BRIMLO_TEST_ASSETS_DIR)};
    gui::TradeTreeViews port{&selling, &buying};
    struct Recording : trade::RecordSelectionPort {
        // The side letter and serial are joined, e.g. "S22", and "none" is logged when no trade is
        // selected.
        void recordableTradeSelected(const std::string& side, const std::string& serial) override {
            log.push_back(side + serial);
        }
        void noRecordableTradeSelected() override { log.push_back("none"); }
        std::vector<std::string> log;
    } recording;
    // The trees read the shown panel through a lambda, so tests can switch it; 1 is selling and 2
    // is buying.
    int panel = 1;
    trade::TradeTrees trees{tables, port, errors, recording, {}, [this] { return panel; }};
    MenuCommands menuSeam;
    std::vector<std::string> shownMenus;
    int chosen = 0;
};

TEST_F(TradeTreeWidgetTest, CycleFillsBothTreesAndAnIdenticalCycleKeepsSelectionAndExpansion) {
    // Building creates three categories in each tree; category 1 is bold even before any data
    // arrives.
    ASSERT_EQ(trees.BuildTradeTrees(), 0);
    ASSERT_EQ(selling.topLevelItemCount(), 3);
    ASSERT_EQ(buying.topLevelItemCount(), 3);
    EXPECT_TRUE(selling.category(1)->font(0).bold());
    cycle(false);

    // The number in parentheses is the child count of each category, e.g. 21 and 22 give selling
    // category 2 its (2).
    EXPECT_EQ(selling.category(1)->text(0), "결제대기중인물품(1)");
    EXPECT_EQ(selling.category(2)->text(0), "인계확인하실물품(2)");
    EXPECT_EQ(selling.category(3)->text(0), "인수대기중인물품(1)");
    EXPECT_EQ(buying.category(1)->text(0), "결제확인하실물품(1)");
    EXPECT_EQ(buying.category(2)->text(0), "인계대기중인물품(1)");
    EXPECT_EQ(buying.category(3)->text(0), "인수확인하실물품(0)");
    // Prices get thousands separators and a won suffix; only the trade with contact data gets the
    // extra fields.
    EXPECT_EQ(texts(selling.category(2)),
              (QStringList{"[21]GameA/S1/3,000원", "[22]GameA/S1/4,000원/Kim/010/판매SF/구매BF"}));
    // Categories open after the first cycle.
    for (int node = 1; node <= 3; ++node) {
        EXPECT_TRUE(selling.category(node)->isExpanded());
        EXPECT_TRUE(buying.category(node)->isExpanded());
    }

    // Select the contact-step trade and fold one category.
    QTreeWidgetItem* chosenItem = selling.category(2)->child(1);
    selling.setCurrentItem(chosenItem);
    // Selecting an item reaches the recording port as side S plus serial 22.
    EXPECT_EQ(recording.log.back(), "S22");
    selling.category(3)->setExpanded(false);
    QTreeWidgetItem* buyingChild = buying.category(1)->child(0);

    cycle(false);
    // The update block has one character per position, all zero when nothing changed. Because the
    // item pointers stay the same, no item was rebuilt.
    EXPECT_EQ(trees.lastUpdateBlock(), "00000000");
    EXPECT_EQ(selling.currentItem(), chosenItem);
    EXPECT_FALSE(selling.category(3)->isExpanded());
    EXPECT_TRUE(selling.category(2)->isExpanded());
    EXPECT_EQ(buying.category(1)->child(0), buyingChild);

    // A new step-1 trade rebuilds only that category: the selection in
    // category 2 and the other items stay.
    cycle(true);
    // Only the first position changes, so only selling category 1 is rebuilt. It stays open, and
    // items elsewhere keep their identity.
    EXPECT_EQ(trees.lastUpdateBlock(), "10000000");
    EXPECT_EQ(selling.category(1)->text(0), "결제대기중인물품(2)");
    EXPECT_EQ(selling.category(1)->childCount(), 2);
    EXPECT_TRUE(selling.category(1)->isExpanded());
    EXPECT_EQ(selling.currentItem(), chosenItem);
    EXPECT_EQ(buying.category(1)->child(0), buyingChild);

    std::string serial;
    // The serial read back is that of the selling item still selected, 22.
    EXPECT_EQ(trees.GetSerialNumberFromTree(serial, 3), 0);
    EXPECT_EQ(serial, "22");
}

TEST_F(TradeTreeWidgetTest, RightClickMenusAndCategories) {
    ASSERT_EQ(trees.BuildTradeTrees(), 0);
    cycle(false);

    // A category is selected, and no menu opens.
    rightClick(selling, selling.category(2));
    // A right-click on a category only selects it; execMenu is never called for it.
    EXPECT_EQ(selling.currentItem(), selling.category(2));
    EXPECT_TRUE(shownMenus.empty());

    // All three tables keep Complaint enabled. Table 3 also enables the note and handover entries,
    // and table 5 enables payment. Recording is grayed in each one, because nothing has registered
    // it.
    const std::string table1 =
        "결제확인- 인증코드(인증코드 받기- 인증코드 입력- ) 쪽지보내기- | 녹화시작- | 인계확인- 인수확인- | 신고하기+ ";
    const std::string table3 =
        "결제확인- 인증코드(인증코드 받기- 인증코드 입력- ) 쪽지보내기+ | 녹화시작- | 인계확인+ 인수확인- | 신고하기+ ";
    const std::string table5 =
        "결제확인+ 인증코드(인증코드 받기- 인증코드 입력- ) 쪽지보내기- | 녹화시작- | 인계확인- 인수확인- | 신고하기+ ";

    // The chosen command runs through onCommand, so only "complaint" is logged.
    chosen = trade::menu::Complaint;
    rightClick(selling, selling.category(1)->child(0));
    ASSERT_EQ(shownMenus.size(), 1u);
    EXPECT_EQ(shownMenus[0], table1);
    EXPECT_EQ(selling.currentItem(), selling.category(1)->child(0));
    EXPECT_EQ(menuSeam.calls, (std::vector<std::string>{"complaint"}));

    chosen = 0;
    rightClick(selling, selling.category(2)->child(1));
    // Recording allows table 3 but has not registered: grayed, not dead.
    EXPECT_EQ(shownMenus.at(1), table3);
    // Registering RecStart flips only its own entry to enabled. It is removed again, and the extra
    // description is popped, so the next menu lands at index 2.
    menuSeam.add(trade::menu::RecStart, [] { return 0; });
    rightClick(selling, selling.category(2)->child(1));
    std::string withRecording = table3;
    withRecording.replace(withRecording.find("녹화시작-"), std::string("녹화시작-").size(), "녹화시작+");
    EXPECT_EQ(shownMenus.at(2), withRecording);
    menuSeam.remove(trade::menu::RecStart);
    shownMenus.pop_back();

    // With panel 2 the tables hold the buying trades, so this item gets table 5 and Decision runs.
    panel = 2;
    chosen = trade::menu::Decision;
    rightClick(buying, buying.category(1)->child(0));
    EXPECT_EQ(shownMenus.at(2), table5);
    EXPECT_EQ(menuSeam.calls.back(), "decision");

    // A trade the tables no longer hold (the shown panel is the other one)
    // gets no menu.
    panel = 1;
    // Back on panel 1 the buying trade is not in the tables, so no menu is described and the count
    // stays 3.
    rightClick(buying, buying.category(1)->child(0));
    EXPECT_EQ(shownMenus.size(), 3u);
}

TEST_F(TradeTreeWidgetTest, ColoursImagesAndBackground) {
    ASSERT_EQ(trees.BuildTradeTrees(), 0);
    cycle(false);
    QTreeWidgetItem* cat = selling.category(1);
    QTreeWidgetItem* sell = selling.category(1)->child(0);
    QTreeWidgetItem* buy = buying.category(1)->child(0);
    // Categories draw black and their children dark red in selling or dark blue in buying.
    // Selected and focused, both draw white. Selected without focus, a child keeps its side's
    // colour.
    const struct {
        gui::TradeTreeWidget* tree;
        QTreeWidgetItem* item;
        bool selected, focused;
        QColor colour;
    } cases[] = {
        {&selling, cat, false, false, Qt::black},        {&selling, sell, false, false, QColor(150, 0, 0)},
        {&buying, buy, false, false, QColor(0, 0, 150)}, {&selling, sell, true, true, Qt::white},
        {&selling, cat, true, true, Qt::white},          {&selling, sell, true, false, QColor(150, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tree->textColour(c.item, c.selected, c.focused), c.colour);

    EXPECT_EQ(selling.palette().color(QPalette::Base), QColor(Qt::white));
    // Children carry the image of their table: 2 step one, 3 and 4 step two
    // without and with contact data, 5 step three.
    auto imageOf = [](QTreeWidgetItem* item) { return item->icon(0).pixmap(16, 16).toImage(); };
    // The expected image is converted to the icon pixmap's format, since the two may be stored
    // differently.
    EXPECT_EQ(imageOf(sell), selling.image(2).toImage().convertToFormat(imageOf(sell).format()));
    EXPECT_EQ(imageOf(selling.category(2)->child(0)),
              selling.image(3).toImage().convertToFormat(imageOf(sell).format()));
    EXPECT_EQ(imageOf(selling.category(2)->child(1)),
              selling.image(4).toImage().convertToFormat(imageOf(sell).format()));
    EXPECT_EQ(imageOf(selling.category(3)->child(0)),
              selling.image(5).toImage().convertToFormat(imageOf(sell).format()));
    // The category's Selected-mode icon is checked against image 1.
    const QImage selectedCategory = cat->icon(0).pixmap(QSize(16, 16), QIcon::Selected).toImage();
    EXPECT_EQ(selectedCategory, selling.image(1).toImage().convertToFormat(selectedCategory.format()));
    // The widget draws without trouble on the offscreen platform.
    EXPECT_FALSE(selling.grab().isNull());
}

} // namespace

int main(int argc, char** argv) {
    // The platform is set only when the environment does not already choose one, and before
    // QApplication is made, because the platform is picked when that object is constructed.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
