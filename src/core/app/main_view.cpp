/*
 * Builds and wires the parts that live for the whole run, and keeps every server exchange apart
 * from the next. The constructor creates the parts in dependency order: settings, connections, an
 * error sink chain, message I/O, status line, business exchange, updater, site pages and the agent
 * session. Recording parts are added only when an evidence folder is given. Timer ticks and login
 * or logout commands that arrive while the gate is busy, or while earlier work still waits, go
 * into m_pending. When the gate turns idle, a drain is posted to the event queue, and runPending
 * replays the queue in order.
 */
#include "app/main_view.h"
#include "base/codes.h"
#include "business/business_ok.h"

#include "text/cp949.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace brimlo::app {

namespace {
constexpr const char* kRecordingExitText = "녹화 중입니다. 먼저 녹화 작업을 마친 후 종료해주세요.";
constexpr int kSplashMs = 3000;
} // namespace

void ViewTimers::setTimer(int id, int periodMs) {
    // Blink timers keep their own short period. Every other period is raised to the floor, so a
    // stored 0 or -5 runs at 1000 ms.
    const bool blink = id >= base::timer::BlinkFirst && id <= base::timer::BlinkLast;
    if (!blink)
        periodMs = std::max(periodMs, kMinTimerPeriodMs);
    // Restarting a running timer only changes its period. The id stays listed once, so one
    // killTimer clears it.
    if (!isRunning(id))
        m_running.push_back(id);
    m_timers.setTimer(id, periodMs);
}

void ViewTimers::killTimer(int id) {
    // Dropping the id from the record makes runPending skip any tick of this timer that is still
    // queued.
    std::erase(m_running, id);
    m_timers.killTimer(id);
}

bool ViewTimers::isRunning(int id) const {
    return std::find(m_running.begin(), m_running.end(), id) != m_running.end();
}

