/*
 * Drives the marketplace screens through their widgets. The standalone tab tests build a tab on
 * its own. The whole-program tests log in against a fake server whose handlers, queued with next,
 * run in order: login, the cycle, then the exchange under test, with waitFinished given the
 * running count of handlers. Expected wire frames are built with wireFrame and CP949 text, so a
 * mismatch shows the exact bytes that differ. Dialogs are stubbed through choosePicture and
 * recorded by the trace, so no test blocks on a file chooser or message box.
 */
#include "gui_fixture.h"
#include "market/auto_registration_tab.h"
#include "market/detail_dialog.h"
#include "market/market_dialog.h"
#include "market/market_module.h"
#include "market/registration_tab.h"
#include "market/search_tab.h"
#include "market/setup_tab.h"
#include "text/cp949.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace brimlo;
using test::FakeConn;
using test::GuiHarness;
using test::wireFrame;

namespace {

// Types text the way a keyboard does, Hangul included (QTest's key clicks
// know only ASCII).
void typeInto(QWidget* w, const QString& text) {
    // Each character goes as its own press and release carrying the text but no key code, which is
    // what lets input-method text such as Hangul reach the widget.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &release);
    }
}

// Two games. The first has its unit names and two servers, and its first server becomes the
// default choice. The second has an empty server list.
std::vector<gui::GameChoice> games() {
    return {{{"리니지", "아데나", "100만", "100만 아데나"}, {"바츠", "데포로쥬"}},
            {{"바람의나라", "전", "1만", "1만 전"}, {}}};
}

// Checks the rules of the item form's fields: price grouping and reading, title generation, split
// sale, purchase mode and service costs.
TEST(RegistrationTab, FieldsFollowTheFormsRules) {
    gui::RegistrationTab tab;
    tab.resize(800, 600);
    gui::ItemFields& f = tab.fields();
    f.setGames(games());
    EXPECT_EQ(f.serverBox()->currentText(), QStringLiteral("바츠"));
    EXPECT_EQ(f.kindBox()->itemText(2), QStringLiteral("아데나"));

    // Price typing regroups and reads the amount.
    QTest::keyClicks(f.priceEdit(), QStringLiteral("0025000"));
    EXPECT_EQ(f.priceEdit()->text(), QStringLiteral("25,000"));
    EXPECT_EQ(f.priceCaption()->text(), QStringLiteral("(이만오천 원)"));
    QTest::keyClicks(f.priceEdit(), QStringLiteral("0000"));
    EXPECT_EQ(f.priceEdit()->text(), QStringLiteral("25,000,000"));
    // The price edit takes at most eight digits, so 25,000,000 is the largest value this path can
    // reach.
    QTest::keyClicks(f.priceEdit(), QStringLiteral("9"));
    EXPECT_EQ(f.priceEdit()->text(), QStringLiteral("25,000,000")) << "a ninth digit is not taken";

    // Game money: the quantity writes the title; a split sale swaps the rows.
    f.kindBox()->setCurrentIndex(2);
    // The tab is shown only now because isVisible is false for any widget whose window is hidden.
    tab.show();
    EXPECT_TRUE(f.quantityEdit()->isVisible());
    QTest::keyClicks(f.quantityEdit(), QStringLiteral("3000000"));
    EXPECT_EQ(f.titleEdit()->text(), QStringLiteral("[판매] 삼백만 (3000000) 아데나 팝니다."));
    // Checking split sale hides the price and quantity rows, shows the unit price row and clears
    // the generated title.
    f.splitBox()->setChecked(true);
    EXPECT_TRUE(f.unitPriceEdit()->isVisible());
    EXPECT_FALSE(f.priceEdit()->isVisible());
    EXPECT_FALSE(f.quantityEdit()->isVisible());
    EXPECT_EQ(f.unitLabel()->text(), QStringLiteral("100만 아데나 당"));
    EXPECT_EQ(f.titleEdit()->text(), QString());

    // A purchase has no services and no sale boxes.
    f.buyButton()->setChecked(true);
    EXPECT_FALSE(tab.premiumBox()->isVisible());
    EXPECT_FALSE(f.splitBox()->isVisible());
    f.sellButton()->setChecked(true);
    EXPECT_TRUE(tab.premiumBox()->isVisible());

    // Costs from the rates and the hours.
    tab.setRates({100, 80, 60, 40, 30, 20});
    // The premium cost is the first rate times the hours typed: 100 × 3 = 300 won.
    tab.premiumBox()->setChecked(true);
    tab.premiumHoursEdit()->setText(QString());
    QTest::keyClicks(tab.premiumHoursEdit(), QStringLiteral("3"));
    EXPECT_EQ(tab.premiumCostLabel()->text(), QStringLiteral("300 원"));
    tab.serverPageButton()->setChecked(true);
    EXPECT_EQ(tab.rankButton(1)->text(), QStringLiteral("5~8등"));
    EXPECT_EQ(tab.totalLabel()->text(), QStringLiteral("180 원"));
}

