/*
 * Drives member login against the Agent server, the teardown after logout, and the Agent replies
 * to login, member information and errors. OnBtnlogin checks the entered ID and password,
 * connects, and calls SendLoginProc. SendLoginProc sends the request and reads one reply, which
 * goes to the handler that registerHandlers set for its message, such as ResLoginProc. These
 * handlers fill m_member, and ResetAfterLogout clears it, while view state lives in the shared
 * flags of SessionDeps. registerHandlers must run before any login, and a refused client version
 * sets m_exitRequested, which stops every later login step.
 */
#include "agent/agent_session.h"

#include "agent/agent_layouts.h"
#include "base/codes.h"
#include "net/tag_value_reader.h"
#include "text/cp949.h"
#include "text/price.h"

#include <cstring>

namespace brimlo::agent {

namespace {

// Used whenever a connection or an exchange fails, both on the status line and in a message box.
// It asks the member to log in again later.
constexpr const char* kCommError = "서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요";

} // namespace

// The dependencies are taken by value, but most of them are references, so the view objects they
// name must outlive this session.
AgentSession::AgentSession(SessionDeps deps) : m_d(std::move(deps)) {}

void AgentSession::registerHandlers() {
    // Each handler lambda captures this, so the session must outlive every dispatch table it is
    // put into.
    auto& agent = m_d.io.agentHandlers();
    agent.set(net::msg::LoginReply, "ResLoginProc", [this](std::string_view b) { return ResLoginProc(b); });
    agent.set(net::msg::UserInfo, "ResUserInfoProc", [this](std::string_view b) { return ResUserInfoProc(b); });
    agent.set(net::msg::OldConf, "ResOldConfProc", [this](std::string_view b) { return ResOldConfProc(b); });
    agent.set(net::msg::NewConf, "ResNewConfProc", [this](std::string_view b) { return ResNewConfProc(b); });
    agent.set(net::msg::OldServiceExpense, "ResOldServiceExpenseProc",
              [this](std::string_view b) { return ResOldServiceExpenseProc(b); });
    agent.set(net::msg::NewServiceExpense, "ResNewServiceExpenseProc",
              [this](std::string_view b) { return ResNewServiceExpenseProc(b); });
    agent.set(net::msg::EndCycle, "ResEndCycleProc", [this](std::string_view b) { return ResEndCycleProc(b); });
    // One error handler serves the Agent, business and evidence channels, so an error reply on any
    // of them reaches ResErrorProc and can force a logout.
    auto error = [this](std::string_view b) { return ResErrorProc(b); };
    agent.set(net::msg::Error, "ResErrorProc", error);
    m_d.io.businessHandlers().set(net::msg::Error, "ResErrorProc", error);
    m_d.io.evidenceHandlers().set(net::msg::Error, "ResErrorProc", error);
}

// ---------------------------------------------------------------- login

void AgentSession::failLogin(const std::string& cp949Report, bool statusShown) {
    // When statusShown is true, the caller has already put the message on the status line. The
    // error report and the message box still always follow.
    if (!statusShown)
        m_d.status.ShowStatus(0, 107, kCommError);
    m_d.errors.SendError(code::LoginFailed, cp949Report);
    m_d.loginPanel.messageBox(kCommError);
}

void AgentSession::OnBtnlogin() {
    // 1. An ID of blanks is an ID: only an empty box is refused.
    std::string id = text::toCp949(m_d.loginPanel.idText());
    std::string pwd = text::toCp949(m_d.loginPanel.passwordText());
    if (id.empty()) {
        m_d.loginPanel.messageBox("ID를 입력해주세요");
        m_d.loginPanel.focusIdBox();
        return;
    }
    if (pwd.empty()) {
        m_d.loginPanel.messageBox("패스워드를 입력해주세요");
        m_d.loginPanel.focusPasswordBox();
        return;
    }

    // 2. The retry counts as running from the moment its timer starts, so a
    //    press before the first tick neither sounds again nor leaves the
    //    timer behind after a successful login.
    int rc = 0;
    {
        // The gate scope covers only the connect and the login exchange. It is released before the
        // lists, the cycle and the hook are set up, and ReqCycle takes the gate again on its own.
        base::ExchangeScope exchange(&m_d.gate);
        if (m_d.connections.ConnectWithRetry(net::kAgent) != 0) {
            // Only the first failure shows the status and starts the retry timer with the
            // configured idle time. A retry that fails again returns quietly and leaves the timer
            // running.
            if (!m_d.flags.autoLoginRetry) {
                m_d.status.ShowStatus(0, 107, kCommError);
                m_d.timers.setTimer(base::timer::LoginRetry, m_d.config.idleTime);
                m_d.flags.autoLoginRetry = true;
            }
            return;
        }
        // A successful connect ends any pending automatic retry, so the timer cannot fire another
        // login.
        if (m_d.flags.autoLoginRetry) {
            m_d.flags.autoLoginRetry = false;
            m_d.timers.killTimer(base::timer::LoginRetry);
        }

        // 3.
        m_member.UserID = id;
        m_member.Pwd = pwd;
        m_d.settings.SaveSetting("User ID", m_member.UserID.view());

        // 4.
        rc = SendLoginProc();
    }
    // A refused version has already asked the process to exit inside ResLoginProc, so none of the
    // steps below may run.
    if (m_exitRequested)
        return;
    if (rc == code::WrongId || rc == code::WrongPassword)
        return; // the error reply has told the member
    if (rc != 0) {
        // 9001: the forced logout already ran inside the error reply.
        failLogin(text::format("OnBtnlogin: failure in SendLoginProc. ret=[%d]", rc));
        return;
    }

    // 5.
    m_d.labels.setMemberName(
        text::fromCp949(text::formatCp949("%s (%s)", m_member.UserID.c_str(), m_member.UserName.c_str())));

    // 6. Their own failures are reported where they happen; login goes on
    //    without lists rather than not at all.
    m_d.seams.trade->BuildTradeTrees();
    m_d.seams.market->LoadGameLists();

    // 7.
    rc = ReqCycle();
    if (rc != 0) {
        failLogin(text::format("OnBtnlogin: failure in ReqCycle. ret=[%d]", rc), true);
        return;
    }

    // 8.
    m_d.flags.loggedIn = true;
    m_d.flags.openTabAfterLogin = true;
    m_d.flags.panelChosenSinceLogin = false;

    // 9. Three selling categories, then three buying ones.
    std::string presence = m_d.seams.trade->tradePresence();
    // Padding with '0' treats a short or empty string as having no entries in the missing
    // positions, and any extra characters are cut off. For example, "1" becomes "100000", whose
    // last three are "000", so the selling tab opens as panel 1. An empty string becomes "000000",
    // and the login page opens instead of a tab.
    presence.resize(6, '0');
    if (presence == "000000") {
        m_d.flags.openTabAfterLogin = false;
        m_d.pages.OpenPanelPage("sol_login.jsp");
    } else if (presence.compare(3, 3, "000") == 0) {
        m_d.flags.currentPanel = 1;
        m_d.buttons.selectTab(TradeTab::Selling);
    } else {
        // Any non-zero buying category wins, even when selling categories exist too: "101010"
        // opens the buying tab as panel 2.
        m_d.flags.currentPanel = 2;
        m_d.buttons.selectTab(TradeTab::Buying);
    }

    // 10.
    m_d.status.ShowStatus(4, 101, "로그인에 성공했습니다.");

    // 11.
    m_d.buttons.refreshTradeTrees();
    m_d.layoutView();

    // 12. A missing hotkey hook costs the hotkeys, not the login.
    m_d.seams.hook->UninstallKeyHook();
    rc = m_d.seams.hook->HookStart();
    if (rc != 0) {
        m_d.errors.SendError(code::LoginFailed, text::format("OnBtnlogin: failure in HookStart. ret=[%d]", rc));
        m_d.status.ShowStatus(3, 500, "단축키 기능을 사용할 수 없습니다. 사용하려면 재 로그인 해주세요");
    }

    // 13.
    m_d.buttons.setTopButtonCaptions({"판매물품", "구매물품", "관심물품", "시세", "물품등록/검색", "개인상점",
                                      "계좌관리", "고객상담", "벨모라홈", "마이페이지"});

    // 14. The cycle period is read here, so a new "Cycle Time" applies from
    //     the next login on.
    m_d.timers.setTimer(base::timer::Cycle, m_d.config.cycleTime);
    // The auto-register timer gets the fixed period 60000, not a configured one. Both timers start
    // only after the cycle has succeeded.
    m_d.timers.setTimer(base::timer::AutoReg, 60000);
    // Entries kept from an earlier login of another member must never go
    // out under this one.
    m_d.seams.market->autoRegisterAfterLogin();

    // 15.
    m_d.pages.showSiteBanner();

    // 16. Last, so the member sees the logged-in window before any upload.
    m_d.seams.recording->afterLogin();
}

// Returns 0 only when a login reply accepting the version was read. The Agent connection is closed
// after a failed send and after the receive, so it is never left open past the exchange.
int AgentSession::SendLoginProc() {
    std::string body =
        text::format("<UserID>%s<Pwd>%s<Version>%s", m_member.UserID.c_str(), m_member.Pwd.c_str(), kVersion);
    if (m_d.io.SendMsg(net::msg::Login, body) != 0) {
        m_d.connections.CloseServer(net::kAgent);
        return code::LoginExchangeFailed;
    }
    net::RecvBuffer buffer{};
    // Cleared before the receive, so only a login reply read during this exchange can set it.
    m_loginReplyRead = false;
    int rc = m_d.io.RecvAgentMsg(buffer);
    m_d.connections.CloseServer(net::kAgent);
    // After a version refusal nothing else is reported, and the caller checks m_exitRequested as
    // well.
    if (m_exitRequested)
        return rc;
    // These codes mean an error reply has already told the member or logged them out, so no
    // further report is sent.
    if (rc == code::WrongId || rc == code::WrongPassword || rc == code::ForcedLogout || rc == code::ErrorReplyShown)
        return rc;
    // A frame that was read without error but was no login reply leaves the
    // member without a one-time value; going on would fail every request.
    if (rc == 0 && m_loginReplyRead)
        return 0;
    m_d.errors.SendError(code::LoginExchangeFailed,
                         text::formatCp949("SendLoginProc: failure in RecvAgentMsg. ret=[%d], data=[%s]", rc,
                                           net::receivedText(buffer).c_str()));
    return code::LoginExchangeFailed;
}

// The name and the one-time value are stored even when VersionOK refuses the version. Any
// VersionOK other than "0" counts as a refusal.
int AgentSession::ResLoginProc(std::string_view body) {
    const net::TagValueLayout& layout = loginReplyLayout();
    net::TagValues v;
    int rc = net::readTagValueBody(layout, body, m_d.errors, v);
    if (rc != 0)
        return rc;
    m_member.UserName = v.value(0);
    m_member.OTP = v.value(2);
    if (v.value(1) == "0") {
        m_loginReplyRead = true;
        return 0;
    }

    // The server refuses this version: hand over to the updater and end.
    int started = -1;
    // Tries the updater up to three times and stops at the first call that returns 0. For example,
    // results -1 and then 0 stop after the second call.
    for (int call = 0; call < 3 && started != 0; ++call)
        started = m_d.startUpdater();
    // Only a started updater leads to the exit confirmation. Otherwise the failure is reported
    // with code 2079 and the member is asked to reconnect later. In both cases the process is told
    // to exit below.
    if (started == 0) {
        m_d.confirmExit();
    } else {
        m_d.errors.SendError(2079, text::format("ResLoginProc: failure in StartUpdater. ret=[%d]", started));
        m_d.loginPanel.messageBox("잠시 후에 다시 접속해 주세요");
    }
    // Set before exitProcess so that OnBtnlogin and SendLoginProc, which check it, stop.
    m_exitRequested = true;
    m_d.program.exitProcess(0);
    return 0;
}

// Fills grade, mileage, authentication method, web message, points and store from the six tags in
// userInfoLayout order, then refreshes the labels. Numeric tags go through net::toInt.
int AgentSession::ResUserInfoProc(std::string_view body) {
    const net::TagValueLayout& layout = userInfoLayout();
    net::TagValues v;
    int rc = net::readTagValueBody(layout, body, m_d.errors, v);
    if (rc != 0)
        return rc;
    m_member.Confidence = net::toInt(v.value(0));
    m_member.Mileage = net::toInt(v.value(1));
    m_member.AuthMethod = net::toInt(v.value(2));
    m_member.WebMsg = v.value(3);
    m_member.SPoint = net::toInt(v.value(4));
    m_member.Store = v.value(5);
    showMemberLabels();
    return 0;
}

void AgentSession::showMemberLabels() {
    // The table is indexed by Confidence minus one, so a Confidence of 3 picks the third entry.
    // Any value outside 1 to 6 leaves the grade picture as it was.
    static constexpr int kGradePictures[6] = {237, 240, 238, 241, 242, 239};
    if (m_member.Confidence >= 1 && m_member.Confidence <= 6)
        m_d.labels.setGradePicture(kGradePictures[m_member.Confidence - 1]);

    std::string money = text::format("%d", m_member.Mileage);
    text::FormatPriceWithCommas(money);
    // Each label's fixed geometry is set before its text, every time the labels are refreshed.
    m_d.labels.setMoneyLabelGeometry(175, 47, 64, 13);
    m_d.labels.setMoneyLabel(money);

    m_d.labels.setMessageLabelGeometry(299, 47, 47, 13);
    m_d.labels.setMessageLabel(text::fromCp949(m_member.WebMsg.view()));
}

// ---------------------------------------------------------------- error reply

int AgentSession::ResErrorProc(std::string_view body) {
    // Of the four tags, only Code and Desc are used. The method returns WrongId, WrongPassword or
    // ForcedLogout for those codes, and 0 for every other code, including 3004 and 3005, which
    // only set the status line.
    const net::TagValueLayout& layout = errorReplyLayout();
    net::TagValues v;
    int rc = net::readTagValueBody(layout, body, m_d.errors, v);
    if (rc != 0)
        return rc;
    const int replyCode = net::toInt(v.value(1));
    // The description is kept in its own copy: a forced logout below must
    // not be able to disturb what the dialog shows.
    const std::string description = text::fromCp949(v.value(3));

    int result = 0;
    switch (replyCode) {
    case code::WrongId:
        m_d.status.ShowStatus(0, 103, "ID가 잘못되었습니다. 다시 입력해주세요");
        result = code::WrongId;
        break;
    case code::WrongPassword:
        m_d.status.ShowStatus(0, 104, "패스워드가 잘못되었습니다. 다시 입력해주세요");
        result = code::WrongPassword;
        break;
    case 3004:
        m_d.status.ShowStatus(6, 307, "rez가 부족합니다.");
        break;
    case 3005:
        m_d.status.ShowStatus(6, 308, "인증코드가 일치하지 않습니다.");
        break;
    case code::ForcedLogout:
        m_d.status.ShowStatus(0, 108, "다른 곳에서 로그인 되었습니다. 사용하려면 다시 로그인 해주세요");
        ForcedLogout();
        result = code::ForcedLogout;
        break;
    default:
        break;
    }
    // The dialog is shown for every code, known or not, after the status line and any forced
    // logout.
    m_d.errorDialog.showErrorDialog(replyCode, description);
    return result;
}

// ---------------------------------------------------------------- logout

int AgentSession::Logout() {
    // A recording blocks a voluntary logout: it returns -1 with nothing torn down. ForcedLogout
    // cancels the recording instead.
    if (m_d.seams.recording->recordingExists()) {
        m_d.status.ShowStatus(4, 105, "녹화 중입니다. 먼저 녹화 작업을 마친 후 로그아웃해주세요.");
        m_d.loginPanel.messageBox("녹화 중입니다. 먼저 녹화 작업을 마친 후 로그아웃 해주세요.");
        return -1;
    }
    stopAfterLogout();
    return 0;
}

void AgentSession::ForcedLogout() {
    if (m_d.seams.recording->recordingExists()) {
        m_d.seams.recording->cancelRecording();
        m_d.status.ShowStatus(4, 109,
                              "다른 곳에서 로그인 되어서, 진행중이던 녹화 모듈을 취소했습니다. 사용하려면 다시 "
                              "로그인 해주세요");
    }
    stopAfterLogout();
}

// Shared by both logout paths. The view is laid out with panel 1 before ResetAfterLogout sets the
// panel to 0, and the timers stop before the configuration they read is cleared.
void AgentSession::stopAfterLogout() {
    m_d.flags.loggedIn = false;
    m_d.flags.currentPanel = 1;
    m_d.layoutView();
    m_d.timers.killTimer(base::timer::Cycle);
    m_d.timers.killTimer(base::timer::AutoReg);
    m_d.status.StopStatusBlink(m_d.status.blinkKind());
    m_d.seams.hook->UninstallKeyHook();
    ResetAfterLogout();
}

void AgentSession::ResetAfterLogout() {
    // 1.
    m_d.seams.recording->resetRecordingState();
    // Config and member go back to defaults before LoadSettings runs, so any value LoadSettings
    // does not restore stays at its default rather than at the last login's value.
    m_d.config = base::Config{};
    m_member = Member{};
    // 2.
    m_d.flags.loggedIn = false;
    m_d.flags.currentPanel = 0;
    m_d.io.cycleComplete() = false;
    m_d.settings.markPasswordForClearing();
    // 3.
    if (m_d.flags.autoLoginRetry) {
        m_d.timers.killTimer(base::timer::LoginRetry);
        m_d.flags.autoLoginRetry = false;
    }
    // 4.
    m_d.settings.LoadSettings();
    // 5.
    m_d.seams.trade->clearTrades();
    m_d.seams.message->clearMessages();
    m_d.seams.market->clearPerLoginData();
    // 6.
    if (m_d.loginPanel.idText().empty())
        m_d.loginPanel.focusIdBox();
    else
        m_d.loginPanel.focusPasswordBox();
    // 7.
    m_d.buttons.resetTopButtons();
    m_d.layout.closeChildDialogs();
}

} // namespace brimlo::agent