MainView::MainView(const MainViewPorts& ports, MainViewOptions options)
    : m_ports(ports), m_timers(ports.timers), m_programDir(std::move(options.programDir)) {
    // Each seam starts at its do-nothing default, so callers never meet a null seam before a
    // subsystem installs its own.
    m_seams.trade = &m_defaultTrade;
    m_seams.recording = &m_defaultRecording;
    m_seams.hook = &m_defaultHook;
    m_seams.market = &m_defaultMarket;
    m_seams.message = &m_defaultMessage;

    // The order of construction matters, because each later part takes references to parts built
    // before it.
    m_settings = std::make_unique<base::SettingsStore>(ports.settings, m_config, ports.autoStart, ports.settingsView);
    m_connections = std::make_unique<net::Connections>(m_config, options.timeouts);
    if (options.errorSink) {
        m_errors = options.errorSink;
    } else {
        // Reports name the member once logged in, and before any login the
        // ID the settings remember.
        m_reporter = std::make_unique<net::ErrorReporter>(
            *m_connections,
            [this]() {
                // This runs when a report is made, and m_session is still null for reports made
                // before the session exists, hence the check.
                if (m_session && !m_session->member().UserID.empty())
                    return m_session->member().UserID.str();
                return m_settings->storedUserId();
            },
            std::function<std::string()>{}, &m_gate);
        m_errors = m_reporter.get();
    }
    // The report log wraps whichever sink was chosen above, so m_errors ends up at the outermost
    // sink.
    if (options.localLog) {
        // The member's own password and token are kept out of the log even
        // where a text quotes them outside their tags.
        m_reportLog = std::make_unique<local_log::ReportLog>(*m_errors, *options.localLog, [this]() {
            // Before the session exists the list is empty and nothing is masked.
            std::vector<std::string> secrets;
            if (m_session) {
                secrets.push_back(m_session->member().Pwd.str());
                secrets.push_back(m_session->member().OTP.str());
            }
            return secrets;
        });
        m_errors = m_reportLog.get();
    }
    m_io = std::make_unique<net::MessageIo>(*m_connections, *m_errors);
    m_status = std::make_unique<ui::StatusLine>(m_config, m_programDir, m_timers, ports.statusLabel, ports.sound);
    m_business = std::make_unique<business::BusinessExchange>(*m_connections, *m_io, *m_errors, *m_status, &m_gate);
    business::registerBusinessHandlers(*m_io, *m_errors, *m_status);

    // When no wait is given, the update hand-over really sleeps on the calling thread.
    std::function<void(int)> wait = options.wait;
    if (!wait)
        wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    m_autoUpdate = std::make_unique<ui::AutoUpdate>(m_config, *m_settings, ports.program,
                                                    options.updaterDir.empty() ? m_programDir : options.updaterDir,
                                                    wait, options.updateDir);
    // Credentials are read per request: empty before the session exists, otherwise the current
    // member's ID and token.
    m_sitePages = std::make_unique<ui::SitePages>(ports.pages, options.site, m_programDir, [this]() {
        if (!m_session)
            return ui::SitePages::Credentials{};
        return ui::SitePages::Credentials{m_session->member().UserID.str(), m_session->member().OTP.str()};
    });

    // The session gets references to everything built so far, plus callbacks into the view for
    // layout, exit confirmation and starting the updater.
    agent::SessionDeps deps{m_config,
                            *m_settings,
                            *m_connections,
                            *m_io,
                            *m_errors,
                            *m_status,
                            m_timers,
                            m_gate,
                            m_flags,
                            m_seams,
                            ports.loginPanel,
                            ports.memberLabels,
                            ports.buttons,
                            *m_sitePages,
                            ports.errorDialog,
                            ports.program,
                            ports.layout,
                            [this]() { LayoutView(); },
                            [this]() { return ConfirmExit(); },
                            [this]() { return m_autoUpdate->StartUpdater(); }};
    m_session = std::make_unique<agent::AgentSession>(deps);
    // Handlers are registered only after m_session is assigned.
    m_session->registerHandlers();

    m_timeouts = options.timeouts;
    m_evidence = std::make_unique<recording::EvidenceExchange>(*m_connections, *m_io, *m_errors, *m_status);
    m_evidence->setEvidenceFolder(options.evidenceFolder);
    m_sender = std::make_unique<recording::EvidenceSender>(m_gate, ports.post, *m_io, *m_errors, *m_status, m_progress,
                                                           options.sealOnWorker);
    // Without an evidence folder the recording seam stays at its default and no RecordingState is
    // made.
    if (!options.evidenceFolder.empty()) {
        m_recordingState = std::make_unique<recording::RecordingState>(
            *m_sender, *m_status, options.evidenceFolder,
            [this]() {
                // The member is read at call time, so it reflects the current login.
                const agent::Member& m = m_session->member();
                return recording::RecordingState::Member{m.UserID.str(), m.OTP.str()};
            },
            [this]() { return sealRequestBase(); });
        m_seams.recording = m_recordingState.get();
    }

    // A business result that moves a trade runs the cycle at once so the
    // trees follow without waiting for the timer; the timer then starts
    // over with the current period.
    m_io->setRunCycleNow([this]() {
        // Stopping the timer first also drops any Cycle tick queued in m_pending, so no second
        // cycle follows right after this one.
        m_timers.killTimer(base::timer::Cycle);
        int rc = m_session->ReqCycle();
        // The timer restarts only while logged in, so a cycle that ends the login leaves it
        // stopped.
        if (m_flags.loggedIn)
            m_timers.setTimer(base::timer::Cycle, m_config.cycleTime);
        return rc;
    });

    // What fell due during an exchange runs after it, from the event queue:
    // the code that ended the exchange may still be on its way out.
    m_gate.setOnIdle([this] {
        // Only one drain is posted at a time, and idle notifications while one is queued do
        // nothing.
        if (m_pending.empty() || m_drainPosted)
            return;
        m_drainPosted = true;
        // Once the view is destroyed, the shared bool is freed, lock() fails, and the posted work
        // does nothing.
        std::weak_ptr<bool> alive = m_alive;
        m_ports.post.post([this, alive] {
            if (alive.lock())
                runPending();
        });
    });
}

MainView::~MainView() = default;

void MainView::defer(Pending pending) {
    // Equal entries merge. Two Cycle ticks during one exchange run one cycle, while Cycle and
    // AutoReg ticks differ in timerId and both stay.
    if (std::find(m_pending.begin(), m_pending.end(), pending) == m_pending.end())
        m_pending.push_back(pending);
}

