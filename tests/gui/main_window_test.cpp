/*
 * Drives the whole program through GuiHarness: start-up and the splash timer, the checks on empty
 * login fields, a login against a scripted fake server, an unreachable server, closing to the
 * notification area or minimizing when there is none, the refused exit while recording, the
 * swallowed first minimize, the status blink, the record buttons, sounds and the saved window
 * placement. Timers are made to fire at once with overridePeriod while the period the program
 * asked for stays readable. Sounds are checked through the player's list of requested paths, and
 * exits are collected in exitCodes rather than ending the process.
 */
#include "gui_fixture.h"

#include "base/seams.h"
#include "dialogs.h"
#include "sound_player.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>

using namespace brimlo;
using test::GuiHarness;

namespace {
bool played(GuiHarness& h, const char* file) {
    for (const QString& p : h.window->sounds().requested())
        if (p.endsWith(QStringLiteral("/Sound/") + QLatin1String(file)))
            return true;
    return false;
}

// This seam always reports a recording, so exit and close requests run into the refusal made for a
// recording in progress.
class RecordingInProgress : public base::RecordingSeam {
public:
    bool recordingExists() override { return true; }
};

// The close box: a close event delivered to the native window, which the
// frame receives as one from the window system (as WM_DELETE_WINDOW does).
void clickCloseBox(GuiHarness& h) {
    // Sending the event to the native window handle rather than to the widget makes it arrive as a
    // close from the window system would; processEvents lets the frame act on it before the test
    // checks.
    QCloseEvent event;
    QCoreApplication::sendEvent(h.window->windowHandle(), &event);
    QCoreApplication::processEvents();
}
} // namespace

TEST(MainWindow, StartsOnTheWaitPageThenShowsTheLoginLayoutAfterTimer1) {
    GuiHarness h(test::unusedPort());
    h.window->start();
    EXPECT_EQ(h.view().layout(), agent::ViewLayout::Start);
    // start() without startToLogin keeps the 3000 ms splash period, so the wait page shows and the
    // login fields stay hidden.
    EXPECT_EQ(h.timers().period(base::timer::Splash), 3000);
    EXPECT_TRUE(h.view().panelPage()->source().toLocalFile().endsWith(QStringLiteral("HTML/Wait.html")));
    EXPECT_TRUE(h.view().bannerPage()->source().toLocalFile().endsWith(QStringLiteral("HTML/banner.html")));
    EXPECT_FALSE(h.view().idEdit()->isVisible());
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("브림로"));
    EXPECT_EQ(h.window->minimumSize(), QSize(374, 412));
    EXPECT_FALSE(h.window->windowIcon().isNull());

    // Let timer 1 fall due now instead of in three seconds.
    h.timers().overridePeriod(base::timer::Splash, 0);
    // With the period overridden to 0 the timer falls due at once, while setTimer still records
    // the 3000 ms the program asks for.
    h.timers().setTimer(base::timer::Splash, 3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.view().layout() == agent::ViewLayout::Login; }));
    // Once the login layout has appeared, timer 1 is no longer running, so it fires only once.
    EXPECT_FALSE(h.timers().isRunning(base::timer::Splash));
    EXPECT_TRUE(h.view().idEdit()->isVisible());
    EXPECT_TRUE(h.view().passwordEdit()->isVisible());
    EXPECT_TRUE(h.view().saveIdBox()->isVisible());
    EXPECT_TRUE(h.view().loginButton()->isVisible());
    EXPECT_EQ(h.view().tabButton(agent::TradeTab::Selling)->text(), QStringLiteral("판매물품"));
    EXPECT_EQ(h.view().tabButton(agent::TradeTab::Buying)->text(), QStringLiteral("구매물품"));
    EXPECT_EQ(h.window->focusWidget(), h.view().idEdit());
}

struct EmptyField {
    const char* id;
    const char* password;
    const char* message;
    bool focusOnId;
};

class EmptyLoginFields : public ::testing::TestWithParam<EmptyField> {};

