// The window on a real (virtual) X server with a notification area.
#include "gui_fixture.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QSystemTrayIcon>
#include <QWindow>

using namespace brimlo;

namespace {
QString outputDir() {
    QDir().mkpath(QStringLiteral(BRIMLO_TEST_OUTPUT_DIR));
    return QStringLiteral(BRIMLO_TEST_OUTPUT_DIR "/");
}

// What the X server shows in the window's rectangle, not what Qt meant to
// draw.
QImage screenshot(QWidget& window) {
    QTest::qWait(200); // let the compositor-less server finish painting
    return window.screen()
        ->grabWindow(0, window.frameGeometry().x(), window.frameGeometry().y(), window.frameGeometry().width(),
                     window.frameGeometry().height())
        .toImage();
}

int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

void keepAndCheck(const QImage& image, const QString& name) {
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(outputDir() + name));
    // A blank or single-colour capture means nothing was drawn.
    EXPECT_GT(distinctColours(image), 20) << name.toStdString();
}
} // namespace

class X11Window : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // trayer starts beside us; wait until it owns the tray selection.
        ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    }
};

TEST_F(X11Window, LoginAndLoggedInLayoutsAreDrawnAndTheTrayHoldsTheWindow) {
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(test::cycleReply()));
    test::GuiHarness h(server.port(), /*tray=*/true);
    h.startToLogin();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window));
    h.login().idEdit()->setText(QStringLiteral("tester"));
    keepAndCheck(screenshot(*h.window), QStringLiteral("login.png"));

    h.login().passwordEdit()->setText(QStringLiteral("secret"));
    QTest::keyClick(h.login().passwordEdit(), Qt::Key_Return);
    ASSERT_EQ(h.view().layout(), agent::ViewLayout::LoggedIn);
    keepAndCheck(screenshot(*h.window), QStringLiteral("logged_in.png"));

    // The real notification area: the close box hides, the icon shows.
    QCloseEvent close; // what the window manager's close box delivers
    QCoreApplication::sendEvent(h.window->windowHandle(), &close);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.window->isVisible(); }));
    EXPECT_TRUE(h.tray().hiddenToTray());
    ASSERT_NE(h.tray().trayIcon(), nullptr);
    EXPECT_TRUE(h.tray().trayIcon()->isVisible());
    h.tray().restoreFromTray();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(h.window));
    EXPECT_TRUE(h.timers().isRunning(base::timer::Cycle)) << "the login goes on while hidden";
}
