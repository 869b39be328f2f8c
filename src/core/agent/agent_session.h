#pragma once

#include "agent/member.h"
#include "agent/ports.h"
#include "base/config.h"
#include "base/exchange_gate.h"
#include "base/program_port.h"
#include "base/seams.h"
#include "base/settings_store.h"
#include "base/timer_port.h"
#include "net/connections.h"
#include "net/error_sink.h"
#include "net/message_io.h"
#include "text/fixed_string.h"
#include "ui/site_pages.h"
#include "ui/status_line.h"

#include <functional>
#include <string>
#include <string_view>

namespace brimlo::agent {

// Flags of the main view that login, the cycle and logout read and change.
struct ViewFlags {
    bool splashDone = false;
    bool splashStarted = false;
    bool loggedIn = false;
    // The first tab selection after login must always run.
    bool openTabAfterLogin = false;
    // A panel button has been pressed since login: from then on the button
    // of the panel shown does nothing.
    bool panelChosenSinceLogin = false;
    // The automatic login retry (timer 2) is running.
    bool autoLoginRetry = false;
    // 1 selling tree, 2 buying tree, 3 to 8 site pages, 0 nothing yet.
    int currentPanel = 0;
};

// The hooks of later subsystems; never null (do-nothing defaults until a
// subsystem installs its own).
struct Seams {
    base::TradeSeam* trade = nullptr;
    base::RecordingSeam* recording = nullptr;
    base::HookSeam* hook = nullptr;
    base::MarketSeam* market = nullptr;
    base::MessageSeam* message = nullptr;
};

// Everything of the main view that the session works with.
struct SessionDeps {
    base::Config& config;
    base::SettingsStore& settings;
    net::Connections& connections;
    net::MessageIo& io;
    net::ErrorSink& errors;
    ui::StatusLine& status;
    base::TimerPort& timers;
    base::ExchangeGate& gate;
    ViewFlags& flags;
    Seams& seams;
    LoginPanelPort& loginPanel;
    MemberLabelsPort& labels;
    TabButtonsPort& buttons;
    ui::SitePages& pages;
    ErrorDialogPort& errorDialog;
    base::ProgramPort& program;
    LayoutPort& layout;
    // The view's own operations the session calls back.
    std::function<void()> layoutView;
    std::function<int()> confirmExit;
    std::function<int()> startUpdater;
};

// Login, the configuration cycle, the Agent replies they read, the error
// reply of every channel, logout and the automatic login retry.
class AgentSession {
public:
    explicit AgentSession(SessionDeps deps);

    // Puts this session's reply handlers into the Agent dispatch table and
    // the error reply into all three.
    void registerHandlers();

    // Login button, menu command and timer 2.
    void OnBtnlogin();
    int SendLoginProc();
    int ReqCycle();

    int ResLoginProc(std::string_view body);
    int ResUserInfoProc(std::string_view body);
    int ResOldConfProc(std::string_view body);
    int ResNewConfProc(std::string_view body);
    int ResOldServiceExpenseProc(std::string_view body);
    int ResNewServiceExpenseProc(std::string_view body);
    int ResEndCycleProc(std::string_view body);
    int ResErrorProc(std::string_view body);

    // 0 when logged out, -1 when refused because a recording exists.
    int Logout();
    void ForcedLogout();
    void ResetAfterLogout();

    Member& member() { return m_member; }
    const Member& member() const { return m_member; }
    const text::FixedString<20>& lastSearchTime() const { return m_lastSearchTime; }
    // A refused client version asked the process to end; nothing more runs.
    bool exitRequested() const { return m_exitRequested; }

    // Client version sent with the login request.
    static constexpr const char* kVersion = "0201";

private:
    void stopAfterLogout();
    // `soundShown`: the failing step has already told the member with the
    // status line (a failed cycle does), which must not sound twice.
    void failLogin(const std::string& cp949Report, bool statusShown = false);
    void showMemberLabels();
    int exactBody(const char* handler, std::string_view tag, int mismatchCode, std::string_view body);

    SessionDeps m_d;
    Member m_member;
    text::FixedString<20> m_lastSearchTime;
    bool m_exitRequested = false;
    // Set by a login reply that accepted the version.
    bool m_loginReplyRead = false;
};

} // namespace brimlo::agent