TEST_P(EmptyLoginFields, AreRefusedWithAMessageAndFocusWithoutConnecting) {
    test::FakeServer server;
    GuiHarness h(server.port());
    h.startToLogin();
    h.view().idEdit()->setText(QString::fromUtf8(GetParam().id));
    h.view().passwordEdit()->setText(QString::fromUtf8(GetParam().password));
    // The history is cleared after start-up so that only the message from this click is counted.
    gui::Dialogs::clearHistory();
    QTest::mouseClick(h.view().loginButton(), Qt::LeftButton);
    ASSERT_EQ(gui::Dialogs::history().size(), 1);
    EXPECT_EQ(gui::Dialogs::history().front(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(h.window->focusWidget(), GetParam().focusOnId ? h.view().idEdit() : h.view().passwordEdit());
    // No accepted connection shows that empty fields are refused before the program connects.
    EXPECT_EQ(server.accepted(), 0);
    EXPECT_EQ(h.view().layout(), agent::ViewLayout::Login);
}

// An empty ID is checked before the password, so when both are empty the ID message shows and
// focus goes to the ID box.
INSTANTIATE_TEST_SUITE_P(Table, EmptyLoginFields,
                         ::testing::Values(EmptyField{"", "secret", "ID를 입력해주세요", true},
                                           EmptyField{"", "", "ID를 입력해주세요", true},
                                           EmptyField{"tester", "", "패스워드를 입력해주세요", false}));

TEST(MainWindow, LoginAgainstAScriptedServerReachesTheLoggedInLayout) {
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(test::cycleReply()));
    GuiHarness h(server.port());
    h.startToLogin();
    h.view().idEdit()->setText(QStringLiteral("tester"));
    h.view().passwordEdit()->setText(QStringLiteral("secret"));
    // Enter in the password box logs in like the button.
    QTest::keyClick(h.view().passwordEdit(), Qt::Key_Return);

    ASSERT_TRUE(server.waitFinished(2));
    // One transcript per connection: the login and then the first cycle; the first byte of each is
    // the frame's type code, the same kind of value wireFrame takes for the replies.
    const auto transcripts = server.transcripts();
    ASSERT_EQ(transcripts.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(transcripts[0][0]), 0x11);
    EXPECT_NE(transcripts[0].find("<UserID>tester<Pwd>secret<Version>0201"), std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(transcripts[1][0]), 0x21);

    EXPECT_EQ(h.view().layout(), agent::ViewLayout::LoggedIn);
    EXPECT_EQ(h.view().memberNameLabel()->text(), QStringLiteral("tester (홍길동)"));
    // Mileage 1234567 from cycleReply is shown with thousands separators, WebMsg 5 appears in the
    // message label and Confidence 3 becomes the grade shown.
    EXPECT_EQ(h.view().moneyLabel()->text(), QStringLiteral("1,234,567"));
    EXPECT_EQ(h.view().messageLabel()->text(), QStringLiteral("5"));
    EXPECT_EQ(h.view().moneyLabel()->geometry(), QRect(175, 47, 64, 13));
    EXPECT_EQ(h.view().messageLabel()->geometry(), QRect(299, 47, 47, 13));
    EXPECT_EQ(h.view().gradeShown(), 3);
    EXPECT_FALSE(h.view().gradePicture()->pixmap().isNull());
    EXPECT_EQ(h.view().topButton(0)->text(), QStringLiteral("판매물품"));
    EXPECT_EQ(h.view().topButton(9)->text(), QStringLiteral("마이페이지"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(h.view().recordButton(i)->isVisible());
        EXPECT_FALSE(h.view().recordButtonActive(i));
    }
    EXPECT_TRUE(h.view().progressBar()->isVisible());
    EXPECT_EQ(h.view().statusLabel()->text(), QStringLiteral("로그인에 성공했습니다."));
    EXPECT_TRUE(played(h, "login_ok.wav"));
    EXPECT_EQ(h.timers().period(base::timer::Cycle), 20000);
    EXPECT_EQ(h.timers().period(base::timer::AutoReg), 60000);
    EXPECT_TRUE(h.reports.reports.empty());
    // The status label sits where the window's size puts it.
    const int W = h.view().width(), H = h.view().height();
    // The width rule has a one-pixel step at 362: a view 374 pixels wide gives width 318, while
    // one 361 pixels wide gives 304; the label sits 103 pixels above the bottom.
    EXPECT_EQ(h.view().statusLabel()->geometry(), QRect(50, H - 103, W < 362 ? W - 57 : W - 56, 17));
}

TEST(MainWindow, UnreachableServerPlaysItsSoundAndStartsTheRetryTimer) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    h.view().idEdit()->setText(QStringLiteral("tester"));
    h.view().passwordEdit()->setText(QStringLiteral("secret"));
    gui::Dialogs::clearHistory();
    QTest::mouseClick(h.view().loginButton(), Qt::LeftButton);
    // A failed connection plays the server-status sound and arms the 60 s login retry, but it
    // shows no message box and does not start the cycle timer.
    EXPECT_TRUE(played(h, "server_status_wrong.wav"));
    EXPECT_EQ(h.timers().period(base::timer::LoginRetry), 60000);
    EXPECT_EQ(h.view().layout(), agent::ViewLayout::Login);
    EXPECT_TRUE(gui::Dialogs::history().isEmpty());
    EXPECT_FALSE(h.timers().isRunning(base::timer::Cycle));
}

TEST(MainWindow, CloseBoxHidesToTheNotificationAreaAndTheTrayBringsItBack) {
    GuiHarness h(test::unusedPort(), /*tray=*/true);
    h.startToLogin();
    clickCloseBox(h);
    EXPECT_TRUE(h.window->hiddenToTray());
    EXPECT_FALSE(h.window->isVisible());
    ASSERT_NE(h.window->trayIcon(), nullptr);
    // The tray icon exists only while the window is hidden; after restoreFromTray it is nullptr
    // again.
    EXPECT_EQ(h.window->trayIcon()->toolTip(), QStringLiteral("브림로"));
    QStringList items;
    for (QAction* a : h.window->trayMenu()->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_TRUE(items.contains(QStringLiteral("로그인(&I)")));
    EXPECT_TRUE(items.contains(QStringLiteral("로그아웃(&N)")));
    EXPECT_TRUE(items.contains(QStringLiteral("환경설정(&E)")));
    EXPECT_TRUE(items.contains(QStringLiteral("메시지보기(&V)")));
    EXPECT_TRUE(items.contains(QStringLiteral("끝내기(&X)")));
    // Hiding to the notification area is not an exit, so no exit code is recorded.
    EXPECT_TRUE(h.exitCodes.empty());

    h.window->restoreFromTray();
    EXPECT_FALSE(h.window->hiddenToTray());
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_EQ(h.window->trayIcon(), nullptr);
}

TEST(MainWindow, WithoutANotificationAreaCloseMinimizesSaysSoOnceAndLooksAgainLater) {
    GuiHarness h(test::unusedPort(), /*tray=*/false);
    h.startToLogin();
    clickCloseBox(h);
    EXPECT_FALSE(h.window->hiddenToTray());
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_TRUE(h.window->isMinimized());
    // toldNoTray latches after the first notice, so later closes minimize without a new status
    // message.
    EXPECT_TRUE(h.window->toldNoTray());
    EXPECT_TRUE(h.view().statusLabel()->text().contains(QStringLiteral("알림 영역")));

    h.window->restoreFromTray();
    QCoreApplication::processEvents();
    // Clearing the status makes any repeated notice show up as non-empty text.
    h.view().statusLabel()->clear();
    clickCloseBox(h);
    EXPECT_TRUE(h.window->isMinimized());
    EXPECT_TRUE(h.view().statusLabel()->text().isEmpty()) << "told only once";

    // A notification area that appears later is used.
    h.window->restoreFromTray();
    // The harness reads trayPresent through the trayAvailable callback, so changing it here
    // affects the next close without building the program again.
    h.trayPresent = true;
    clickCloseBox(h);
    EXPECT_TRUE(h.window->hiddenToTray());
    EXPECT_FALSE(h.window->isVisible());
}

TEST(MainWindow, CloseRequestIsRefusedWhileARecordingExistsButTheExitCommandEnds) {
    GuiHarness h(test::unusedPort(), /*tray=*/true);
    h.startToLogin();
    RecordingInProgress recording;
    h.window->view().setRecordingSeam(&recording);
    gui::Dialogs::clearHistory();
    // requestExit and close are both refused while the seam reports a recording, showing one
    // message box and playing login_not_exit.wav.
    EXPECT_FALSE(h.window->requestExit());
    EXPECT_FALSE(h.window->close()); // a close from the program is a close request too
    EXPECT_TRUE(h.window->isVisible());
    ASSERT_FALSE(gui::Dialogs::history().isEmpty());
    EXPECT_EQ(gui::Dialogs::history().front(), QStringLiteral("녹화 중입니다. 먼저 녹화 작업을 마친 후 종료해주세요."));
    EXPECT_TRUE(played(h, "login_not_exit.wav"));
    EXPECT_TRUE(h.exitCodes.empty());

    // The tray's exit action, found by its object name, ends with code 0 even though the seam
    // still reports a recording.
    for (QAction* a : h.window->trayMenu()->actions())
        if (a->objectName() == QStringLiteral("trayExit"))
            a->trigger();
    EXPECT_EQ(h.exitCodes, std::vector<int>{0});
    // The seam is cleared before the local RecordingInProgress goes out of scope, so the view does
    // not keep a pointer to a destroyed object during harness teardown.
    h.window->view().setRecordingSeam(nullptr);
}

TEST(MainWindow, TheFirstMinimizeIsSwallowedLaterOnesMinimize) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    // The window undoes the first minimize; once it is no longer minimized, ignoreFirstMinimize is
    // false and the second minimize stays.
    h.window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.window->isMinimized(); }));
    EXPECT_FALSE(h.window->ignoreFirstMinimize());
    h.window->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.window->isMinimized());
}

