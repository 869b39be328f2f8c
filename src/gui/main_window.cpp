#include "main_window.h"

#include "dialogs.h"
#include "lazy_icon.h"
#include "sound_player.h"
#include "text/cp949.h"
#include "timer_table.h"
#include "trade/trade_module.h"
#include "view_widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace brimlo::gui {

namespace {
constexpr int kMinWidth = 374;
constexpr int kMinHeight = 412;
// The frame's size when no placement is restored: the view's own size.
constexpr int kViewWidth = 380;
constexpr int kViewHeight = 620;

const char* const kNoTrayText = "알림 영역을 찾을 수 없어 창을 숨기지 않고 최소화했습니다. "
                                "끝내려면 메뉴의 \"끝내기(&X)\"를 사용해 주세요.";
} // namespace

QIcon programIcon(const QString& programDir) {
    // Read when the platform first asks for it (a bare X server or the
    // offscreen platform never does), not while the frame is being made.
    auto path = [programDir](int size) { return programDir + QStringLiteral("Images/brimlo_%1.png").arg(size); };
    return lazyIcon(
        [path] {
            QIcon icon;
            for (int size : {32, 64, 128})
                icon.addFile(path(size), QSize(size, size));
            return icon;
        },
        [path] { return !QFile::exists(path(32)) && !QFile::exists(path(64)) && !QFile::exists(path(128)); });
}

void QueuedPost::post(std::function<void()> work) {
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

MainWindow::MainWindow(WindowOptions options, QWidget* parent) : QMainWindow(parent), m_options(std::move(options)) {
    Q_ASSERT(m_options.settings);
    m_timers = new TimerTable(this);
    m_sounds = new SoundPlayer(this);
    m_viewWidget = new ViewWidget(m_options.programDir, this);
    setCentralWidget(m_viewWidget);

    bool ok = false;
    const int splashMs = qEnvironmentVariableIntValue("BRIMLO_SPLASH_MS", &ok);
    if (ok && splashMs >= 0)
        m_timers->overridePeriod(base::timer::Splash, splashMs);

    const std::filesystem::path autostartDir = m_options.autostartDir.isEmpty()
                                                   ? base::XdgAutoStart::defaultDir()
                                                   : std::filesystem::path(m_options.autostartDir.toStdString());
    const QString programPath =
        m_options.programPath.isEmpty() ? QCoreApplication::applicationFilePath() : m_options.programPath;
    m_autoStart = std::make_unique<base::XdgAutoStart>(autostartDir, programPath.toStdString());

    app::MainViewPorts ports{.settings = *m_options.settings,
                             .autoStart = *m_autoStart,
                             .settingsView = *m_viewWidget,
                             .timers = *m_timers,
                             .post = m_posted,
                             .statusLabel = *m_viewWidget,
                             .sound = *m_sounds,
                             .loginPanel = *m_viewWidget,
                             .memberLabels = *m_viewWidget,
                             .buttons = *m_viewWidget,
                             .pages = *m_viewWidget,
                             .errorDialog = *m_viewWidget,
                             .program = *this,
                             .layout = *m_viewWidget};
    app::MainViewOptions viewOptions;
    viewOptions.programDir = m_options.programDir.toStdString();
    viewOptions.timeouts = m_options.timeouts;
    viewOptions.errorSink = m_options.errorSink;
    m_view = std::make_unique<app::MainView>(ports, viewOptions);
    m_trade = std::make_unique<TradeModule>(*m_view, *m_viewWidget, m_options.programDir);

    m_timers->setTickHandler([this](int id) { onTick(id); });
    m_viewWidget->onLogin = [this] { m_view->OnBtnlogin(); };
    m_viewWidget->onSaveIdClicked = [this](bool checked) {
        m_view->settings().OnSaveIdToggled(checked, text::toCp949(m_viewWidget->idText()));
    };
    m_viewWidget->onTabClicked = [this](agent::TradeTab tab) {
        m_view->flags().currentPanel = tab == agent::TradeTab::Selling ? 1 : 2;
    };
    m_viewWidget->onTopMost = [this](bool on) { setTopMost(on); };
    if (qEnvironmentVariableIsSet("BRIMLO_PRINT_LOGIN_SHOWN")) {
        // For the start-up benchmark: one line once the login layout has
        // been painted.
        m_viewWidget->onLoginLayoutShown = [] {
            QTimer::singleShot(0, [] {
                std::fputs("BRIMLO_LOGIN_LAYOUT_SHOWN\n", stdout);
                std::fflush(stdout);
            });
        };
    }

    buildTrayMenu();
    // Leaving the desktop session is a close request like any other: a
    // running recording refuses it.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!requestExit())
            manager.cancel();
    });
}

