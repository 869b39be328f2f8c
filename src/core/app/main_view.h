#pragma once

#include "agent/agent_session.h"
#include "agent/ports.h"
#include "base/config.h"
#include "base/exchange_gate.h"
#include "base/post_port.h"
#include "base/seams.h"
#include "base/settings_backend.h"
#include "base/settings_store.h"
#include "base/timer_port.h"
#include "business/business_exchange.h"
#include "local_log/report_log.h"
#include "net/connections.h"
#include "net/error_reporter.h"
#include "net/error_sink.h"
#include "net/message_io.h"
#include "recording/evidence_exchange.h"
#include "recording/evidence_sender.h"
#include "ui/auto_update.h"
#include "ui/site_pages.h"
#include "ui/status_line.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brimlo::app {

// The screen and platform the view works through; all must outlive it.
struct MainViewPorts {
    base::SettingsBackend& settings;
    base::AutoStartPort& autoStart;
    base::SettingsViewPort& settingsView;
    base::TimerPort& timers;
    base::PostPort& post;
    ui::StatusLabelPort& statusLabel;
    ui::SoundPort& sound;
    agent::LoginPanelPort& loginPanel;
    agent::MemberLabelsPort& memberLabels;
    agent::TabButtonsPort& buttons;
    agent::PagePort& pages;
    agent::ErrorDialogPort& errorDialog;
    base::ProgramPort& program;
    agent::LayoutPort& layout;
};

struct MainViewOptions {
    // Folder of the sounds, pictures and pages, ending in a path separator.
    std::string programDir;
    // Folder of the updater we ship, and the folder it downloads into; both
    // end in a path separator, empty means `programDir`.
    std::string updaterDir;
    std::string updateDir;
    net::Timeouts timeouts{};
    // Where error reports go; null sends them to the server (the program).
    net::ErrorSink* errorSink = nullptr;
    // Sleeps for the update hand-over; empty means really sleeping.
    std::function<void(int ms)> wait;
    // The evidence folder (made by base::ensureEvidenceFolder). Empty leaves
    // recording out: views built for other parts' tests never touch a
    // folder on disk.
    std::filesystem::path evidenceFolder;
    // Sealing and upload on a worker thread; off runs them inside the call.
    bool sealOnWorker = true;
    // The site and store addresses; the build's own by default.
    ui::SiteAddresses site = ui::SiteAddresses::builtin();
    // The member's local support log (error reports, logins, logouts); null
    // writes none. Must outlive the view.
    local_log::LocalLog* localLog = nullptr;
};

// The shortest period a timer of the view runs at. A stored or server-sent
// period of 0 or less would otherwise run exchanges back to back.
inline constexpr int kMinTimerPeriodMs = 1000;

// The timer port the view's parts use: the window's timers with every period
// kept at or above the floor (the blink timers keep their own short period),
// and a record of which timers run, so that a tick kept for later is dropped
// when its timer has been stopped meanwhile.
class ViewTimers : public base::TimerPort {
public:
    explicit ViewTimers(base::TimerPort& timers) : m_timers(timers) {}
    void setTimer(int id, int periodMs) override;
    void killTimer(int id) override;
    bool isRunning(int id) const;

private:
    base::TimerPort& m_timers;
    std::vector<int> m_running;
};

// The main window's view: owns everything that lives for the whole run and
// dispatches the timer table.
class MainView {
public:
    MainView(const MainViewPorts& ports, MainViewOptions options);
    ~MainView();
    MainView(const MainView&) = delete;
    MainView& operator=(const MainView&) = delete;

    // Settings, a pending update, the local banner.
    void OnInitialUpdate();
    // Applies the layout the flags select (start, login, logged in).
    void LayoutView();
    // Timer ticks by id; false for ids this view does not handle.
    bool OnTimer(int id);
    // 0 when the window may close, -1 when a recording refuses it.
    int ConfirmExit();

    // Commands of the login panel and the menus. While an exchange is in
    // progress (a modal dialog inside it lets events through) they wait and
    // run once it has ended.
    void OnBtnlogin();
    // 0 logged out, -1 refused because a recording exists, kDeferred when it
    // waits for the exchange in progress.
    int Logout();
    static constexpr int kDeferred = 1;

    // The ten top buttons of the logged-in layout, 0 to 9 from the left.
    void onTopButton(int index);
    // The top button that opens the marketplace window rather than a page.
    static constexpr int kMarketplaceButton = 4;
    // The panel's site page did not load: its button loads it again.
    void panelPageFailed();

