/*
 * Drives the main window through GuiHarness: each test builds a harness against a port
 * (test::unusedPort or a scripted test::FakeServer), moves the program to the login page and
 * inspects layouts, widgets, timers, settings and the harness trace of sounds and message boxes.
 * The tests cover the splash-to-login switch, refusal of empty login fields, a scripted
 * two-exchange login, an unreachable server, the close box with and without a notification area,
 * exit while recording, the first minimize, saved placement, session end and the site menus. A
 * recording is simulated by installing a RecordingSeam in the core, and tests that install one
 * reset it to nullptr as their last step.
 */
#include "gui_fixture.h"

#include "base/seams.h"
#include "common/dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>

using namespace brimlo;
using test::GuiHarness;

namespace {
// A sound matches when its recorded path ends in "/Sound/" plus the file, so the leading folders
// do not matter but the file must sit directly in a Sound folder.
bool played(GuiHarness& h, const char* file) {
    for (const QString& p : h.trace.sounds())
        if (p.endsWith(QStringLiteral("/Sound/") + QLatin1String(file)))
            return true;
    return false;
}

// Always reports that a recording exists, so any close or exit check made through the core sees
// one in progress.
class RecordingInProgress : public base::RecordingSeam {
public:
    bool recordingExists() override { return true; }
};

// The close box: a close event delivered to the native window, which the
// frame receives as one from the window system (as WM_DELETE_WINDOW does).
void clickCloseBox(GuiHarness& h) {
    QCloseEvent event;
    QCoreApplication::sendEvent(h.window->windowHandle(), &event);
    // Lets events posted in answer to the close, such as hiding or minimizing, be handled before
    // the test looks at the window.
    QCoreApplication::processEvents();
}
} // namespace

// The program opens in the Start layout with a 3000 ms splash timer, the wait page and banner
// loaded, and the login fields still hidden.
TEST(MainWindow, StartsOnTheWaitPageThenShowsTheLoginLayoutAfterTimer1) {
    GuiHarness h(test::unusedPort());
    h.program->start();
    EXPECT_EQ(h.view().layout(), agent::ViewLayout::Start);
    EXPECT_EQ(h.timers().period(base::timer::Splash), 3000);
    EXPECT_TRUE(h.panel().page()->source().toLocalFile().endsWith(QStringLiteral("HTML/Wait.html")));
    EXPECT_TRUE(h.view().banner().browser()->source().toLocalFile().endsWith(QStringLiteral("HTML/banner.html")));
    EXPECT_FALSE(h.login().idEdit()->isVisible());
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("브림로"));
    EXPECT_EQ(h.window->minimumSize(), QSize(374, 412));
    EXPECT_FALSE(h.window->windowIcon().isNull());

    // Let timer 1 fall due now instead of in three seconds.
    h.timers().overridePeriod(base::timer::Splash, 0);
    h.timers().setTimer(base::timer::Splash, 3000);
    // qWaitFor keeps the event loop running until the layout becomes Login or its default
    // five-second limit passes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.view().layout() == agent::ViewLayout::Login; }));
    // Once it has fired and switched the layout, the splash timer is no longer running, and
    // keyboard focus sits in the ID box.
    EXPECT_FALSE(h.timers().isRunning(base::timer::Splash));
    EXPECT_TRUE(h.login().idEdit()->isVisible());
    EXPECT_TRUE(h.login().passwordEdit()->isVisible());
    EXPECT_TRUE(h.login().saveIdBox()->isVisible());
    EXPECT_TRUE(h.login().loginButton()->isVisible());
    EXPECT_EQ(h.buttons().tabButton(agent::TradeTab::Selling)->text(), QStringLiteral("판매물품"));
    EXPECT_EQ(h.buttons().tabButton(agent::TradeTab::Buying)->text(), QStringLiteral("구매물품"));
    EXPECT_EQ(h.window->focusWidget(), h.login().idEdit());
}