// A chosen picture is checked by size and by content before the form takes it.
TEST(RegistrationTab, APictureIsCheckedWhenChosen) {
    test::TempDir dir;
    // The file is six header bytes plus exactly 1 MiB, so it is over the limit by the header
    // alone.
    test::writeFile(dir / "big.gif", "GIF89a" + std::string(1048576, 'x'));
    test::writeFile(dir / "fake.jpg", "not a picture");
    // The file starts with the JPEG start-of-image marker bytes, and its upper-case extension is
    // still accepted.
    test::writeFile(dir / "ok.JPG", std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg");
    gui::RegistrationTab tab;
    gui::trace::Recorder trace;
    QString next;
    // Replacing the chooser makes each Browse click return the path held in next without opening a
    // file dialog.
    tab.fields().choosePicture = [&next](QWidget*) { return next; };
    for (const char* name : {"big.gif", "fake.jpg"}) {
        next = QString::fromStdString((dir / name).string());
        QTest::mouseClick(tab.fields().browseButton(0), Qt::LeftButton);
        // Both rejected files leave the image field empty, and each raises one message box, which
        // the next check counts.
        EXPECT_EQ(tab.fields().imageEdit(0)->text(), QString()) << name;
    }
    EXPECT_EQ(trace.messageBoxes().size(), 2);
    EXPECT_EQ(trace.messageBoxes().first(),
              QStringLiteral("파일 사이즈가 너무 큽니다.\n1 MByte 이하의 이미지만 등록 가능합니다."));
    next = QString::fromStdString((dir / "ok.JPG").string());
    QTest::mouseClick(tab.fields().browseButton(0), Qt::LeftButton);
    EXPECT_EQ(tab.fields().imageEdit(0)->text(), next);
    // Once a picture is taken, the same button becomes Cancel, and clicking it clears the field
    // and restores the Browse label.
    EXPECT_EQ(tab.fields().browseButton(0)->text(), QStringLiteral("취소"));
    QTest::mouseClick(tab.fields().browseButton(0), Qt::LeftButton);
    EXPECT_EQ(tab.fields().imageEdit(0)->text(), QString());
    EXPECT_EQ(tab.fields().browseButton(0)->text(), QStringLiteral("찾아보기"));
}

// The whole program: log in, open the marketplace, register an item with a
// picture; the server reads the request, the header and the picture.
TEST(Market, ARegistrationGoesOutWithItsPictureAndResetsTheForm) {
    // The picture is 5006 bytes, more than one 4096-byte block, so it goes out in two blocks.
    test::TempDir dir;
    const std::string gif = "GIF89a" + std::string(5000, 'g');
    test::writeFile(dir / "sword.gif", gif);
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(test::cycleReply()));
    std::string request, rest;
    server.next([&](FakeConn& c) {
        request = c.readFrame();
        // Reads the attachment header and both picture blocks. Each block starts with a four-digit
        // length that counts itself and the five 0xFF trailer bytes: the header is 4 + 30 + 5 =
        // 39, the first block is 4 + 4087 + 5 = 4096, and the second carries the last 5006 − 4087
        // = 919 bytes, giving 4 + 919 + 5 = 928.
        rest = c.read(39 + 4 + 4087 + 5 + 4 + 919 + 5);
        // The reply carries a serial after the business code. readAll then takes whatever the
        // client still sends on this connection.
        c.send(wireFrame(0x99, "<BusinessCode>7<Serial#>901"));
        c.readAll();
    });
    GuiHarness h(server.port());
    test::logIn(h, server);
    gui::MarketModule& market = h.program->market();
    market.setGames(games());
    QTest::mouseClick(h.buttons().topButton(app::MainView::kMarketplaceButton), Qt::LeftButton);
    ASSERT_NE(market.dialog(), nullptr);
    gui::MarketDialog* first = market.dialog();
    // A second click on the marketplace button must reuse the open dialog, not build another.
    QTest::mouseClick(h.buttons().topButton(app::MainView::kMarketplaceButton), Qt::LeftButton);
    EXPECT_EQ(market.dialog(), first) << "one window at a time";
    gui::RegistrationTab& tab = market.dialog()->registration();
    gui::ItemFields& f = tab.fields();
    // Server index 1 of the first game, which appears as ServerName in the request below.
    f.serverBox()->setCurrentIndex(1);
    typeInto(f.titleEdit(), QStringLiteral("집행검"));
    // The request carries the price as plain digits even though the edit shows it grouped.
    QTest::keyClicks(f.priceEdit(), QStringLiteral("150000"));
    f.descriptionEdit()->setPlainText(QStringLiteral("설명"));
    f.choosePicture = [&](QWidget*) { return QString::fromStdString((dir / "sword.gif").string()); };
    QTest::mouseClick(f.browseButton(0), Qt::LeftButton);
    // The trace is cleared so that only the message boxes raised by registering are checked.
    h.trace.clear();
    QTest::mouseClick(tab.registerButton(), Qt::LeftButton);
    ASSERT_TRUE(server.waitFinished(3));
    // The request frame is CP949-encoded, ends with the attachment count, and leaves unused fields
    // empty.
    EXPECT_EQ(request, wireFrame(0x31, text::toCp949("<OTP>A1B2C3D4<UserID>tester<Store#><Type>S<ImmediateType>0"
                                                     "<GameName>리니지<ServerName>데포로쥬<ItemType>I<Title>집행검"
                                                     "<Content>설명<Price>150000<TradeComType>M<SellGameMoney>"
                                                     "<PartitionUnit><UnitPrice><RemainUnit><SmallestUnit>"
                                                     "<ServiceComType>M<MainType><MainTime><ServerType><ServerTime>"
                                                     "<ColorType><ColorTime><IconType><IconTime><AttachCount>1")));
    // Attach1 names the picture's type and the two unused slots stay empty.
    EXPECT_EQ(rest.substr(0, 39), "0039<Attach1>gif<Attach2><Attach3>" + std::string(5, '\xFF'));
    EXPECT_EQ(rest.substr(39, 4), "4096");
    EXPECT_EQ(rest.substr(39 + 4 + 4087 + 5), "0928" + gif.substr(4087) + std::string(5, '\xFF'));
    EXPECT_TRUE(h.trace.messageBoxes().contains(QStringLiteral("물품등록에 성공했습니다.")));
    EXPECT_EQ(f.titleEdit()->text(), QString()) << "the form is reset";
    EXPECT_EQ(f.imageEdit(0)->text(), QString());
    EXPECT_TRUE(tab.registerButton()->isEnabled());
    // No error reports may have been raised during the whole exchange.
    EXPECT_TRUE(h.reports.reports.empty());
}