TEST(MainWindow, StatusBlinkChangesColourNineTimesThenStops) {
    GuiHarness h(test::unusedPort());
    h.startToLogin();
    // Blink ticks at once rather than every 300 ms.
    h.timers().overridePeriod(7, 0);
    h.window->view().status().ShowStatus(4, 0, "로그인에 성공했습니다.");
    EXPECT_EQ(h.timers().requestedPeriod(7), 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.timers().isRunning(7); }));
    QTest::qWait(20);
    const QList<QColor>& colours = h.view().statusColours();
    // Nine ticks alternate blue at even indexes and green at odd ones, so there are five blues and
    // four greens; after the blink the text stays and the background is white.
    ASSERT_EQ(colours.size(), 9);
    for (int i = 0; i < colours.size(); ++i)
        EXPECT_EQ(colours[i], i % 2 ? QColor(0, 255, 0) : QColor(0, 0, 255)) << i;
    EXPECT_EQ(h.view().statusLabel()->text(), QStringLiteral("로그인에 성공했습니다."));
    EXPECT_EQ(h.view().statusLabel()->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST(MainWindow, RecordButtonsShowTheirLooksAndCursors) {
    GuiHarness h(test::unusedPort());
    for (int i = 0; i < 5; ++i) {
        // For each of the five buttons, active gives a pointing-hand cursor and an icon that
        // differs from the inactive one, which gives the arrow cursor.
        h.view().setRecordButtonActive(i, true);
        EXPECT_EQ(h.view().recordButton(i)->cursor().shape(), Qt::PointingHandCursor);
        const QImage active = h.view().recordButton(i)->icon().pixmap(24, 24).toImage();
        h.view().setRecordButtonActive(i, false);
        EXPECT_EQ(h.view().recordButton(i)->cursor().shape(), Qt::ArrowCursor);
        const QImage inactive = h.view().recordButton(i)->icon().pixmap(24, 24).toImage();
        EXPECT_FALSE(active.isNull());
        EXPECT_NE(active, inactive) << i;
    }
}

TEST(MainWindow, EverySoundOfTheTableIsInstalled) {
    // Ids whose table entry is an empty string have no sound file and are skipped.
    for (int id = 100; id < 800; ++id) {
        const char* file = ui::soundFile(id);
        if (*file)
            EXPECT_TRUE(QFileInfo::exists(QStringLiteral(BRIMLO_TEST_PROGRAM_DIR "Sound/") + QLatin1String(file)))
                << id;
    }
}

// The effects come from the sound module, loaded at the first sound: a
// module that cannot be found or loaded must show here, not as silence.
TEST(MainWindow, SoundsPlayThroughTheSoundModuleAndMissingFilesDoNot) {
    gui::SoundPlayer sounds;
    const std::string dir = BRIMLO_TEST_PROGRAM_DIR "Sound/";
    const struct {
        std::string path;
        int expected;
    } cases[] = {{dir + ui::soundFile(107), 1}, {dir + ui::soundFile(107), 1}, {dir + "no_such_sound.wav", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(sounds.play(c.path), c.expected) << c.path;
    EXPECT_EQ(sounds.findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly).size(), 1)
        << "one effect per file, made once";
}

TEST(MainWindow, SavedPlacementIsRestoredWhenAskedAndNotOnTheFirstRun) {
    // The placement is stored as edges, so right 440 and bottom 530 with left 40 and top 30 give
    // QRect(40, 30, 400, 500).
    base::WindowPlacement p;
    p.left = 40;
    p.top = 30;
    p.right = 40 + 400;
    p.bottom = 30 + 500;
    const auto bytes = p.encode();
    // Each pass builds a fresh harness: with First Start 1 the saved rectangle is applied, and
    // with 0 it is not.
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
