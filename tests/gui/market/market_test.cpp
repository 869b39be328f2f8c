#include "gui_fixture.h"
#include "market/auto_registration_tab.h"
#include "market/market_dialog.h"
#include "market/market_module.h"
#include "market/registration_tab.h"
#include "text/cp949.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QKeyEvent>
#include <QTest>

using namespace brimlo;
using test::FakeConn;
using test::GuiHarness;
using test::wireFrame;

namespace {

// Types text the way a keyboard does, Hangul included (QTest's key clicks
// know only ASCII).
void typeInto(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &release);
    }
}

std::vector<gui::GameChoice> games() {
    return {{{"리니지", "아데나", "100만", "100만 아데나"}, {"바츠", "데포로쥬"}},
            {{"바람의나라", "전", "1만", "1만 전"}, {}}};
}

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
    QTest::keyClicks(f.priceEdit(), QStringLiteral("9"));
    EXPECT_EQ(f.priceEdit()->text(), QStringLiteral("25,000,000")) << "a ninth digit is not taken";

    // Game money: the quantity writes the title; a split sale swaps the rows.
    f.kindBox()->setCurrentIndex(2);
    tab.show();
    EXPECT_TRUE(f.quantityEdit()->isVisible());
    QTest::keyClicks(f.quantityEdit(), QStringLiteral("3000000"));
    EXPECT_EQ(f.titleEdit()->text(), QStringLiteral("[판매] 삼백만 (3000000) 아데나 팝니다."));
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
    tab.premiumBox()->setChecked(true);
    tab.premiumHoursEdit()->setText(QString());
    QTest::keyClicks(tab.premiumHoursEdit(), QStringLiteral("3"));
    EXPECT_EQ(tab.premiumCostLabel()->text(), QStringLiteral("300 원"));
    tab.serverPageButton()->setChecked(true);
    EXPECT_EQ(tab.rankButton(1)->text(), QStringLiteral("5~8등"));
    EXPECT_EQ(tab.totalLabel()->text(), QStringLiteral("180 원"));
}

TEST(RegistrationTab, APictureIsCheckedWhenChosen) {
    test::TempDir dir;
    test::writeFile(dir / "big.gif", "GIF89a" + std::string(1048576, 'x'));
    test::writeFile(dir / "fake.jpg", "not a picture");
    test::writeFile(dir / "ok.JPG", std::string("\xFF\xD8\xFF\xE0", 4) + "jpeg");
    gui::RegistrationTab tab;
    gui::trace::Recorder trace;
    QString next;
    tab.fields().choosePicture = [&next](QWidget*) { return next; };
    for (const char* name : {"big.gif", "fake.jpg"}) {
        next = QString::fromStdString((dir / name).string());
        QTest::mouseClick(tab.fields().browseButton(0), Qt::LeftButton);
        EXPECT_EQ(tab.fields().imageEdit(0)->text(), QString()) << name;
    }
    EXPECT_EQ(trace.messageBoxes().size(), 2);
    EXPECT_EQ(trace.messageBoxes().first(),
              QStringLiteral("파일 사이즈가 너무 큽니다.\n1 MByte 이하의 이미지만 등록 가능합니다."));
    next = QString::fromStdString((dir / "ok.JPG").string());
    QTest::mouseClick(tab.fields().browseButton(0), Qt::LeftButton);
    EXPECT_EQ(tab.fields().imageEdit(0)->text(), next);
    EXPECT_EQ(tab.fields().browseButton(0)->text(), QStringLiteral("취소"));
    QTest::mouseClick(tab.fields().browseButton(0), Qt::LeftButton);
    EXPECT_EQ(tab.fields().imageEdit(0)->text(), QString());
    EXPECT_EQ(tab.fields().browseButton(0)->text(), QStringLiteral("찾아보기"));
}