// Covers auto registration entries, which need a repeat count, and the context menu, whose actions
// follow the chosen entry's state.
TEST(Market, AutoRegistrationTabAddsEntriesAndItsMenuFollowsTheirState) {
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(test::cycleReply()));
    GuiHarness h(server.port());
    test::logIn(h, server);
    gui::MarketModule& market = h.program->market();
    market.setGames(games());
    market.openMarketplaceDialog();
    gui::AutoRegistrationTab& tab = market.dialog()->autoRegistration();
    typeInto(tab.fields().titleEdit(), QStringLiteral("첫째"));
    QTest::keyClicks(tab.fields().priceEdit(), QStringLiteral("2000"));
    tab.fields().descriptionEdit()->setPlainText(QStringLiteral("설명"));
    h.trace.clear();
    QTest::mouseClick(tab.addButton(), Qt::LeftButton);
    // With no repeat count, Add refuses and asks for one through a message box.
    EXPECT_EQ(h.trace.messageBoxes(), QStringList{QStringLiteral("몇 번을 자동등록 할 것인지 입력해 주세요.")});
    QTest::keyClicks(tab.countEdit(), QStringLiteral("3"));
    QTest::mouseClick(tab.addButton(), Qt::LeftButton);
    // The title is cleared first because typeInto appends to the existing text.
    tab.fields().titleEdit()->setText(QString());
    typeInto(tab.fields().titleEdit(), QStringLiteral("둘째"));
    QTest::mouseClick(tab.addButton(), Qt::LeftButton);
    ASSERT_EQ(tab.grid()->rowCount(), 2);
    // The grid puts the newest entry on top, so the first entry added sits in row 1 with its state
    // still initial.
    EXPECT_EQ(tab.grid()->item(0, 5)->text(), QStringLiteral("둘째")) << "newest on top";
    EXPECT_EQ(tab.grid()->item(1, 1)->text(), QStringLiteral("초기"));

    // Entries are indexed in the order they were added, so entry 0 is the first one even though
    // the grid shows it in row 1.
    tab.selectEntry(0);
    EXPECT_EQ(tab.fields().titleEdit()->text(), QStringLiteral("첫째"));
    std::unique_ptr<QMenu> menu(tab.buildMenu(nullptr));
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text() + (a->isEnabled() ? "+" : "-");
    // An entry that has not started can only be started, so stop and continue are disabled.
    EXPECT_EQ(items.mid(0, 3), (QStringList{QStringLiteral("자동등록 시작(&S)+"), QStringLiteral("자동등록 중지(&P)-"),
                                            QStringLiteral("자동등록 계속(&T)-")}));
    // Starting entry 0 updates its row, grid row 1, to the running state and colours it.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(tab.grid()->item(1, 1)->text(), QStringLiteral("진행"));
    EXPECT_EQ(tab.grid()->item(1, 0)->background().color(), QColor(0xDC, 0xFF, 0xDC));

    // The dialog goes with the login; the entries stay for the same member.
    h.core().Logout();
    // Events are processed so the dialog's deferred teardown after logout can finish before the
    // checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(market.dialog(), nullptr);
    EXPECT_EQ(market.autoRegistration().entries().size(), 2u);
}

