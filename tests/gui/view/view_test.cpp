/*
 * Exercises the main view through GuiHarness: the status blink, plain-text labels for server text,
 * the logged-in geometry, widgets made only for that layout, site links, top button captions,
 * tabs, top buttons and closing modeless windows. Tests that need no server use an unused port and
 * stop at the login screen. Tests that need a session queue a login reply and a cycle reply on a
 * FakeServer and log in. The harness trace records status colours and message boxes. h.opened
 * collects each URL the view tries to open, and h.openSucceeds decides whether that attempt works.
 */
#include "gui_fixture.h"

#include "common/modeless_windows.h"
#include "web/site_links.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>

using namespace brimlo;
using test::GuiHarness;

TEST(View, StatusBlinkChangesColourNineTimesThenStops) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    // Blink ticks at once rather than every 300 ms.
    h.timers().overridePeriod(7, 0);
    h.core().status().ShowStatus(4, 0, "로그인에 성공했습니다.");
    // The period the status asked for is still 300, even though the override makes the timer fire
    // at once.
    EXPECT_EQ(h.timers().requestedPeriod(7), 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.timers().isRunning(7); }));
    QTest::qWait(20);
    const QList<QColor> colours = h.trace.statusColours();
    // Nine changes that alternate: blue on even indices and green on odd, so the first and the
    // ninth are blue. Afterwards the text is unchanged and the background is back to white.
    ASSERT_EQ(colours.size(), 9);
    for (int i = 0; i < colours.size(); ++i)
        EXPECT_EQ(colours[i], i % 2 ? QColor(0, 255, 0) : QColor(0, 0, 255)) << i;
    EXPECT_EQ(h.status().label()->text(), QStringLiteral("로그인에 성공했습니다."));
    EXPECT_EQ(h.status().label()->palette().color(QPalette::Window), QColor(Qt::white));
}

// Texts that come from the servers (member names, amounts, counts, status
// texts) are shown as they are: markup in them is never rendered.
struct ServerText {
    const char* name;
    // feed puts the text in through the same setter the program uses, and label returns the widget
    // that shows it.
    std::function<void(GuiHarness&, const std::string&)> feed;
    std::function<QLabel*(GuiHarness&)> label;
};

class ServerTextLabels : public ::testing::TestWithParam<ServerText> {};

TEST_P(ServerTextLabels, ShowMarkupLiterally) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    h.view().applyLayout(agent::ViewLayout::LoggedIn);
    // The samples hold a bold tag, an image tag pointing at a local file, and an entity with a
    // line break. Each must come back as its exact source text, in PlainText format.
    for (const char* text : {"<b>x</b>", "<img src=\"file:///etc/hostname\">", "a &amp; b<br>c"}) {
        GetParam().feed(h, text);
        QLabel* label = GetParam().label(h);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << GetParam().name;
        EXPECT_EQ(label->text(), QString::fromUtf8(text)) << GetParam().name;
        // Rendered as markup the label would measure the visible rest only.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(QString::fromUtf8(text)))
            << GetParam().name << " " << text;
    }
}

// gtest then prints each parameter by its name rather than as raw bytes.
void PrintTo(const ServerText& c, std::ostream* os) {
    *os << c.name;
}

// The generator uses each name as the test suffix, so every name has to be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerTextLabels,
    ::testing::Values(ServerText{"memberName", [](GuiHarness& h, const std::string& s) { h.header().setMemberName(s); },
                                 [](GuiHarness& h) { return h.header().memberNameLabel(); }},
                      ServerText{"moneyLabel", [](GuiHarness& h, const std::string& s) { h.header().setMoneyLabel(s); },
                                 [](GuiHarness& h) { return h.header().moneyLabel(); }},
                      ServerText{"messageLabel",
                                 [](GuiHarness& h, const std::string& s) { h.header().setMessageLabel(s); },
                                 [](GuiHarness& h) { return h.header().messageLabel(); }},
                      ServerText{"statusLabel",
                                 [](GuiHarness& h, const std::string& s) { h.core().status().ShowStatus(3, 0, s); },
                                 [](GuiHarness& h) { return h.status().label(); }}),
    [](const ::testing::TestParamInfo<ServerText>& info) { return std::string(info.param.name); });