void MainView::runPending() {
    // The flag is cleared first, so an idle notification during this drain can post a new one.
    m_drainPosted = false;
    while (!m_pending.empty()) {
        // Something that ran here started an exchange that is still going
        // (inside a dialog): the rest waits for its end.
        if (m_gate.busy())
            return;
        // The entry is removed before it runs, so work it triggers that reaches runPending again
        // cannot repeat it.
        const Pending next = m_pending.front();
        m_pending.erase(m_pending.begin());
        switch (next.kind) {
        case Pending::Tick:
            // A timer stopped meanwhile (a logout stops the cycle) has no
            // tick due any more.
            if (m_timers.isRunning(next.timerId))
                runTick(next.timerId);
            break;
        case Pending::Login:
            // The session is called directly, because the view's own OnBtnlogin would defer again
            // whenever entries remain queued.
            m_session->OnBtnlogin();
            break;
        case Pending::Logout:
            m_session->Logout();
            break;
        }
    }
}

void MainView::OnBtnlogin() {
    // A command also waits while earlier work is queued, so it never overtakes a tick that fell
    // due before it.
    if (m_gate.busy() || !m_pending.empty()) {
        defer({Pending::Login});
        return;
    }
    m_session->OnBtnlogin();
}

int MainView::Logout() {
    if (m_gate.busy() || !m_pending.empty()) {
        defer({Pending::Logout});
        // The caller gets kDeferred (1), not the session's result, which comes only when the queue
        // runs it.
        return kDeferred;
    }
    return m_session->Logout();
}

void MainView::setTradeSeam(base::TradeSeam* seam) {
    m_seams.trade = seam ? seam : &m_defaultTrade;
}
void MainView::setRecordingSeam(base::RecordingSeam* seam) {
    // A null recording seam falls back to the RecordingState when one exists, otherwise to the
    // do-nothing default.
    if (seam)
        m_seams.recording = seam;
    else if (m_recordingState)
        m_seams.recording = m_recordingState.get();
    else
        m_seams.recording = &m_defaultRecording;
}

recording::SealRequest MainView::sealRequestBase() const {
    recording::SealRequest r;
    r.config = m_config;
    r.timeouts = m_timeouts;
    r.evidenceIndex = m_connections->evidenceIndex;
    // Without a RecordingState the work folder is an empty path, and the kept folder is derived
    // from it and the member's ID.
    r.workFolder = m_recordingState ? m_recordingState->evidenceFolder() : std::filesystem::path{};
    r.keptFolder = recording::keptFolderFor(r.workFolder, m_session->member().UserID.str());
    return r;
}
void MainView::setHookSeam(base::HookSeam* seam) {
    m_seams.hook = seam ? seam : &m_defaultHook;
}
void MainView::setMarketSeam(base::MarketSeam* seam) {
    m_seams.market = seam ? seam : &m_defaultMarket;
}
void MainView::setMessageSeam(base::MessageSeam* seam) {
    m_seams.message = seam ? seam : &m_defaultMessage;
}

void MainView::OnInitialUpdate() {
    // Settings load first: the update check below reads newAppDownload from the config they fill.
    m_settings->LoadSettings();
    // Placement and centring are the frame's business (GUI).
    m_seams.recording->resetRecordingState();
    if (m_config.newAppDownload == 1)
        m_autoUpdate->FinishUpdate();
    // The path is built by plain concatenation, which relies on programDir ending in a separator.
    m_ports.pages.showLocalPage(agent::PageArea::Banner, m_programDir + "HTML/banner.html");
}

void MainView::onTopButton(int index) {
    // The site pages of the panel, by the panel they make current (1 and 2
    // are the trees; the marketplace opens its own window).
    static constexpr const char* kPanelPages[9] = {nullptr,           nullptr, nullptr,        "sol_interest_list.jsp",
                                                   "sol_chart.jsp",   nullptr, "sol_shop.jsp", "sol_mileage.jsp",
                                                   "sol_customer.jsp"};
    // Presses before login and indexes outside 0 to 9 are ignored.
    if (!m_flags.loggedIn || index < 0 || index > 9)
        return;
    switch (index) {
    case kMarketplaceButton:
        // currentPanel stays: the tree under the dialog is still the one the
        // trade menu works on.
        m_seams.market->openMarketplaceDialog();
        return;
    case 8:
        m_sitePages->OpenSiteHome();
        return;
    case 9:
        m_sitePages->OpenSitePage(ui::returnUrl::MyPage);
        return;
    default:
        break;
    }
    // Panels count from 1. Button 0 shows the selling tree (panel 1) and button 1 the buying tree
    // (panel 2). Button 2 makes panel 3 and opens kPanelPages[3]; button 7 makes panel 8 and opens
    // kPanelPages[8].
    const int panel = index + 1;
    // Pressing the current panel's button again does nothing, but the first choice after login
    // always acts, even if currentPanel still holds the earlier value.
    if (panel == m_flags.currentPanel && m_flags.panelChosenSinceLogin)
        return;
    m_flags.panelChosenSinceLogin = true;
    m_flags.currentPanel = panel;
    if (panel <= 2)
        m_ports.buttons.selectTab(panel == 1 ? agent::TradeTab::Selling : agent::TradeTab::Buying);
    else
        m_sitePages->OpenPanelPage(kPanelPages[panel]);
}