// One table row: name labels the test, id and password are typed in, message is the single
// expected box, and focusOnId says which field must end up focused.
struct EmptyField {
    const char* name;
    const char* id;
    const char* password;
    const char* message;
    bool focusOnId;
};
// gtest calls this to print a parameter, so failures show the row name instead of raw bytes.
void PrintTo(const EmptyField& c, std::ostream* os) {
    *os << c.name;
}

class EmptyLoginFields : public ::testing::TestWithParam<EmptyField> {};

// accepted() staying 0 proves the empty-field check happens before any connection attempt.
TEST_P(EmptyLoginFields, AreRefusedWithAMessageAndFocusWithoutConnecting) {
    test::FakeServer server;
    GuiHarness h(server.port());
    h.startToLogin();
    h.login().idEdit()->setText(QString::fromUtf8(GetParam().id));
    h.login().passwordEdit()->setText(QString::fromUtf8(GetParam().password));
    // Clearing the trace here means only the box raised by this click is counted.
    h.trace.clear();
    QTest::mouseClick(h.login().loginButton(), Qt::LeftButton);
    ASSERT_EQ(h.trace.messageBoxes().size(), 1);
    EXPECT_EQ(h.trace.messageBoxes().front(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(h.window->focusWidget(), GetParam().focusOnId ? h.login().idEdit() : h.login().passwordEdit());
    EXPECT_EQ(server.accepted(), 0);
    EXPECT_EQ(h.view().layout(), agent::ViewLayout::Login);
}

// The name generator yields full names such as
// Table/EmptyLoginFields.AreRefusedWithAMessageAndFocusWithoutConnecting/NoId. The NoIdNoPassword
// row shows that an empty ID is reported before an empty password.
INSTANTIATE_TEST_SUITE_P(Table, EmptyLoginFields,
                         ::testing::Values(EmptyField{"NoId", "", "secret", "ID를 입력해주세요", true},
                                           EmptyField{"NoIdNoPassword", "", "", "ID를 입력해주세요", true},
                                           EmptyField{"NoPassword", "tester", "", "패스워드를 입력해주세요", false}),
                         [](const ::testing::TestParamInfo<EmptyField>& info) { return std::string(info.param.name); });

// The server answers two exchanges in queued order, first the login reply and then the cycle
// reply, and records each request as a transcript.
TEST(MainWindow, LoginAgainstAScriptedServerReachesTheLoggedInLayout) {
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(test::cycleReply()));
    GuiHarness h(server.port());
    h.startToLogin();
    h.login().idEdit()->setText(QStringLiteral("tester"));
    h.login().passwordEdit()->setText(QStringLiteral("secret"));
    // Enter in the password box logs in like the button.
    QTest::keyClick(h.login().passwordEdit(), Qt::Key_Return);

    // 2 matches the two queued replies; the transcripts are then checked in the same order.
    ASSERT_TRUE(server.waitFinished(2));
    const auto transcripts = server.transcripts();
    ASSERT_EQ(transcripts.size(), 2u);
    // The two requests start with different bytes, 0x11 for the first and 0x21 for the second, and
    // the first carries the typed ID, password and version as literal text.
    EXPECT_EQ(static_cast<unsigned char>(transcripts[0][0]), 0x11);
    EXPECT_NE(transcripts[0].find("<UserID>tester<Pwd>secret<Version>0201"), std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(transcripts[1][0]), 0x21);

    EXPECT_EQ(h.view().layout(), agent::ViewLayout::LoggedIn);
    EXPECT_EQ(h.header().memberNameLabel()->text(), QStringLiteral("tester (홍길동)"));
    // The money figure comes out with thousands separators, and the exact rectangles below pin the
    // header layout to fixed pixel positions.
    EXPECT_EQ(h.header().moneyLabel()->text(), QStringLiteral("1,234,567"));
    EXPECT_EQ(h.header().messageLabel()->text(), QStringLiteral("5"));
    EXPECT_EQ(h.header().moneyLabel()->geometry(), QRect(175, 47, 64, 13));
    EXPECT_EQ(h.header().messageLabel()->geometry(), QRect(299, 47, 47, 13));
    EXPECT_EQ(h.header().gradeShown(), 3);
    EXPECT_FALSE(h.header().gradePicture()->pixmap().isNull());
    EXPECT_EQ(h.buttons().topButton(0)->text(), QStringLiteral("판매물품"));
    EXPECT_EQ(h.buttons().topButton(9)->text(), QStringLiteral("마이페이지"));
    // All five record buttons are shown after login, but none is active yet.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(h.records().recordButton(i)->isVisible());
        EXPECT_FALSE(h.records().recordButtonActive(i));
    }
    EXPECT_TRUE(h.records().progressBar()->isVisible());
    EXPECT_EQ(h.status().label()->text(), QStringLiteral("로그인에 성공했습니다."));
    EXPECT_TRUE(played(h, "login_ok.wav"));
    // After a login the cycle timer runs every 20 s and the auto-registration timer every 60 s,
    // and no error reports are left behind.
    EXPECT_EQ(h.timers().period(base::timer::Cycle), 20000);
    EXPECT_EQ(h.timers().period(base::timer::AutoReg), 60000);
    EXPECT_TRUE(h.reports.reports.empty());
    // The status label sits where the window's size puts it.
    const int W = h.view().width(), H = h.view().height();
    // The label's width steps by one pixel around a 362-pixel view: a 400 by 500 view gives
    // QRect(50, 397, 344, 17), while a 361-wide view gives width 304.
    EXPECT_EQ(h.status().label()->geometry(), QRect(50, H - 103, W < 362 ? W - 57 : W - 56, 17));
}