// The logged-in layout's parts line up as they always have, at any size.
TEST(View, LoggedInPartsArePlacedByTheWindowSize) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    h.view().applyLayout(agent::ViewLayout::LoggedIn);
    // 360 is below the 362 switch point, so it tests the narrow formulas; 380 and 600 test the
    // wide ones.
    for (QSize size : {QSize(380, 620), QSize(360, 500), QSize(600, 800)}) {
        h.view().resize(size);
        const int W = size.width(), H = size.height();
        // At 380 the status is 324 wide, and at 360 it is 303.
        const int statusW = W < 362 ? W - 57 : W - 56;
        EXPECT_EQ(h.status().label()->geometry(), QRect(50, H - 103, statusW, 17));
        // The bar: 125 above the bottom, 17 high, 305 wide centred on a wide
        // window, else from 50 to 7 short of the edge; the buttons above it.
        const QRect bar = W > 361 ? QRect(W / 2 - 130, H - 125, 305, 17) : QRect(50, H - 125, W - 57, 17);
        EXPECT_EQ(h.records().progressBar()->geometry(), bar);
        for (int i = 0; i < 5; ++i) {
            const QRect button = h.records().recordButton(i)->geometry();
            EXPECT_EQ(button, QRect(bar.x() + i * 34, H - 157, 30, 30));
            EXPECT_FALSE(button.intersects(bar));
            EXPECT_FALSE(button.intersects(h.panel().stack()->geometry()));
        }
        // Integer division drops the remainder, so at 600 each button is 118 wide and 0 pixels of
        // the 590 are left over.
        const int bw = (W - 10) / 5;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(h.buttons().topButton(i)->geometry(), QRect(5 + (i % 5) * bw, 66 + (i / 5) * 24, bw, 22));
        EXPECT_EQ(h.buttons().tabButton(agent::TradeTab::Selling)->geometry(), QRect(5, 116, (W - 10) / 2, 24));
        EXPECT_EQ(h.buttons().tabButton(agent::TradeTab::Buying)->geometry(),
                  QRect(5 + (W - 10) / 2, 116, (W - 10) / 2, 24));
        // At 620 the stack is 319 high; windows shorter than 341 get the 40-pixel floor.
        EXPECT_EQ(h.panel().stack()->geometry(), QRect(5, 142, W - 10, qMax(40, H - 157 - 142 - 2)));
        EXPECT_EQ(h.view().banner().browser()->geometry(), QRect(0, H - 64, W, 56));
        EXPECT_EQ(h.header().memberNameLabel()->geometry(), QRect(10, 6, W - 20, 18));
        EXPECT_EQ(h.header().moneyLabel()->geometry(), QRect(175, 47, 64, 13));
    }
}

TEST(View, LoggedInWidgetsAreMadeOnlyWhenThatLayoutShows) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    // Before the logged-in layout is applied, none of these names can be found anywhere under the
    // view.
    for (const char* name : {"memberName", "topButton0", "record_start", "progressBar", "sellingTree"})
        EXPECT_EQ(h.view().findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    h.view().applyLayout(agent::ViewLayout::LoggedIn);
    for (const char* name : {"memberName", "topButton0", "tabSelling", "record_start", "progressBar"}) {
        QWidget* w = h.view().findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isVisible()) << name;
    }
    // The trees wait in the panel until a tab brings one forward.
    for (const char* name : {"sellingTree", "buyingTree"})
        EXPECT_NE(h.panel().stack()->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // The login ID box stays a child of the view but is hidden in the logged-in layout.
    EXPECT_EQ(h.view().findChild<QWidget*>(QStringLiteral("idBox"))->isVisible(), false);
}

// The member's figures link to their site pages; an opened link is drawn
// as visited, one that cannot open is told and stays as it was.
TEST(View, MemberLabelsOpenTheirSitePages) {
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(test::cycleReply()));
    GuiHarness h(server.port());
    test::logIn(h, server);
    const struct {
        QLabel* label;
        const char* rtUrl;
    } cases[] = {{h.header().memberNameLabel(), "../mypage/mypage_myinfo_sub01.jsp"},
                 {h.header().moneyLabel(), "../mypage/mypage_account_sub01.jsp"},
                 {h.header().messageLabel(), "../mypage/mypage_message01_list.jsp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtUrl);
        // Each label is first tried with opening set to fail, then to succeed. The failed try is
        // also recorded, which is why two URLs are expected.
        h.opened.clear();
        h.openSucceeds = false;
        QTest::mouseClick(c.label, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_FALSE(gui::SiteLinks::visited(c.label));
        ASSERT_FALSE(h.trace.messageBoxes().isEmpty());
        EXPECT_TRUE(h.trace.messageBoxes().back().startsWith(QStringLiteral("Unable to open hyperlink:")));
        h.openSucceeds = true;
        QTest::mouseClick(c.label, Qt::LeftButton, {}, QPoint(2, 2));
        ASSERT_EQ(h.opened.size(), 2u);
        // The opened URL is a local HTML file whose rt_url field names the label's page.
        QFile page(h.opened[1].toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(page.readAll())
                        .contains(QStringLiteral("name=\"rt_url\" value=\"%1\"").arg(QString::fromLatin1(c.rtUrl))));
        EXPECT_TRUE(gui::SiteLinks::visited(c.label));
    }
}

// "무료 회원가입" on the login screen: the site's sign-up page through the
// redirect, with no ID or OTP (there is none yet).
TEST(View, SignUpLinkOpensTheMembershipPage) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    QLabel* link = h.login().signUpLink();
    ASSERT_TRUE(link->isVisible());
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    ASSERT_EQ(h.opened.size(), 1u);
    QFile page(h.opened[0].toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral(R"(name="rt_url" value="../membership/membership_adduce.jsp")")));
    // No user ID field is written, since nobody is logged in yet.
    EXPECT_FALSE(html.contains(QStringLiteral("sUserID")));
    EXPECT_TRUE(gui::SiteLinks::visited(link));
}

