#include "app/composition.h"

#include "app/main_view.h"
#include "app/queued_post.h"
#include "app/settings_view.h"
#include "app/timer_table.h"
#include "app/tray_controller.h"
#include "app/window_placement.h"
#include "base/evidence_folder.h"
#include "base/xdg_autostart.h"
#include "common/sound_player.h"
#include "market/market_module.h"
#include "messages/messages_module.h"
#include "messages/notes_module.h"
#include "recording/recording_module.h"
#include "settings/settings_module.h"
#include "text/cp949.h"
#include "trade/trade_actions_module.h"
#include "trade/trade_module.h"
#include "view/login_panel.h"
#include "view/main_panel.h"
#include "view/member_header.h"
#include "view/panel_buttons.h"
#include "view/status_label.h"
#include "view/view_host.h"
#include "web/browser_forms.h"
#include "web/site_links.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace brimlo::gui {

namespace {
// The frame's size when no placement is restored: the view's own size.
constexpr int kViewWidth = 380;
constexpr int kViewHeight = 620;
} // namespace

Composition::Composition(ProgramOptions options) : m_options(std::move(options)) {
    Q_ASSERT(m_options.settings);
    m_frame = std::make_unique<MainWindow>(m_options.programDir);
    m_posted = std::make_unique<QueuedPost>(m_frame.get());
    m_timers = new TimerTable(m_frame.get());
    m_sounds = new SoundPlayer(m_frame.get());
    m_host = new ViewHost(m_options.programDir, m_modeless, m_frame.get());
    m_frame->setCentralWidget(m_host);
    m_settingsView = new SettingsView(*m_frame, m_host->login());
    m_errorDialogs = std::make_unique<ErrorDialogs>(m_host, m_options.programDir);
    m_browser = std::make_unique<BrowserForms>(m_options.formsDir, m_options.openUrl);
    m_host->panel().setBrowser(m_browser.get());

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
                             .settingsView = *m_settingsView,
                             .timers = *m_timers,
                             .post = *m_posted,
                             .statusLabel = m_host->status(),
                             .sound = *m_sounds,
                             .loginPanel = m_host->login(),
                             .memberLabels = m_host->header(),
                             .buttons = m_host->buttons(),
                             .pages = m_host->panel(),
                             .errorDialog = *m_errorDialogs,
                             .program = *this,
                             .layout = *m_host};
    app::MainViewOptions viewOptions;
    viewOptions.programDir = m_options.programDir.toStdString();
    viewOptions.updaterDir = m_options.updaterDir.toStdString();
    viewOptions.updateDir = m_options.updateDir.toStdString();
    viewOptions.timeouts = m_options.timeouts;
    viewOptions.errorSink = m_options.errorSink;
    viewOptions.localLog = m_options.localLog;
    // Made here, at start-up, so the capture component and the clean-up
    // that OnInitialUpdate runs find it.
    viewOptions.evidenceFolder = base::ensureEvidenceFolder().path;
    // A test or a demo on other ports points the program at its own site.
    if (qEnvironmentVariableIsSet("BRIMLO_SITE_ROOT"))
        viewOptions.site.siteRoot = qEnvironmentVariable("BRIMLO_SITE_ROOT").toStdString();
    if (qEnvironmentVariableIsSet("BRIMLO_STORE_HOST"))
        viewOptions.site.storeHost = qEnvironmentVariable("BRIMLO_STORE_HOST").toStdString();
    m_view = std::make_unique<app::MainView>(ports, viewOptions);
    m_placement = std::make_unique<WindowPlacement>(*m_frame, m_view->settings());
    m_tray = new TrayController(*m_frame, *m_view, m_options.programDir, m_options.trayAvailable);
    m_trade = std::make_unique<TradeModule>(*m_view, m_host->panel(), m_options.programDir);
    m_tradeActions = std::make_unique<TradeActionsModule>(*m_view, *m_trade, m_host);
    m_recording = std::make_unique<RecordingModule>(
        *m_view, *m_host, *m_trade, m_options.programDir,
        RecordingModule::Libraries{m_options.captureLibraries, m_options.keyHookLibraries});
    if (m_options.globalHotkeys)
        setHookSeam(&m_recording->hotkeys());
    m_messages = std::make_unique<MessagesModule>(*m_view, m_modeless, m_host, m_options.programDir);
    m_trade->setMessageSeam(&m_messages->seam());
    m_notes = std::make_unique<NotesModule>(*m_view, *m_trade, *m_messages, m_modeless, m_host, m_options.programDir);
    m_market = std::make_unique<MarketModule>(*m_view, m_messages->center(), m_host, m_options.programDir);
    m_settingsModule = std::make_unique<SettingsModule>(m_view->settings(), m_frame.get());

    m_frame->setExitGate(this);
    connectCommands();
}