// With nothing listening, the failed connect shows no box; it plays a sound, sets a 60 s login
// retry and never starts the cycle timer.
TEST(MainWindow, UnreachableServerPlaysItsSoundAndStartsTheRetryTimer) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    h.login().idEdit()->setText(QStringLiteral("tester"));
    h.login().passwordEdit()->setText(QStringLiteral("secret"));
    h.trace.clear();
    QTest::mouseClick(h.login().loginButton(), Qt::LeftButton);
    EXPECT_TRUE(played(h, "server_status_wrong.wav"));
    EXPECT_EQ(h.timers().period(base::timer::LoginRetry), 60000);
    EXPECT_EQ(h.view().layout(), agent::ViewLayout::Login);
    EXPECT_TRUE(h.trace.messageBoxes().isEmpty());
    EXPECT_FALSE(h.timers().isRunning(base::timer::Cycle));
}

// With a notification area the close box hides the window instead of exiting; the tray icon exists
// only while hidden and is gone again after restoring.
TEST(MainWindow, CloseBoxHidesToTheNotificationAreaAndTheTrayBringsItBack) {
    GuiHarness h(test::unusedPort(), /*tray=*/true);
    h.startToLogin();
    clickCloseBox(h);
    EXPECT_TRUE(h.tray().hiddenToTray());
    EXPECT_FALSE(h.window->isVisible());
    ASSERT_NE(h.tray().trayIcon(), nullptr);
    EXPECT_EQ(h.tray().trayIcon()->toolTip(), QStringLiteral("브림로"));
    QStringList items;
    for (QAction* a : h.tray().trayMenu()->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_TRUE(items.contains(QStringLiteral("로그인(&I)")));
    EXPECT_TRUE(items.contains(QStringLiteral("로그아웃(&N)")));
    EXPECT_TRUE(items.contains(QStringLiteral("환경설정(&E)")));
    EXPECT_TRUE(items.contains(QStringLiteral("메시지보기(&V)")));
    EXPECT_TRUE(items.contains(QStringLiteral("끝내기(&X)")));
    EXPECT_TRUE(h.exitCodes.empty());

    h.tray().restoreFromTray();
    EXPECT_FALSE(h.tray().hiddenToTray());
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_EQ(h.tray().trayIcon(), nullptr);
}

// Without a notification area a close minimizes the window and says so in the status label only
// the first time.
TEST(MainWindow, WithoutANotificationAreaCloseMinimizesSaysSoOnceAndLooksAgainLater) {
    GuiHarness h(test::unusedPort(), /*tray=*/false);
    h.startToLogin();
    clickCloseBox(h);
    EXPECT_FALSE(h.tray().hiddenToTray());
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_TRUE(h.window->isMinimized());
    EXPECT_TRUE(h.tray().toldNoTray());
    EXPECT_TRUE(h.status().label()->text().contains(QStringLiteral("알림 영역")));

    h.tray().restoreFromTray();
    QCoreApplication::processEvents();
    h.status().label()->clear();
    clickCloseBox(h);
    EXPECT_TRUE(h.window->isMinimized());
    EXPECT_TRUE(h.status().label()->text().isEmpty()) << "told only once";

    // A notification area that appears later is used.
    h.tray().restoreFromTray();
    // Tray presence is checked again at each close, so once it appears the next close hides to it.
    h.trayPresent = true;
    clickCloseBox(h);
    EXPECT_TRUE(h.tray().hiddenToTray());
    EXPECT_FALSE(h.window->isVisible());
}

// While a recording exists both requestExit and a plain close() are refused with a box and a
// sound, but the tray's exit action still ends the program with code 0.
TEST(MainWindow, CloseRequestIsRefusedWhileARecordingExistsButTheExitCommandEnds) {
    GuiHarness h(test::unusedPort(), /*tray=*/true);
    h.startToLogin();
    RecordingInProgress recording;
    h.core().setRecordingSeam(&recording);
    h.trace.clear();
    EXPECT_FALSE(h.window->requestExit());
    EXPECT_FALSE(h.window->close()); // a close from the program is a close request too
    EXPECT_TRUE(h.window->isVisible());
    ASSERT_FALSE(h.trace.messageBoxes().isEmpty());
    EXPECT_EQ(h.trace.messageBoxes().front(), QStringLiteral("녹화 중입니다. 먼저 녹화 작업을 마친 후 종료해주세요."));
    EXPECT_TRUE(played(h, "login_not_exit.wav"));
    EXPECT_TRUE(h.exitCodes.empty());

    // Actions are found by object name, not by their shown text.
    for (QAction* a : h.tray().trayMenu()->actions())
        if (a->objectName() == QStringLiteral("trayExit"))
            a->trigger();
    EXPECT_EQ(h.exitCodes, std::vector<int>{0});
    h.core().setRecordingSeam(nullptr);
}

// The first minimize is undone and clears the ignoreFirstMinimize flag, so the second one stays
// minimized.
TEST(MainWindow, TheFirstMinimizeIsSwallowedLaterOnesMinimize) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    h.window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.window->isMinimized(); }));
    EXPECT_FALSE(h.window->ignoreFirstMinimize());
    h.window->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.window->isMinimized());
}