MainWindow::~MainWindow() {
    removeTrayIcon();
    savePlacement();
    m_timers->setTickHandler({});
}

void MainWindow::start() {
    // Frame creation: icon, saved placement, size rule; then show and title.
    setWindowIcon(programIcon(m_options.programDir));
    setMinimumSize(kMinWidth, kMinHeight);
    if (m_options.settings->readInt("Windows Save Pos").value_or(0) == base::kOn)
        restorePlacement();
    show();
    setWindowTitle(QStringLiteral("브림로"));

    m_view->OnInitialUpdate();
    const base::Config& config = m_view->config();
    if (!(config.windowsSavePos == base::kOn && config.firstStart == 1 && m_placementRestored)) {
        // No placement kept (or the very first run): the view's own size,
        // centred on the screen.
        QSize size(kViewWidth, kViewHeight);
        if (QScreen* s = screen()) {
            const QRect avail = s->availableGeometry();
            size = size.boundedTo(avail.size()).expandedTo(QSize(kMinWidth, kMinHeight));
            resize(size);
            move(avail.center() - QPoint(width() / 2, height() / 2));
        } else {
            resize(size);
        }
    }
    m_view->LayoutView();
}

void MainWindow::setHookSeam(base::HookSeam* hook) {
    m_hook = hook;
    m_view->setHookSeam(hook);
}

// ---- ending

bool MainWindow::prepareExit() {
    if (m_closing)
        return true;
    if (m_view->ConfirmExit() != 0)
        return false;
    m_closing = true;
    removeTrayIcon();
    savePlacement();
    return true;
}

bool MainWindow::requestExit() {
    if (!prepareExit())
        return false;
    close();
    return true;
}

void MainWindow::exitNow() {
    // Ends even while a recording runs; the hotkey grab must not outlive us.
    if (m_hook)
        m_hook->UninstallKeyHook();
    savePlacement();
    removeTrayIcon();
    exitProcess(0);
}

void MainWindow::exitProcess(int code) {
    if (m_options.exitProcess) {
        m_options.exitProcess(code);
        return;
    }
    // At once, as asked: every setting has been written when it changed.
    std::fflush(nullptr);
    ::_exit(code);
}