void Composition::connectCommands() {
    app::MainView& view = *m_view;
    QObject::connect(m_timers, &TimerTable::tick, m_frame.get(), [&view](int id) { view.OnTimer(id); });

    LoginPanel& login = m_host->login();
    QObject::connect(&login, &LoginPanel::loginRequested, m_frame.get(), [&view] { view.OnBtnlogin(); });
    QObject::connect(&login, &LoginPanel::saveIdToggled, m_frame.get(), [&view, &login](bool checked) {
        view.settings().OnSaveIdToggled(checked, text::toCp949(login.idText()));
    });
    QObject::connect(&m_host->buttons(), &PanelButtons::tabClicked, m_frame.get(), [&view](agent::TradeTab tab) {
        view.flags().currentPanel = tab == agent::TradeTab::Selling ? 1 : 2;
    });
    QObject::connect(&m_host->buttons(), &PanelButtons::topButtonClicked, m_frame.get(),
                     [&view](int index) { view.onTopButton(index); });
    // A page that did not load is loaded again by its button.
    QObject::connect(&m_host->panel(), &MainPanel::pageFailed, m_frame.get(), [&view] { view.panelPageFailed(); });
    m_host->buttons().setTopButtonsEnabled(true);
    QObject::connect(m_frame.get(), &MainWindow::siteHomeRequested, m_frame.get(),
                     [&view] { view.sitePages().OpenSiteHome(); });
    m_tray->siteHomeAction()->setEnabled(true);
    // The member's own figures link to where they are kept on the site;
    // the labels are made with the logged-in layout, off the start path.
    auto* links =
        new SiteLinks([&view](const std::string& url) { return view.sitePages().OpenLink(url); }, m_frame.get());
    links->attach(login.signUpLink(), ui::returnUrl::Membership);
    QObject::connect(m_host, &ViewHost::loggedInLayoutShown, links, [this, links] {
        if (links->property("attached").toBool())
            return;
        links->setProperty("attached", true);
        MemberHeader& header = m_host->header();
        links->attach(header.memberNameLabel(), ui::returnUrl::PersonalData);
        links->attach(header.moneyLabel(), ui::returnUrl::Account);
        links->attach(header.messageLabel(), ui::returnUrl::Messages);
    });

    QObject::connect(m_tray, &TrayController::loginRequested, m_frame.get(), [&view] { view.OnBtnlogin(); });
    // A recording refuses it with a box of the core's; while an exchange runs
    // it waits and runs once that has ended.
    QObject::connect(m_tray, &TrayController::logoutRequested, m_frame.get(), [&view] { view.Logout(); });
    QObject::connect(m_tray, &TrayController::exitRequested, m_frame.get(), [this] { exitNow(); });

    // The message list: "인스턴트 메시지 보기(&V)" under "마이페이지(&M)" and the
    // notification area's "메시지보기(&V)" are one command.
    QMenu* myPage = m_frame->menuBar()->addMenu(QStringLiteral("마이페이지(&M)"));
    QAction* messageList = myPage->addAction(QStringLiteral("인스턴트 메시지 보기(&V)"));
    messageList->setObjectName(QStringLiteral("menuMessageList"));
    QObject::connect(messageList, &QAction::triggered, m_frame.get(), &MainWindow::messagesRequested);
    m_tray->messagesAction()->setEnabled(true);
    QObject::connect(m_frame.get(), &MainWindow::messagesRequested, m_frame.get(), [this] { m_messages->openList(); });
    // The member's pages on the site, in the browser through the site's
    // redirect; a browser that cannot be started is told like a link.
    myPage->addSeparator();
    const struct {
        const char* caption;
        const char* name;
        const char* returnUrl;
    } sitePages[] = {{"마이페이지(&P)", "menuMyPage", ui::returnUrl::MyPage},
                     {"개인정보 수정(&I)", "menuEditPersonalData", ui::returnUrl::EditPersonalData},
                     {"고객센터(&C)", "menuCustomerCentre", ui::returnUrl::CustomerCentre}};
    for (const auto& p : sitePages) {
        QAction* a = myPage->addAction(QString::fromUtf8(p.caption));
        a->setObjectName(QString::fromLatin1(p.name));
        QObject::connect(a, &QAction::triggered, m_frame.get(),
                         [&view, url = p.returnUrl] { view.sitePages().OpenLink(url); });
    }

    // "환경설정(&E)": one action in the frame's menu and the tray's.
    m_tray->settingsAction()->setEnabled(true);
    QObject::connect(m_frame.get(), &MainWindow::settingsRequested, m_settingsModule.get(), &SettingsModule::open);
    QObject::connect(m_settingsView, &SettingsView::hotkeyTableChanged, m_frame.get(),
                     [this](const std::string& comboKey) {
                         if (m_hook)
                             m_hook->rebuildHotkeyTable(comboKey);
                     });

    QObject::connect(m_frame.get(), &MainWindow::stateSaveRequested, m_frame.get(), [this] { m_placement->save(); });
    QObject::connect(m_frame.get(), &MainWindow::exiting, m_frame.get(), [this] { savePlacementAtExit(); });

    if (qEnvironmentVariableIsSet("BRIMLO_PRINT_LOGIN_SHOWN")) {
        // For the start-up benchmark: one line once the login layout has
        // been painted.
        QObject::connect(m_host, &ViewHost::loginLayoutShown, m_frame.get(), [] {
            QTimer::singleShot(0, [] {
                std::fputs("BRIMLO_LOGIN_LAYOUT_SHOWN\n", stdout);
                std::fflush(stdout);
            });
        });
    }
}