// right and bottom are exclusive edges, so this placement is 400 wide and 500 tall from (40, 30).
TEST(MainWindow, SavedPlacementIsRestoredWhenAskedAndNotOnTheFirstRun) {
    base::WindowPlacement p;
    p.left = 40;
    p.top = 30;
    p.right = 40 + 400;
    p.bottom = 30 + 500;
    const auto bytes = p.encode();
    // A fresh harness runs for each value: the saved placement is applied when "First Start" is 1
    // and not applied when it is 0.
    for (int firstStart : {1, 0}) {
        GuiHarness h(test::unusedPort());
        h.settings.writeInt("Windows Save Pos", 1);
        h.settings.writeInt("First Start", firstStart);
        h.settings.writeBinary("WindowPos", std::vector<unsigned char>(bytes.begin(), bytes.end()));
        h.startToLogin();
        if (firstStart == 1)
            EXPECT_EQ(h.window->geometry(), QRect(40, 30, 400, 500));
        else
            EXPECT_NE(h.window->geometry(), QRect(40, 30, 400, 500));
    }
}

// The desktop session's end as the session manager drives it: only with
// interaction allowed may a recording refuse it (with its box); otherwise
// nothing is shown and the placement is kept. The window never closes or
// quits inside the request: the session ends us afterwards.
struct SessionCase {
    // interactionAllowed and recording set up the case, while cancelled and boxShown are the
    // outcomes expected from commitData.
    bool interactionAllowed;
    bool recording;
    bool cancelled;
    bool boxShown;
};