// One search result frame. Its serial is 500 plus the search number, and its title is the Korean
// word followed by that number.
std::string searchRecord(int no) {
    return wireFrame(0x33, "<Search#>" + std::to_string(no) + "<Serial#>" + std::to_string(500 + no) +
                               "<SellerID>lee<BuyerID><Type>S<GameName>" + text::toCp949("리니지") + "<ServerName>" +
                               text::toCp949("바츠") + "<ItemType>I<Title>" + text::toCp949("검") + std::to_string(no) +
                               "<ImmediateType>1<Step>10<ImageCount>1<Price>150000"
                               "<CreateDate>20240519134502<PartitionUnit><UnitPrice><RemainUnit><SmallestUnit>"
                               "<ServiceType>M1<ServiceTime>24");
}

// The search tab in the whole program: favourites on showing the tab, a
// page of ten with a next page, and a listing's detail with its picture.
TEST(Market, SearchPagesAndADetailWithItsPicture) {
    using namespace std::string_literals;
    // A complete GIF image, small enough to fit in one attachment block.
    const std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00"
                            "\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;"s;
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(test::cycleReply()));
    // Favourites: two entries, the last numbered 1.
    server.next(test::replyWith(wireFrame(0x37, "<SearchNo>2<FavSearchNo>41<Type>S<ItemType>I<SearchTerm><GameName>" +
                                                    text::toCp949("리니지") + "<ServerName>" + text::toCp949("바츠")) +
                                wireFrame(0x37, "<SearchNo>1<FavSearchNo>42<Type>B<ItemType>T<SearchTerm><GameName>" +
                                                    text::toCp949("뮤") + "<ServerName>" + text::toCp949("1서버"))));
    // The search handler sends ten records, numbered 11 down to 2, in a single write.
    std::string searchRequest;
    server.next([&](FakeConn& c) {
        searchRequest = c.readFrame();
        std::string page;
        for (int no = 11; no >= 2; --no)
            page += searchRecord(no);
        c.send(page);
        c.readAll();
    });
    // The detail reply is the detail frame followed by the attachment header (39 bytes, as in the
    // registration test) and one picture block whose four-digit length is the picture size plus 9:
    // four length digits and five 0xFF bytes.
    const std::string text = "<Attach1>gif<Attach2><Attach3>";
    server.next(test::replyWith(
        wireFrame(0x35, "<Serial#>511<Store#>12<StoreUrl>leestore<SellerID>lee<BuyerID><Type>S<GameName>" +
                            text::toCp949("리니지") + "<ServerName>" + text::toCp949("바츠") +
                            "<ItemType>I<Title>t<Content>c<ImmediateType>1<Step>10<ImageCount>1<Price>150000"
                            "<CreateDate>20240519134502<Confidence>4<TradeComType>1<SellGameMoney><PartitionUnit>"
                            "<UnitPrice><RemainUnit><SmallestUnit><ServerTime>20240520110000") +
        "0039" + text + std::string(5, '\xFF') +
        std::to_string(gif.size() + 9).insert(0, 4 - std::to_string(gif.size() + 9).size(), '0') + gif +
        std::string(5, '\xFF')));
    GuiHarness h(server.port());
    test::logIn(h, server);
    gui::MarketModule& market = h.program->market();
    market.openMarketplaceDialog();
    gui::SearchTab& tab = market.dialog()->search();
    // Showing the search tab is what triggers the favourites request, so waitFinished(3) only
    // passes once it has been answered.
    market.dialog()->tabs()->setCurrentIndex(gui::MarketDialog::kSearchTab);
    ASSERT_TRUE(server.waitFinished(3));
    ASSERT_EQ(tab.favouriteList()->count(), 2);
    // Favourites are listed as game/server, and the entry that came first in the reply is at the
    // top.
    EXPECT_EQ(tab.favouriteList()->item(0)->text(), QStringLiteral("리니지/바츠"));

    tab.typeBox()->setCurrentIndex(1); // all search
    QTest::mouseClick(tab.searchButton(), Qt::LeftButton);
    ASSERT_TRUE(server.waitFinished(4));
    // An all search sends empty terms and asks for page 1 with ten records per page.
    EXPECT_EQ(searchRequest, wireFrame(0x32, "<Type>S<SearchType>0<SearchTerm><GameName><ServerName><ItemType>"
                                             "<Page#>1<Count>10"));
    ASSERT_EQ(tab.grid()->rowCount(), 10);
    EXPECT_EQ(tab.grid()->item(0, 0)->text(), QStringLiteral("  10"));
    EXPECT_EQ(tab.grid()->item(0, 3)->text(), QStringLiteral("검11"));
    EXPECT_EQ(tab.grid()->item(0, 4)->text(), QStringLiteral("150,000원"));
    EXPECT_EQ(tab.grid()->item(0, 0)->background().color(), QColor(0xAF, 0xC1, 0xFC));
    // The next link is blue because a full page of ten came back. The previous link stays black on
    // page 1.
    EXPECT_TRUE(tab.nextLink()->styleSheet().contains(QStringLiteral("#0000ff"))) << "a next page: blue";
    EXPECT_TRUE(tab.previousLink()->styleSheet().contains(QStringLiteral("#000000")));

    // The detail of the top row, looked at while it is open.
    QString title, picture;
    int pictureWidth = 0;
    // The zero-delay timer fires from the event loop once the detail dialog is up, so the lambda
    // finds it among the top-level windows and copies what it shows before it closes.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<gui::DetailDialog*>(w)) {
                title = d->windowTitle();
                picture = d->field("gameServer")->text();
                pictureWidth = d->picture(0)->pixmap().width();
            }
    });
    // Emitting the signal directly opens the detail without simulating the double-click.
    emit tab.grid()->cellDoubleClicked(0, 0);
    ASSERT_TRUE(server.waitFinished(5));
    EXPECT_EQ(title, QStringLiteral("물품 상세 정보"));
    EXPECT_EQ(picture, QStringLiteral("리니지 > 바츠"));
    // On failure, the message prints the path the client wrote the picture to.
    EXPECT_GT(pictureWidth, 0) << "the picture was written and shown: "
                               << market.core().client().detailPictures().files[0].string();
    EXPECT_TRUE(h.reports.reports.empty());
}

