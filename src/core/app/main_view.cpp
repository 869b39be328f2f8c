#include "app/main_view.h"

#include "text/cp949.h"

#include <chrono>
#include <thread>

namespace brimlo::app {

namespace {
constexpr const char* kRecordingExitText = "녹화 중입니다. 먼저 녹화 작업을 마친 후 종료해주세요.";
constexpr int kSplashMs = 3000;
} // namespace

MainView::MainView(const MainViewPorts& ports, MainViewOptions options)
    : m_ports(ports), m_programDir(std::move(options.programDir)) {
    m_seams.trade = &m_defaultTrade;
    m_seams.recording = &m_defaultRecording;
    m_seams.hook = &m_defaultHook;
    m_seams.market = &m_defaultMarket;
    m_seams.message = &m_defaultMessage;

    m_settings = std::make_unique<base::SettingsStore>(ports.settings, m_config, ports.autoStart, ports.settingsView);
    m_connections = std::make_unique<net::Connections>(m_config, options.timeouts);
    if (options.errorSink) {
        m_errors = options.errorSink;
    } else {
        // Reports name the member once logged in, and before any login the
        // ID the settings remember.
        m_reporter = std::make_unique<net::ErrorReporter>(*m_connections, [this]() {
            if (m_session && !m_session->member().UserID.empty())
                return m_session->member().UserID.str();
            return m_settings->storedUserId();
        });
        m_errors = m_reporter.get();
    }
    m_io = std::make_unique<net::MessageIo>(*m_connections, *m_errors);
    m_status = std::make_unique<ui::StatusLine>(m_config, m_programDir, ports.timers, ports.statusLabel, ports.sound);

    std::function<void(int)> wait = options.wait;
    if (!wait)
        wait = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    m_autoUpdate = std::make_unique<ui::AutoUpdate>(m_config, *m_settings, ports.program, m_programDir, wait);

    agent::SessionDeps deps{m_config,
                            *m_settings,
                            *m_connections,
                            *m_io,
                            *m_errors,
                            *m_status,
                            ports.timers,
                            m_flags,
                            m_seams,
                            ports.loginPanel,
                            ports.memberLabels,
                            ports.buttons,
                            ports.pages,
                            ports.errorDialog,
                            ports.program,
                            ports.layout,
                            [this]() { LayoutView(); },
                            [this]() { return ConfirmExit(); },
                            [this]() { return m_autoUpdate->StartUpdater(); }};
    m_session = std::make_unique<agent::AgentSession>(deps);
    m_session->registerHandlers();

    // A business result that moves a trade runs the cycle at once so the
    // trees follow without waiting for the timer; the timer then starts
    // over with the current period.
    m_io->setRunCycleNow([this]() {
        m_ports.timers.killTimer(base::timer::Cycle);
        int rc = m_session->ReqCycle();
        if (m_flags.loggedIn)
            m_ports.timers.setTimer(base::timer::Cycle, m_config.cycleTime);
        return rc;
    });
}

MainView::~MainView() = default;

void MainView::setTradeSeam(base::TradeSeam* seam) {
    m_seams.trade = seam ? seam : &m_defaultTrade;
}
void MainView::setRecordingSeam(base::RecordingSeam* seam) {
    m_seams.recording = seam ? seam : &m_defaultRecording;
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
    m_settings->LoadSettings();
    // Placement and centring are the frame's business (GUI).
    m_seams.recording->resetRecordingState();
    if (m_config.newAppDownload == 1)
        m_autoUpdate->FinishUpdate();
    m_ports.pages.showLocalPage(agent::PageArea::Banner, m_programDir + "HTML/banner.html");
}

void MainView::LayoutView() {
    if (m_flags.loggedIn) {
        m_ports.layout.applyLayout(agent::ViewLayout::LoggedIn);
        return;
    }
    if (m_flags.splashDone) {
        m_ports.layout.applyLayout(agent::ViewLayout::Login);
        return;
    }
    m_ports.layout.applyLayout(agent::ViewLayout::Start);
    if (!m_flags.splashStarted) {
        m_ports.timers.setTimer(base::timer::Splash, kSplashMs);
        m_ports.pages.showLocalPage(agent::PageArea::Panel, m_programDir + "HTML/Wait.html");
        m_flags.splashStarted = true;
    }
}

bool MainView::OnTimer(int id) {
    switch (id) {
    case base::timer::Cycle: {
        int rc = m_session->ReqCycle();
        if (rc != 0 && rc != 9001)
            m_errors->SendError(2201, text::format("OnTimer: failure in ReqCycle. ret=[%d]", rc));
        return true;
    }
    case base::timer::Splash:
        m_ports.timers.killTimer(base::timer::Splash);
        m_flags.splashDone = true;
        LayoutView();
        return true;
    case base::timer::LoginRetry:
        m_flags.autoLoginRetry = true;
        m_session->OnBtnlogin();
        return true;
    case base::timer::AutoReg: {
        int rc = m_seams.market->RunAutoRegTimer();
        if (rc != 0)
            m_errors->SendError(2201, text::format("OnTimer: failure in RunAutoRegTimer. ret=[%d]", rc));
        return true;
    }
    default:
        if (id >= base::timer::BlinkFirst && id <= base::timer::BlinkLast)
            return m_status->onTimer(id);
        // Timer 3 (still shots) belongs to the recording controller.
        return false;
    }
}

int MainView::ConfirmExit() {
    if (m_seams.recording->recordingExists()) {
        m_status->ShowStatus(4, 106, kRecordingExitText);
        m_ports.loginPanel.messageBox(kRecordingExitText);
        return -1;
    }
    m_seams.hook->UninstallKeyHook();
    return 0;
}

} // namespace brimlo::app