// Names each row, for example interaction_recording or noInteraction_idle.
void PrintTo(const SessionCase& c, std::ostream* os) {
    *os << (c.interactionAllowed ? "interaction" : "noInteraction") << (c.recording ? "_recording" : "_idle");
}

// Records which calls the window makes during commitData; cancel fails the test if the window did
// not first ask whether interaction is allowed.
class FakeSessionEnd : public gui::SessionEnd {
public:
    explicit FakeSessionEnd(bool allowed) : m_allowed(allowed) {}
    bool allowsInteraction() override {
        asked = true;
        return m_allowed;
    }
    void cancel() override {
        EXPECT_TRUE(asked) << "cancel before asking for interaction";
        cancelled = true;
    }
    void release() override { released = true; }
    bool asked = false;
    bool cancelled = false;
    bool released = false;

private:
    bool m_allowed;
};

class SessionEnding : public ::testing::TestWithParam<SessionCase> {};

// Only a save made during commitData can make the later decode succeed, because the stored
// placement is emptied after the window is moved.
TEST_P(SessionEnding, DecidesWithoutClosingAndShowsABoxOnlyWhenAllowed) {
    const SessionCase c = GetParam();
    GuiHarness h(test::unusedPort(), /*tray=*/true);
    h.settings.writeInt("Windows Save Pos", 1);
    h.startToLogin();
    // processEvents lets the move take effect, so the geometry compared at the end includes it.
    h.window->move(60, 50);
    QCoreApplication::processEvents();
    h.settings.writeBinary("WindowPos", {});
    RecordingInProgress recording;
    if (c.recording)
        h.core().setRecordingSeam(&recording);
    h.trace.clear();

    FakeSessionEnd session(c.interactionAllowed);
    h.window->commitData(session);

    EXPECT_EQ(session.cancelled, c.cancelled);
    EXPECT_EQ(!h.trace.messageBoxes().isEmpty(), c.boxShown);
    // release is expected exactly when interaction was allowed, and in every row the window stays
    // open and unclosed with no exit code.
    EXPECT_EQ(session.released, c.interactionAllowed);
    EXPECT_TRUE(h.window->isVisible()) << "closed inside the request";
    EXPECT_FALSE(h.window->closing());
    EXPECT_TRUE(h.exitCodes.empty());
    const auto kept = h.settings.readBinary("WindowPos");
    ASSERT_TRUE(kept.has_value());
    const auto placement = base::WindowPlacement::decode(*kept);
    ASSERT_TRUE(placement.has_value()) << "the placement is kept before anything else";
    // The kept placement's top-left must equal the window's current position.
    EXPECT_EQ(QPoint(placement->left, placement->top), h.window->geometry().topLeft());
    h.core().setRecordingSeam(nullptr);
}

// Only the row with interaction allowed and a recording present cancels the session end and shows
// a box.
INSTANTIATE_TEST_SUITE_P(Table, SessionEnding,
                         ::testing::Values(SessionCase{true, true, true, true}, SessionCase{true, false, false, false},
                                           SessionCase{false, true, false, false},
                                           SessionCase{false, false, false, false}));