    // Every exchange with a server holds the gate; see ExchangeGate.
    base::ExchangeGate& gate() { return m_gate; }
    bool exchangeInProgress() const { return m_gate.busy(); }
    // The timers every part of the view starts and stops.
    ViewTimers& timers() { return m_timers; }
    // Work for the main thread, from any thread.
    base::PostPort& post() { return m_ports.post; }
    int ReqCycle() { return m_session->ReqCycle(); }

    // Later subsystems install their implementations; null restores the
    // do-nothing default.
    void setTradeSeam(base::TradeSeam* seam);
    void setRecordingSeam(base::RecordingSeam* seam);
    void setHookSeam(base::HookSeam* seam);
    void setMarketSeam(base::MarketSeam* seam);
    void setMessageSeam(base::MessageSeam* seam);

    agent::ViewFlags& flags() { return m_flags; }
    bool& cycleComplete() { return m_io->cycleComplete(); }
    base::Config& config() { return m_config; }
    base::SettingsStore& settings() { return *m_settings; }
    net::Connections& connections() { return *m_connections; }
    net::MessageIo& io() { return *m_io; }
    net::ErrorSink& errors() { return *m_errors; }
    // The one Business exchange every sender uses.
    business::BusinessExchange& business() { return *m_business; }
    ui::StatusLine& status() { return *m_status; }
    ui::AutoUpdate& autoUpdate() { return *m_autoUpdate; }
    ui::SitePages& sitePages() { return *m_sitePages; }
    agent::AgentSession& session() { return *m_session; }
    const agent::Member& member() const { return m_session->member(); }
    const std::string& programDir() const { return m_programDir; }

    // Recording: the start exchange, the sealing and upload jobs, and the
    // state kept across logins (null without an evidence folder).
    recording::EvidenceExchange& evidence() { return *m_evidence; }
    recording::EvidenceSender& evidenceSender() { return *m_sender; }
    recording::RecordingState* recordingState() { return m_recordingState.get(); }
    // A sealing request with the view's addresses, time-outs and remembered
    // Evidence entry; the caller adds the member, the trade and the files.
    recording::SealRequest sealRequestBase() const;
    void setProgressPort(recording::ProgressPort* port) { m_progress.target = port; }

private:
    // Ticks and commands that fell due during an exchange, in arrival order;
    // a second tick of the same timer or the same command again merges.
    struct Pending {
        enum Kind { Tick, Login, Logout } kind;
        int timerId = -1;
        bool operator==(const Pending&) const = default;
    };
    void defer(Pending pending);
    void runPending();
    void runTick(int id);

    MainViewPorts m_ports;
    ViewTimers m_timers;
    base::ExchangeGate m_gate;
    std::vector<Pending> m_pending;
    bool m_drainPosted = false;
    // Lets work posted to the event queue find out that the view is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::string m_programDir;
    base::Config m_config;
    agent::ViewFlags m_flags;
    base::TradeSeam m_defaultTrade;
    base::RecordingSeam m_defaultRecording;
    base::HookSeam m_defaultHook;
    base::MarketSeam m_defaultMarket;
    base::MessageSeam m_defaultMessage;
    agent::Seams m_seams;
    std::unique_ptr<base::SettingsStore> m_settings;
    std::unique_ptr<net::Connections> m_connections;
    std::unique_ptr<net::ErrorReporter> m_reporter;
    // In front of the reporter when a local log is kept.
    std::unique_ptr<local_log::ReportLog> m_reportLog;
    bool m_loginLogged = false;
    net::ErrorSink* m_errors = nullptr;
    std::unique_ptr<net::MessageIo> m_io;
    std::unique_ptr<ui::StatusLine> m_status;
    std::unique_ptr<business::BusinessExchange> m_business;
    std::unique_ptr<ui::AutoUpdate> m_autoUpdate;
    std::unique_ptr<ui::SitePages> m_sitePages;
    std::unique_ptr<agent::AgentSession> m_session;
    // Forwards to the installed progress bar, if any.
    struct ForwardProgress : recording::ProgressPort {
        recording::ProgressPort* target = nullptr;
        void setRange(int low, int high) override {
            if (target)
                target->setRange(low, high);
        }
        void setPosition(int position) override {
            if (target)
                target->setPosition(position);
        }
    } m_progress;
    net::Timeouts m_timeouts;
    std::unique_ptr<recording::EvidenceExchange> m_evidence;
    std::unique_ptr<recording::EvidenceSender> m_sender;
    std::unique_ptr<recording::RecordingState> m_recordingState;
};

} // namespace brimlo::app