// Whatever the font, the narrowest window shows every top button's whole
// caption: nothing is cut to "물…색".
TEST(View, TopButtonCaptionsFitWhole) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    h.view().applyLayout(agent::ViewLayout::LoggedIn);
    h.buttons().setTopButtonCaptions({"판매물품", "구매물품", "관심물품", "시세", "물품등록/검색", "개인상점",
                                      "계좌관리", "고객상담", "벨모라홈", "마이페이지"});
    for (int points : {9, 12, 14}) {
        QFont font = h.view().font();
        font.setPointSize(points);
        h.view().setFont(font);
        for (QSize size : {QSize(360, 500), QSize(600, 800)}) {
            h.view().resize(size);
            // place is called after each resize so the buttons are laid out for the new size and
            // font before their widths are compared.
            h.buttons().place(size);
            for (int i = 0; i < 10; ++i) {
                QToolButton* b = h.buttons().topButton(i);
                EXPECT_LE(b->sizeHint().width(), b->width())
                    << b->text().toStdString() << " at " << points << "pt, " << size.width();
            }
        }
    }
    // The fifth caption keeps its full text and is not elided.
    EXPECT_EQ(h.buttons().topButton(4)->text(), QStringLiteral("물품등록/검색"));
}

// The tabs switch the trees; the top buttons are shown and enabled.
TEST(View, TabButtonsSwitchTreesAndTheTopButtonsAreEnabled) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    h.view().applyLayout(agent::ViewLayout::LoggedIn);
    const struct {
        agent::TradeTab tab;
        int panel;
    } cases[] = {{agent::TradeTab::Buying, 2}, {agent::TradeTab::Selling, 1}};
    for (const auto& c : cases) {
        QTest::mouseClick(h.buttons().tabButton(c.tab), Qt::LeftButton);
        EXPECT_EQ(h.core().flags().currentPanel, c.panel);
        EXPECT_TRUE(h.buttons().tabButton(c.tab)->isChecked());
        EXPECT_EQ(h.panel().stack()->currentWidget(),
                  c.tab == agent::TradeTab::Selling ? h.panel().sellingTree() : h.panel().buyingTree());
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(h.buttons().topButton(i)->isVisible()) << i;
        EXPECT_TRUE(h.buttons().topButton(i)->isEnabled()) << i;
    }
}

// Logged in, a panel button shows its page in the panel and a site button
// opens the member's browser.
TEST(View, TopButtonsOpenTheirPages) {
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(test::cycleReply()));
    GuiHarness h(server.port());
    test::logIn(h, server);
    QTest::mouseClick(h.buttons().topButton(2), Qt::LeftButton);
    // Top button 2 shows its page in the panel as panel 3. Nothing is opened outside the view.
    EXPECT_EQ(h.core().flags().currentPanel, 3);
    EXPECT_EQ(h.panel().stack()->currentWidget(), h.panel().page());
    EXPECT_EQ(h.panel().lastSitePage().toStdString(),
              ui::SiteAddresses::builtin().siteRoot + "sol_messenger/sol_main_login_1.jsp");
    EXPECT_TRUE(h.opened.empty());
    QTest::mouseClick(h.buttons().topButton(9), Qt::LeftButton);
    ASSERT_EQ(h.opened.size(), 1u);
    // Top button 9 opens a local file outside the view and leaves the panel as it was.
    EXPECT_TRUE(h.opened[0].isLocalFile());
    EXPECT_EQ(h.core().flags().currentPanel, 3);
}

// Modeless windows are closed on logout wherever they are parented: the
// frame, the view, or nothing.
TEST(View, CloseChildDialogsClosesEveryRegisteredWindow) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    auto* onFrame = new QDialog(h.window);
    auto* onView = new QDialog(&h.view());
    // The loose dialog has no parent and lives on the stack.
    QDialog loose;
    auto* deleted = new QDialog(h.window);
    deleted->setAttribute(Qt::WA_DeleteOnClose);
    // A QPointer becomes null when its dialog is deleted, which is how the test sees the deletion.
    QPointer<QDialog> deletedGuard(deleted);
    const struct {
        gui::ModelessKind kind;
        QDialog* dialog;
    } cases[] = {{gui::ModelessKind::Note, onFrame},
                 {gui::ModelessKind::Message, onView},
                 {gui::ModelessKind::TradeDetail, &loose},
                 {gui::ModelessKind::Complaint, deleted}};
    for (const auto& c : cases) {
        h.program->modeless().add(c.kind, c.dialog);
        c.dialog->show();
    }
    h.view().closeChildDialogs();
    // Delete-on-close is done through deferred deletion, which runs only when posted
    // DeferredDelete events are processed, so they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(onFrame->isVisible());
    EXPECT_FALSE(onView->isVisible());
    EXPECT_FALSE(loose.isVisible());
    EXPECT_TRUE(deletedGuard.isNull());
    // The deleted dialog drops out of the registry, and the three closed ones stay registered.
    EXPECT_EQ(h.program->modeless().count(), 3);
}