// After a session end that allowed no interaction, a later close() succeeds without a box even
// while recording, and the window reports closing.
TEST(MainWindow, AfterASessionEndWithoutInteractionItsCloseIsTakenWithoutABox) {
    GuiHarness h(test::unusedPort(), /*tray=*/true);
    h.startToLogin();
    RecordingInProgress recording;
    h.core().setRecordingSeam(&recording);
    FakeSessionEnd session(false);
    h.window->commitData(session);
    h.trace.clear();
    // What Qt does to the windows when the session ends the application.
    EXPECT_TRUE(h.window->close());
    EXPECT_TRUE(h.trace.messageBoxes().isEmpty());
    EXPECT_TRUE(h.window->closing());
    h.core().setRecordingSeam(nullptr);
}

// "벨모라홈(&H)" sits in both menus and opens the site home in the member's
// browser through a self-posting page.
TEST(MainWindow, SiteHomeOpensTheBrowserFromTheMenus) {
    // The home action must be in the tray menu and enabled, emit siteHomeRequested once, and open
    // exactly one local file URL.
    GuiHarness h(test::unusedPort(), /*tray=*/true);
    h.startToLogin();
    QAction* home = h.tray().siteHomeAction();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(h.tray().trayMenu()->actions().contains(home));
    EXPECT_TRUE(home->isEnabled());
    QSignalSpy spy(h.window, &gui::MainWindow::siteHomeRequested);
    home->trigger();
    EXPECT_EQ(spy.count(), 1);
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_TRUE(h.opened[0].isLocalFile());
}

// The site items of "마이페이지(&M)" each post their return address; a
// browser that cannot start is told with the link's warning.
TEST(MainWindow, MyPageMenuOpensTheSitePages) {
    // Each row names a menu action's object name and the rt_url value its generated page must
    // contain.
    const struct {
        const char* action;
        const char* rtUrl;
    } cases[] = {{"menuMyPage", "../mypage/mypage_main.jsp"},
                 {"menuEditPersonalData", "../mypage/mypage_myinfo_sub02.jsp"},
                 {"menuCustomerCentre", "../consult/consult_main.jsp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // A fresh harness per row keeps h.opened and the trace from carrying over between actions.
        GuiHarness h(test::unusedPort());
        h.startToLogin();
        auto* action = h.window->findChild<QAction*>(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        action->trigger();
        ASSERT_EQ(h.opened.size(), 1u);
        QFile page(h.opened[0].toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(page.readAll())
                        .contains(QStringLiteral("name=\"rt_url\" value=\"%1\"").arg(QString::fromLatin1(c.rtUrl))));
        EXPECT_TRUE(h.trace.messageBoxes().isEmpty());

        // With opening made to fail, the second trigger must add a box that begins with the
        // hyperlink warning.
        h.openSucceeds = false;
        action->trigger();
        ASSERT_FALSE(h.trace.messageBoxes().isEmpty());
        EXPECT_TRUE(h.trace.messageBoxes().back().startsWith(QStringLiteral("Unable to open hyperlink:\n\n")));
    }
}

// The tray's login item uses the text already typed into the login fields; its logout item clears
// the core's loggedIn flag and returns to the Login layout.
TEST(MainWindow, TheTrayMenuLogsInAndOutThroughTheCore) {
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(test::cycleReply()));
    GuiHarness h(server.port(), /*tray=*/true);
    h.startToLogin();
    h.login().idEdit()->setText(QStringLiteral("tester"));
    h.login().passwordEdit()->setText(QStringLiteral("secret"));
    auto action = [&](const char* name) {
        for (QAction* a : h.tray().trayMenu()->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    action("trayLogin")->trigger();
    ASSERT_TRUE(server.waitFinished(2));
    EXPECT_EQ(h.view().layout(), agent::ViewLayout::LoggedIn);
    action("trayLogout")->trigger();
    EXPECT_FALSE(h.core().flags().loggedIn);
    EXPECT_EQ(h.view().layout(), agent::ViewLayout::Login);
}