// Collects the texts of the message boxes the game lists would show, instead of showing them.
class Boxes : public market::MarketMessagePort {
public:
    void showMessage(const std::string& t) override { shown.push_back(t); }
    std::vector<std::string> shown;
};

// Reports only the game whose CP949 name matches as used by an auto registration entry, so only
// that game may not be removed.
class InUse : public market::AutoRegUsagePort {
public:
    bool gameInUse(std::string_view game) const override { return game == text::toCp949("바람의나라"); }
};

// Encodes each line as CP949 and ends it with CR LF, the form the list files are read and written
// in.
std::string cp949Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines)
        out += text::toCp949(l) + "\r\n";
    return out;
}

// Checks moving games and servers between the full lists and the member's lists, how the member
// files are written, and refusing to remove what auto registration uses.
TEST(SetupTab, MovesGamesAndServersAndRefusesWhatAutoRegistrationUses) {
    test::TempDir dir;
    test::writeFile(dir / "AllGameList.lst",
                    cp949Lines({"리니지/아데나/1/x/100만/y/100만 아데나/", "아이온/키나/2/x/1만/y/1만 키나/"}));
    test::writeFile(dir / "MyGameList.lst", cp949Lines({"바람의나라/전/3/x/1만/y/1만 전/"}));
    test::writeFile(dir / "AllGameServerList.lst",
                    cp949Lines({"바츠/1/리니지/", "데포로쥬/2/리니지/", "연/3/바람의나라/"}));
    Boxes boxes;
    InUse usage;
    market::GameLists lists(dir.path(), dir / "program", boxes, usage);
    lists.LoadGameLists();
    gui::SetupTab tab(lists);
    int changes = 0;
    QObject::connect(&tab, &gui::SetupTab::selectionChanged, [&] { ++changes; });
    EXPECT_EQ(tab.leftTitle()->text(), QStringLiteral("< 전 체 게 임 >"));
    EXPECT_EQ(tab.rightTitle()->text(), QStringLiteral("< 등 록 한 게 임 >"));
    ASSERT_EQ(tab.leftList()->topLevelItemCount(), 2);

    // Double-click on 리니지: it moves to the top of the member's games.
    QTreeWidgetItem* lineage = tab.leftList()->findItems(QStringLiteral("리니지"), Qt::MatchExactly).value(0);
    ASSERT_NE(lineage, nullptr);
    tab.leftList()->setCurrentItem(lineage);
    emit tab.leftList()->itemDoubleClicked(lineage, 0);
    ASSERT_EQ(tab.rightList()->topLevelItemCount(), 2);
    EXPECT_EQ(tab.rightList()->topLevelItem(0)->text(0), QStringLiteral("리니지"));
    EXPECT_TRUE(tab.rightList()->topLevelItem(0)->isSelected());
    // The member file is written in sorted order even though the screen put the moved game on top.
    EXPECT_EQ(test::readFile(dir / "MyGameList.lst"),
              cp949Lines({"리니지/아데나/1/x/100만/y/100만 아데나/", "바람의나라/전/3/x/1만/y/1만 전/"}))
        << "the file is sorted whatever the screen shows";
    // One move emits exactly one selectionChanged.
    EXPECT_EQ(changes, 1);

    // Remove all: 바람의나라 is used by an entry and stays, with one message.
    QTest::mouseClick(tab.removeAllButton(), Qt::LeftButton);
    ASSERT_EQ(tab.rightList()->topLevelItemCount(), 1);
    EXPECT_EQ(tab.rightList()->topLevelItem(0)->text(0), QStringLiteral("바람의나라"));
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(tab.leftList()->topLevelItemCount(), 2);

    // Server mode: the chosen game's servers on both sides.
    tab.serverModeButton()->setChecked(true);
    EXPECT_EQ(tab.leftTitle()->text(), QStringLiteral("< 전 체 서 버 >"));
    // In server mode the game box offers the member's games, and only one is left after the
    // removal.
    EXPECT_EQ(tab.gameBox()->currentText(), QStringLiteral("바람의나라"));
    ASSERT_EQ(tab.leftList()->topLevelItemCount(), 1);
    // The chosen game has one server in the full server list, so adding all writes that single
    // line to the member server file.
    QTest::mouseClick(tab.addAllButton(), Qt::LeftButton);
    ASSERT_EQ(tab.rightList()->topLevelItemCount(), 1);
    EXPECT_EQ(tab.rightList()->topLevelItem(0)->text(0), QStringLiteral("연"));
    EXPECT_EQ(test::readFile(dir / "MyGameServerList.lst"), cp949Lines({"연/3/바람의나라/"}));
}

} // namespace