void MainView::panelPageFailed() {
    // Only page panels (3 and up) are reset, so the next press of that button loads the page again
    // instead of being ignored.
    if (m_flags.currentPanel >= 3)
        m_flags.panelChosenSinceLogin = false;
}

void MainView::LayoutView() {
    // Login and logout both end in a new layout: one place to log them.
    if (m_reportLog && m_session && m_flags.loggedIn != m_loginLogged) {
        m_loginLogged = m_flags.loggedIn;
        m_reportLog->session(m_loginLogged, m_session->member().UserID.view());
    }
    if (m_flags.loggedIn) {
        m_ports.layout.applyLayout(agent::ViewLayout::LoggedIn);
        return;
    }
    if (m_flags.splashDone) {
        m_ports.layout.applyLayout(agent::ViewLayout::Login);
        return;
    }
    m_ports.layout.applyLayout(agent::ViewLayout::Start);
    // The splash timer and wait page start once, on the first layout before the splash ends.
    if (!m_flags.splashStarted) {
        m_timers.setTimer(base::timer::Splash, kSplashMs);
        m_ports.pages.showLocalPage(agent::PageArea::Panel, m_programDir + "HTML/Wait.html");
        m_flags.splashStarted = true;
    }
}

bool MainView::OnTimer(int id) {
    switch (id) {
    case base::timer::Cycle:
    case base::timer::LoginRetry:
    case base::timer::AutoReg:
        // These start exchanges: never inside one, and never ahead of what
        // is already waiting.
        if (m_gate.busy() || !m_pending.empty())
            defer({Pending::Tick, id});
        else
            runTick(id);
        return true;
    case base::timer::StillShot:
        // A still shot talks to no server: it runs even during an exchange.
        m_seams.recording->stillShotTick();
        return true;
    case base::timer::Splash:
        // The splash timer is one-shot: its first tick stops it and switches to the login layout.
        m_timers.killTimer(base::timer::Splash);
        m_flags.splashDone = true;
        LayoutView();
        return true;
    default:
        if (id >= base::timer::BlinkFirst && id <= base::timer::BlinkLast)
            return m_status->onTimer(id);
        return false;
    }
}

void MainView::runTick(int id) {
    switch (id) {
    case base::timer::Cycle: {
        int rc = m_session->ReqCycle();
        // 0 and ForcedLogout are not reported; any other code is sent with its value in the text.
        if (rc != 0 && rc != code::ForcedLogout)
            m_errors->SendError(code::TimerTaskFailed, text::format("OnTimer: failure in ReqCycle. ret=[%d]", rc));
        break;
    }
    case base::timer::LoginRetry:
        // The login is marked as an automatic retry before it runs the same session path as the
        // button.
        m_flags.autoLoginRetry = true;
        m_session->OnBtnlogin();
        break;
    case base::timer::AutoReg: {
        int rc = m_seams.market->RunAutoRegTimer();
        if (rc != 0)
            m_errors->SendError(code::TimerTaskFailed,
                                text::format("OnTimer: failure in RunAutoRegTimer. ret=[%d]", rc));
        break;
    }
    default:
        break;
    }
}

int MainView::ConfirmExit() {
    // A recording that exists blocks the exit: the same text goes to the status line and a modal
    // box, and the key hook stays installed.
    if (m_seams.recording->recordingExists()) {
        m_status->ShowStatus(4, 106, kRecordingExitText);
        m_ports.loginPanel.messageBox(kRecordingExitText);
        return -1;
    }
    // The key hook is removed only when the exit is allowed.
    m_seams.hook->UninstallKeyHook();
    return 0;
}

} // namespace brimlo::app
