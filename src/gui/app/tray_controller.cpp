/*
 * Puts the main window into the notification area when its close box is clicked, and brings it
 * back from there. The constructor builds one command menu whose actions are shared by the tray
 * icon's context menu and a menu in the frame's menu bar. It also ties the frame's close box to
 * hideToTray and the frame's exit to removeTrayIcon. The tray icon exists only while the window is
 * hidden: hideToTray creates it and restoreFromTray deletes it. When there is no notification
 * area, the window is minimized instead and a notice is shown once per run.
 */
#include "app/tray_controller.h"

#include "app/main_view.h"
#include "app/main_window.h"
#include "common/dialogs.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>

namespace brimlo::gui {

namespace {
const char* const kNoTrayText = "알림 영역을 찾을 수 없어 창을 숨기지 않고 최소화했습니다. "
                                "끝내려면 메뉴의 \"끝내기(&X)\"를 사용해 주세요.";
} // namespace

TrayController::TrayController(MainWindow& frame, app::MainView& view, QString programDir,
                               std::function<bool()> trayAvailable)
    : QObject(&frame), m_frame(frame), m_view(view), m_programDir(std::move(programDir)),
      m_trayAvailable(std::move(trayAvailable)) {
    // Built before the connections below, so the menu and its actions already exist when the first
    // close or exit arrives.
    buildMenu();
    connect(&frame, &MainWindow::closeBoxClicked, this, &TrayController::hideToTray);
    connect(&frame, &MainWindow::exiting, this, &TrayController::removeTrayIcon);
}

// The injected check wins when one was given, so tests can simulate a missing or present
// notification area; otherwise Qt answers.
bool TrayController::trayAvailable() const {
    if (m_trayAvailable)
        return m_trayAvailable();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayController::buildMenu() {
    // Parented to the frame, not to the tray icon, because the icon is deleted on every restore
    // while the menu must survive for the next hide and for the menu bar.
    m_menu = new QMenu(&m_frame);
    QAction* open = m_menu->addAction(QStringLiteral("브림로 열기(&O)"));
    QAction* login = m_menu->addAction(QStringLiteral("로그인(&I)"));
    QAction* logout = m_menu->addAction(QStringLiteral("로그아웃(&N)"));
    m_menu->addSeparator();
    m_settings = m_menu->addAction(QStringLiteral("환경설정(&E)"));
    m_messages = m_menu->addAction(QStringLiteral("메시지보기(&V)"));
    m_home = m_menu->addAction(QStringLiteral("벨모라홈(&H)"));
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(QStringLiteral("끝내기(&X)"));
    open->setObjectName(QStringLiteral("trayOpen"));
    login->setObjectName(QStringLiteral("trayLogin"));
    logout->setObjectName(QStringLiteral("trayLogout"));
    m_settings->setObjectName(QStringLiteral("traySettings"));
    m_messages->setObjectName(QStringLiteral("trayMessages"));
    m_home->setObjectName(QStringLiteral("trayHome"));
    quit->setObjectName(QStringLiteral("trayExit"));
    // These three start disabled and stay so until other code enables them through the accessors.
    for (QAction* a : {m_settings, m_messages, m_home})
        a->setEnabled(false);

    connect(open, &QAction::triggered, this, &TrayController::restoreFromTray);
    // The window is restored before the request is emitted, so whatever the login opens appears
    // over a visible frame.
    connect(login, &QAction::triggered, this, [this] {
        restoreFromTray();
        emit loginRequested();
    });
    connect(logout, &QAction::triggered, this, &TrayController::logoutRequested);
    connect(m_settings, &QAction::triggered, &m_frame, &MainWindow::settingsRequested);
    connect(m_messages, &QAction::triggered, &m_frame, &MainWindow::messagesRequested);
    connect(m_home, &QAction::triggered, &m_frame, &MainWindow::siteHomeRequested);
    connect(quit, &QAction::triggered, this, &TrayController::exitRequested);
    // Logging in twice or out while logged out makes no sense.
    connect(m_menu, &QMenu::aboutToShow, this, [this, login, logout] {
        login->setEnabled(!m_view.flags().loggedIn && m_view.flags().splashDone);
        logout->setEnabled(m_view.flags().loggedIn);
    });

    // The same commands in the frame's menu: without a notification area it
    // is the only way to reach them.
    QMenu* menu = m_frame.menuBar()->addMenu(QStringLiteral("브림로(&B)"));
    // The same QAction objects are added, so enabling or disabling one affects both menus. The
    // quit action follows a separator.
    for (QAction* a : {login, logout, m_settings, m_messages, m_home})
        menu->addAction(a);
    menu->addSeparator();
    menu->addAction(quit);
    // Forwards the menu bar menu's aboutToShow to the tray menu's signal, so the login and logout
    // refresh above also runs before the menu bar copy opens.
    connect(menu, &QMenu::aboutToShow, m_menu, &QMenu::aboutToShow);
}

void TrayController::hideToTray() {
    // Looked up at every close: a notification area may have appeared (or
    // gone) since the last one.
    if (trayAvailable()) {
        // Set before the icon is shown, so hiddenToTray() is already true while the frame is being
        // hidden.
        m_hiddenToTray = true;
        if (!m_tray) {
            // A new icon is made after every restore, because restoreFromTray deletes the previous
            // one through removeTrayIcon.
            m_tray = new QSystemTrayIcon(programIcon(m_programDir), this);
            m_tray->setToolTip(QStringLiteral("브림로"));
            m_tray->setContextMenu(m_menu);
            connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
                // A single click or a double click restores the window. Other activations, such as
                // the context click that opens the menu, do nothing here.
                if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
                    restoreFromTray();
            });
        }
        m_tray->show();
        m_frame.hide();
        return;
    }
    // Hiding with nowhere to come back from would lose the window.
    m_frame.minimizeNow();
    // The notice is given only once per run. Later closes without a notification area just
    // minimize the window.
    if (!m_toldNoTray) {
        m_toldNoTray = true;
        const QString text = QString::fromUtf8(kNoTrayText);
        m_view.status().ShowStatus(3, 0, kNoTrayText);
        // Not modal: the member may be busy elsewhere.
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("브림로"), text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowIcon(programIcon(m_programDir));
        box->show();
        // The non-modal box follows the same auto-close setting as the modal ones, so unattended
        // runs do not leave it open.
        if (Dialogs::autoCloseMs() >= 0)
            QTimer::singleShot(Dialogs::autoCloseMs(), box, &QMessageBox::accept);
    }
}

void TrayController::removeTrayIcon() {
    // Safe to call repeatedly: once the pointer is cleared, later calls do nothing.
    if (m_tray) {
        m_tray->hide();
        // Deleted later rather than at once, because this can run from within the icon's own
        // activated signal.
        m_tray->deleteLater();
        m_tray = nullptr;
    }
}

void TrayController::restoreFromTray() {
    m_hiddenToTray = false;
    removeTrayIcon();
    m_frame.show();
    // Only the minimized bit is cleared, so a maximized window comes back maximized. For example,
    // Maximized|Minimized becomes Maximized|Active.
    m_frame.setWindowState((m_frame.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_frame.raise();
    m_frame.activateWindow();
}

} // namespace brimlo::gui