// The whole program: log in, open the marketplace, register an item with a
// picture; the server reads the request, the header and the picture.
TEST(Market, ARegistrationGoesOutWithItsPictureAndResetsTheForm) {
    test::TempDir dir;
    const std::string gif = "GIF89a" + std::string(5000, 'g');
    test::writeFile(dir / "sword.gif", gif);
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(test::cycleReply()));
    std::string request, rest;
    server.next([&](FakeConn& c) {
        request = c.readFrame();
        rest = c.read(39 + 4 + 4087 + 5 + 4 + 919 + 5);
        c.send(wireFrame(0x99, "<BusinessCode>7<Serial#>901"));
        c.readAll();
    });
    GuiHarness h(server.port());
    test::logIn(h, server);
    gui::MarketModule& market = h.program->market();
    market.setGames(games());
    market.openMarketplaceDialog();
    ASSERT_NE(market.dialog(), nullptr);
    market.openMarketplaceDialog();
    gui::RegistrationTab& tab = market.dialog()->registration();
    gui::ItemFields& f = tab.fields();
    f.serverBox()->setCurrentIndex(1);
    typeInto(f.titleEdit(), QStringLiteral("집행검"));
    QTest::keyClicks(f.priceEdit(), QStringLiteral("150000"));
    f.descriptionEdit()->setPlainText(QStringLiteral("설명"));
    f.choosePicture = [&](QWidget*) { return QString::fromStdString((dir / "sword.gif").string()); };
    QTest::mouseClick(f.browseButton(0), Qt::LeftButton);
    h.trace.clear();
    QTest::mouseClick(tab.registerButton(), Qt::LeftButton);
    ASSERT_TRUE(server.waitFinished(3));
    EXPECT_EQ(request, wireFrame(0x31, text::toCp949("<OTP>A1B2C3D4<UserID>tester<Store#><Type>S<ImmediateType>0"
                                                     "<GameName>리니지<ServerName>데포로쥬<ItemType>I<Title>집행검"
                                                     "<Content>설명<Price>150000<TradeComType>M<SellGameMoney>"
                                                     "<PartitionUnit><UnitPrice><RemainUnit><SmallestUnit>"
                                                     "<ServiceComType>M<MainType><MainTime><ServerType><ServerTime>"
                                                     "<ColorType><ColorTime><IconType><IconTime><AttachCount>1")));
    EXPECT_EQ(rest.substr(0, 39), "0039<Attach1>gif<Attach2><Attach3>" + std::string(5, '\xFF'));
    EXPECT_EQ(rest.substr(39, 4), "4096");
    EXPECT_EQ(rest.substr(39 + 4 + 4087 + 5), "0928" + gif.substr(4087) + std::string(5, '\xFF'));
    EXPECT_TRUE(h.trace.messageBoxes().contains(QStringLiteral("물품등록에 성공했습니다.")));
    EXPECT_EQ(f.titleEdit()->text(), QString()) << "the form is reset";
    EXPECT_EQ(f.imageEdit(0)->text(), QString());
    EXPECT_TRUE(tab.registerButton()->isEnabled());
    EXPECT_TRUE(h.reports.reports.empty());
}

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
    EXPECT_EQ(h.trace.messageBoxes(), QStringList{QStringLiteral("몇 번을 자동등록 할 것인지 입력해 주세요.")});
    QTest::keyClicks(tab.countEdit(), QStringLiteral("3"));
    QTest::mouseClick(tab.addButton(), Qt::LeftButton);
    tab.fields().titleEdit()->setText(QString());
    typeInto(tab.fields().titleEdit(), QStringLiteral("둘째"));
    QTest::mouseClick(tab.addButton(), Qt::LeftButton);
    ASSERT_EQ(tab.grid()->rowCount(), 2);
    EXPECT_EQ(tab.grid()->item(0, 5)->text(), QStringLiteral("둘째")) << "newest on top";
    EXPECT_EQ(tab.grid()->item(1, 1)->text(), QStringLiteral("초기"));

    tab.selectEntry(0);
    EXPECT_EQ(tab.fields().titleEdit()->text(), QStringLiteral("첫째"));
    std::unique_ptr<QMenu> menu(tab.buildMenu(nullptr));
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text() + (a->isEnabled() ? "+" : "-");
    EXPECT_EQ(items.mid(0, 3), (QStringList{QStringLiteral("자동등록 시작(&S)+"), QStringLiteral("자동등록 중지(&P)-"),
                                            QStringLiteral("자동등록 계속(&T)-")}));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(tab.grid()->item(1, 1)->text(), QStringLiteral("진행"));
    EXPECT_EQ(tab.grid()->item(1, 0)->background().color(), QColor(0xDC, 0xFF, 0xDC));

    // The dialog goes with the login; the entries stay for the same member.
    h.core().Logout();
    QCoreApplication::processEvents();
    EXPECT_EQ(market.dialog(), nullptr);
    EXPECT_EQ(market.autoRegistration().entries().size(), 2u);
}

} // namespace