bool MainWindow::startProgram(const std::string& path, const std::string& workingDir) {
    return QProcess::startDetached(QString::fromStdString(path), {}, QString::fromStdString(workingDir));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (event->spontaneous() && !m_closing) {
        // The close box: the program goes on in the notification area.
        event->ignore();
        hideToTray();
        return;
    }
    // A close request from the program or the session ends the program
    // unless a recording refuses it.
    if (!prepareExit()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

// ---- notification area

bool MainWindow::trayAvailable() const {
    if (m_options.trayAvailable)
        return m_options.trayAvailable();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::buildTrayMenu() {
    m_trayMenu = new QMenu(this);
    QAction* open = m_trayMenu->addAction(QStringLiteral("브림로 열기(&O)"));
    QAction* login = m_trayMenu->addAction(QStringLiteral("로그인(&I)"));
    QAction* logout = m_trayMenu->addAction(QStringLiteral("로그아웃(&N)"));
    m_trayMenu->addSeparator();
    QAction* settings = m_trayMenu->addAction(QStringLiteral("환경설정(&E)"));
    QAction* messages = m_trayMenu->addAction(QStringLiteral("메시지보기(&V)"));
    QAction* home = m_trayMenu->addAction(QStringLiteral("벨모라홈(&H)"));
    m_trayMenu->addSeparator();
    QAction* quit = m_trayMenu->addAction(QStringLiteral("끝내기(&X)"));
    open->setObjectName(QStringLiteral("trayOpen"));
    login->setObjectName(QStringLiteral("trayLogin"));
    logout->setObjectName(QStringLiteral("trayLogout"));
    quit->setObjectName(QStringLiteral("trayExit"));

    connect(open, &QAction::triggered, this, &MainWindow::restoreFromTray);
    connect(login, &QAction::triggered, this, [this] {
        restoreFromTray();
        m_view->OnBtnlogin();
    });
    connect(logout, &QAction::triggered, this, [this] { m_view->Logout(); });
    connect(settings, &QAction::triggered, this, &MainWindow::settingsRequested);
    connect(messages, &QAction::triggered, this, &MainWindow::messagesRequested);
    connect(home, &QAction::triggered, this, &MainWindow::siteHomeRequested);
    connect(quit, &QAction::triggered, this, &MainWindow::exitNow);
    // Logging in twice or out while logged out makes no sense.
    connect(m_trayMenu, &QMenu::aboutToShow, this, [this, login, logout] {
        login->setEnabled(!m_view->flags().loggedIn && m_view->flags().splashDone);
        logout->setEnabled(m_view->flags().loggedIn);
    });

    // The same commands in the frame's menu: without a notification area it
    // is the only way to reach them.
    QMenu* menu = menuBar()->addMenu(QStringLiteral("브림로(&B)"));
    for (QAction* a : {login, logout, settings, messages, home})
        menu->addAction(a);
    menu->addSeparator();
    menu->addAction(quit);
    connect(menu, &QMenu::aboutToShow, m_trayMenu, &QMenu::aboutToShow);
}

void MainWindow::hideToTray() {
    // Looked up at every close: a notification area may have appeared (or
    // gone) since the last one.
    if (trayAvailable()) {
        m_hiddenToTray = true;
        if (!m_tray) {
            m_tray = new QSystemTrayIcon(programIcon(m_options.programDir), this);
            m_tray->setToolTip(QStringLiteral("브림로"));
            m_tray->setContextMenu(m_trayMenu);
            connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
                    restoreFromTray();
            });
        }
        m_tray->show();
        hide();
        return;
    }
    // Hiding with nowhere to come back from would lose the window.
    m_minimizingOurselves = true;
    showMinimized();
    m_minimizingOurselves = false;
    if (!m_toldNoTray) {
        m_toldNoTray = true;
        const QString text = QString::fromUtf8(kNoTrayText);
        m_view->status().ShowStatus(3, 0, kNoTrayText);
        // Not modal: the member may be busy elsewhere.
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("브림로"), text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowIcon(programIcon(m_options.programDir));
        box->show();
        if (Dialogs::autoCloseMs() >= 0)
            QTimer::singleShot(Dialogs::autoCloseMs(), box, &QMessageBox::accept);
    }
}

void MainWindow::removeTrayIcon() {
    if (m_tray) {
        m_tray->hide();
        m_tray->deleteLater();
        m_tray = nullptr;
    }
}

void MainWindow::restoreFromTray() {
    m_hiddenToTray = false;
    removeTrayIcon();
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if ((windowState() & Qt::WindowMinimized) && m_ignoreFirstMinimize && !m_minimizingOurselves) {
        // The first minimize of the run is swallowed.
        m_ignoreFirstMinimize = false;
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); });
    }
}

// ---- timers, placement, top-most

void MainWindow::onTick(int id) {
    m_view->OnTimer(id);
}

void MainWindow::setTopMost(bool on) {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing a window flag hides the window; put it back as it was.
    if (wasVisible)
        show();
}

void MainWindow::restorePlacement() {
    auto placement = m_view->settings().RestoreWindowPlacement();
    if (!placement)
        return;
    const QRect r(QPoint(placement->left, placement->top), QPoint(placement->right - 1, placement->bottom - 1));
    if (r.width() < kMinWidth || r.height() < kMinHeight)
        return;
    // A placement on a screen that is gone would open the window out of reach.
    bool onScreen = false;
    for (QScreen* s : QGuiApplication::screens())
        onScreen = onScreen || s->availableGeometry().intersects(r);
    if (!onScreen)
        return;
    setGeometry(r);
    if (placement->showCmd == 3)
        setWindowState(Qt::WindowMaximized);
    m_placementRestored = true;
}

void MainWindow::savePlacement() {
    if (m_placementSaved || !m_view || isMinimized())
        return;
    m_placementSaved = true;
    base::WindowPlacement p;
    const QRect r = isMaximized() ? normalGeometry() : geometry();
    p.showCmd = isMaximized() ? 3 : 1;
    p.left = r.left();
    p.top = r.top();
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    m_view->settings().SaveWindowPlacement(p);
}

} // namespace brimlo::gui