Composition::~Composition() {
    m_trade->setMessageSeam(nullptr);
    m_tray->removeTrayIcon();
    savePlacementAtExit();
    // No tick may reach the view while it goes.
    QObject::disconnect(m_timers, &TimerTable::tick, nullptr, nullptr);
}

void Composition::start() {
    // Frame creation: icon, saved placement, size rule; then show and title.
    m_frame->prepareFrame();
    if (m_options.settings->readInt("Windows Save Pos").value_or(0) == base::kOn)
        m_placementRestored = m_placement->restore();
    m_frame->show();
    m_frame->setTitle();

    m_view->OnInitialUpdate();
    const base::Config& config = m_view->config();
    if (!(config.windowsSavePos == base::kOn && config.firstStart == 1 && m_placementRestored)) {
        // No placement kept (or the very first run): the view's own size,
        // centred on the screen.
        const QSize minimum = m_frame->minimumSize();
        QSize size(kViewWidth, kViewHeight);
        if (QScreen* s = m_frame->screen()) {
            const QRect avail = s->availableGeometry();
            size = size.boundedTo(avail.size()).expandedTo(minimum);
            m_frame->resize(size);
            m_frame->move(avail.center() - QPoint(m_frame->width() / 2, m_frame->height() / 2));
        } else {
            m_frame->resize(size);
        }
    }
    m_view->LayoutView();
}

void Composition::setHookSeam(base::HookSeam* hook) {
    m_hook = hook;
    m_view->setHookSeam(hook);
}

int Composition::ConfirmExit() {
    return m_view->ConfirmExit();
}

void Composition::savePlacementAtExit() {
    if (m_placementSaved || !m_view)
        return;
    // A minimized frame keeps the placement written before: no final one.
    if (m_frame->isMinimized())
        return;
    m_placementSaved = true;
    m_placement->save();
}

void Composition::exitNow() {
    // Ends even while a recording runs: what it recorded waits for the next
    // login, and the hotkey grab must not outlive us.
    m_recording->keepRecordingForNextLogin();
    if (m_hook)
        m_hook->UninstallKeyHook();
    savePlacementAtExit();
    m_tray->removeTrayIcon();
    exitProcess(0);
}

void Composition::exitProcess(int code) {
    if (m_options.exitProcess) {
        m_options.exitProcess(code);
        return;
    }
    // At once, as asked: every setting has been written when it changed.
    std::fflush(nullptr);
    ::_exit(code);
}

bool Composition::startProgram(const std::string& path, const std::string& workingDir) {
    return QProcess::startDetached(QString::fromStdString(path), {}, QString::fromStdString(workingDir));
}

} // namespace brimlo::gui
