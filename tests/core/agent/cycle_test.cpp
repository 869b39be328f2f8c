/*
 * Tests the Agent cycle, the view's timers, logout, exit, error replies and a whole login session
 * against a MainView built by ViewHarness. Each test queues reply sets on the fake server with
 * server.next. Each queued set answers one exchange, in order, and transcripts() returns what the
 * view sent in each exchange. A login consumes two sets: the login reply and the first cycle.
 * Results are checked through the recording fakes: settings writes, error-report codes, sounds
 * played, dialogs, layouts and timers. Table-driven tests build a fresh harness for every case, so
 * no state carries over between cases.
 */
#include "agent_fakes.h"

#include "text/cp949.h"
#include "ui/settings_dialog_model.h"

#include <gtest/gtest.h>

using namespace brimlo;
using test::errorReply;
using test::loginOk;
using test::plainCycle;
using test::wireFrame;

namespace {

// Builds a configuration body with two Agent IPs and one Evidence and one Update IP. The fake
// server's port is inserted so later exchanges still reach it. The evidence file size is passed as
// text so a test can send a negative value.
std::string newConf(int port, const std::string& evidenceFileSize) {
    std::string p = std::to_string(port);
    return "<ConfDate>20240601000000<AgentIP>127.0.0.1<AgentIP>127.0.0.2<EvidenceIP>10.0.0.3<UpdateIP>10.0.0.4"
           "<TSAIP>10.0.0.5<AgentPort>" +
           p +
           "<EvidencePort>9391<UpdatePort>9392<TSAPort>8330<IdleTime>30000<CycleTime>15000"
           "<LastSearchTime>20240601000001<ConcernTime>7<EvidenceFileSize>" +
           evidenceFileSize;
}

// Logs in through the button handler, consuming the two queued replies. It then clears the write
// log, reports and sounds so the caller sees only its own effects. An ASSERT failing here returns
// only from this helper, and the calling test continues.
void login(test::ViewHarness& h) {
    h.server.next(test::replyWith(loginOk()));
    h.server.next(test::replyWith(plainCycle()));
    h.view->OnBtnlogin();
    ASSERT_TRUE(h.view->flags().loggedIn);
    h.backend.clearWriteLog();
    h.errors.reports.clear();
    h.sound.played.clear();
}

} // namespace

TEST(Cycle, NewConfigurationIsStoredInOrder) {
    test::ViewHarness h;
    login(h);
    // The configuration frame is followed by the end-of-cycle frame, so this is a complete,
    // successful cycle.
    h.server.next(test::replyWith(wireFrame(0x24, newConf(h.server.port(), "40")) + wireFrame(0x5F, "<EndOK>")));
    EXPECT_EQ(h.view->ReqCycle(), 0);
    const base::Config& c = h.view->config();
    // Two AgentIP tags give two agent entries. Evidence and update have one entry each.
    EXPECT_EQ(c.agent.count, 2);
    EXPECT_EQ(c.evidence.count, 1);
    EXPECT_EQ(c.update.count, 1);
    EXPECT_EQ(c.agent.entries[1], "127.0.0.2");
    EXPECT_EQ(c.cycleTime, 15000);
    EXPECT_EQ(c.concernTime, 7);
    EXPECT_EQ(h.view->settings().dialogCopies().concernTime, 7);
    EXPECT_EQ(h.view->session().lastSearchTime(), "20240601000001");
    // The settings keys must be written in exactly this order, with every address before every
    // port and the counts after the ports.
    EXPECT_EQ(h.backend.writeLog(),
              (std::vector<std::string>{"Config Date", "Agent0 IP", "Agent1 IP", "Evidence0 IP", "Update0 IP", "TSA IP",
                                        "Agent Port", "Evidence Port", "Update Port", "TSA Port", "Agent Count",
                                        "Evidence Count", "Update Count", "Evidence File Size", "Idle Time",
                                        "Cycle Time", "Concern Time"}));
    EXPECT_EQ(h.backend.readText("Agent1 IP"), "127.0.0.2");
    EXPECT_EQ(h.backend.readText("Evidence0 IP"), "10.0.0.3");
    EXPECT_EQ(h.backend.readText("Update0 IP"), "10.0.0.4");
    EXPECT_EQ(h.backend.readText("Config Date"), "20240601000000");
    EXPECT_EQ(h.backend.readInt("Evidence File Size"), 40);
    // The running timer keeps its period until it is started again.
    EXPECT_EQ(h.timers.running.at(0), 20000);
    EXPECT_TRUE(h.errors.reports.empty());

    // The next request carries the new date and search time.
    h.server.next(test::replyWith(plainCycle()));
    EXPECT_EQ(h.view->ReqCycle(), 0);
    // Four exchanges so far: login, first cycle, the configuration cycle and this cycle. Index 3
    // is therefore the request just sent.
    ASSERT_TRUE(h.server.waitFinished(4));
    EXPECT_NE(h.server.transcripts()[3].find("<ConfDate>20240601000000<LastSearchTime>20240601000001<ConcernTime>7"),
              std::string::npos);
}

TEST(Cycle, NegativeEvidenceFileSizeWritesNothing) {
    test::ViewHarness h;
    login(h);
    int updatedBefore = h.trade.updated;
    h.server.next(test::replyWith(wireFrame(0x24, newConf(h.server.port(), "-1")) + wireFrame(0x5F, "<EndOK>")));
    // A negative file size rejects the whole configuration. The cycle fails with 2181 after two
    // earlier reports, and no key is written.
    EXPECT_EQ(h.view->ReqCycle(), 2181);
    EXPECT_EQ(h.reportCodes(), (std::vector<int>{2076, 2198, 2181}));
    EXPECT_TRUE(h.backend.writeLog().empty());
    EXPECT_EQ(h.backend.readText("Config Date"), std::nullopt);
    // The stored date and the agent count keep their values from before the cycle, showing that
    // the configuration is not applied in part.
    EXPECT_EQ(h.view->config().configDate, "20000101010100");
    EXPECT_EQ(h.view->config().agent.count, 1);
    EXPECT_EQ(h.trade.updated, updatedBefore);
    EXPECT_EQ(h.soundCount("server_status_wrong.wav"), 1);
}

// Each case gives the reply bytes for one cycle and the expected result, whether the trees are
// updated, the report codes and the login state. Only a normal end updates the trees. An error
// reply ends the cycle with 0 and the member still logged in. Code 9001 logs the member out and
// returns 9001 without a report.
TEST(Cycle, ResultPaths) {
    struct Case {
        const char* what;
        std::string replies;
        int result;
        bool treesUpdated;
        std::vector<int> codes;
        bool loggedIn;
    } cases[] = {
        {"end of cycle", plainCycle(), 0, true, {}, true},
        {"error reply", wireFrame(0x23, "<LastSearchTime>1<ConfOK>1") + errorReply(5555, "점검"), 0, false, {}, true},
        {"one byte too many", wireFrame(0x5F, "<EndOK>X"), 2181, false, {2198, 2181}, true},
        {"unknown type", wireFrame(0x7E, "<X>1"), 2181, false, {2181}, true},
        {"server goes silent", wireFrame(0x23, "<LastSearchTime>1<ConfOK>1"), 2181, false, {1002, 2181}, true},
        {"login elsewhere", errorReply(9001, "dup"), 9001, false, {}, false},
    };
    for (const auto& c : cases) {
        test::ViewHarness h;
        login(h);
        int updatedBefore = h.trade.updated;
        h.server.next(test::replyWith(c.replies));
        EXPECT_EQ(h.view->ReqCycle(), c.result) << c.what;
        EXPECT_EQ(h.trade.updated - updatedBefore, c.treesUpdated ? 1 : 0) << c.what;
        EXPECT_EQ(h.reportCodes(), c.codes) << c.what;
        EXPECT_EQ(h.view->flags().loggedIn, c.loggedIn) << c.what;
        // The wrong-status sound plays once exactly when the cycle fails with 2181.
        EXPECT_EQ(h.soundCount("server_status_wrong.wav"), c.result == 2181 ? 1 : 0) << c.what;
        // Every case that fails with 2181 must still leave the cycle marked complete.
        EXPECT_TRUE(h.view->cycleComplete() || c.result != 2181) << c.what;
    }
}

TEST(Cycle, UnreachableServerSoundsAndShowsStatusWhenLoggedIn) {
    test::ViewHarness h;
    login(h);
    // Points the next cycle at a port with no listener, so connecting fails even though the member
    // is logged in.
    h.view->config().agentPort = test::unusedPort();
    EXPECT_EQ(h.view->ReqCycle(), 2181);
    EXPECT_EQ(h.statusLabel.text, "서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요");
    EXPECT_EQ(h.soundCount("server_status_wrong.wav"), 1);
}

TEST(Timers, CycleTickReportsFailuresButNotForcedLogout) {
    test::ViewHarness h;
    login(h);
    // The end frame's body is cut short. Timer 0 runs a cycle that fails, and the tick adds its
    // own report 2201 after the cycle's reports.
    h.server.next(test::replyWith(wireFrame(0x5F, "<EndO>")));
    EXPECT_TRUE(h.view->OnTimer(0));
    EXPECT_EQ(h.reportCodes(), (std::vector<int>{2198, 2181, 2201}));
    EXPECT_EQ(h.errors.reports.back().text, "OnTimer: failure in ReqCycle. ret=[2181]");

    h.errors.reports.clear();
    // A login elsewhere is not treated as a tick failure. Nothing is reported, and the member ends
    // up logged out.
    h.server.next(test::replyWith(errorReply(9001, "dup")));
    EXPECT_TRUE(h.view->OnTimer(0));
    EXPECT_TRUE(h.errors.reports.empty());
    EXPECT_FALSE(h.view->flags().loggedIn);
}

TEST(Timers, AutoRegistrationTickReportsFailures) {
    test::ViewHarness h;
    h.market.tickResult = 2212;
    // Timer 10 drives the auto-registration tick. It runs even without a login, and a non-zero
    // result is reported as 2201 with the code in the text.
    EXPECT_TRUE(h.view->OnTimer(10));
    EXPECT_EQ(h.market.ticks, 1);
    EXPECT_EQ(h.reportCodes(), std::vector<int>{2201});
    EXPECT_EQ(h.errors.reports[0].text, "OnTimer: failure in RunAutoRegTimer. ret=[2212]");
}

TEST(Timers, SplashRunsOnceThenTheLoginLayout) {
    test::ViewHarness h;
    h.view->flags().splashDone = false;
    // Calling LayoutView twice must start splash timer 1 only once. The log is counted for "set 1
    // 3000" to prove it.
    h.view->LayoutView();
    h.view->LayoutView();
    EXPECT_EQ(h.timers.running.at(1), 3000);
    int starts = 0;
    for (const auto& l : h.timers.log)
        starts += l == "set 1 3000";
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(h.pages.local.size(), 2u); // banner at start, then the wait page
    EXPECT_EQ(h.pages.local[0].second, h.dir.path().string() + "/HTML/banner.html");
    EXPECT_EQ(h.pages.local[1].second, h.dir.path().string() + "/HTML/Wait.html");
    EXPECT_EQ(h.layout.layouts.back(), agent::ViewLayout::Start);
    // The splash tick stops its timer, marks the splash as done and switches to the login layout.
    // Unknown timer IDs return false.
    EXPECT_TRUE(h.view->OnTimer(1));
    EXPECT_FALSE(h.timers.isRunning(1));
    EXPECT_TRUE(h.view->flags().splashDone);
    EXPECT_EQ(h.layout.layouts.back(), agent::ViewLayout::Login);
    EXPECT_FALSE(h.view->OnTimer(999)) << "a timer nobody set is not handled";
}

TEST(Logout, ClearsTheLoginAndReloadsSettings) {
    test::ViewHarness h;
    // With Save Id set, reloading the settings after logout puts "kim" back in the ID box, so
    // focus goes to the password box.
    h.backend.writeInt("Save Id", 1);
    login(h);
    h.settingsView.passwordCleared = 0;
    ASSERT_EQ(h.view->Logout(), 0);
    EXPECT_FALSE(h.view->flags().loggedIn);
    EXPECT_FALSE(h.timers.isRunning(0));
    EXPECT_FALSE(h.timers.isRunning(10));
    EXPECT_EQ(h.layout.layouts.back(), agent::ViewLayout::Login);
    EXPECT_EQ(h.hook.calls.back(), "uninstall");
    EXPECT_TRUE(h.view->member().UserID.empty());
    EXPECT_TRUE(h.view->member().OTP.empty());
    // Logout reloads the settings, so the cycle time is back to the stored 20000 rather than left
    // at zero.
    EXPECT_EQ(h.view->config().cycleTime, 20000); // reloaded, not left cleared
    EXPECT_EQ(h.settingsView.passwordCleared, 1);
    EXPECT_EQ(h.settingsView.idBox, "kim");
    EXPECT_EQ(h.trade.cleared, 1);
    EXPECT_EQ(h.market.cleared, 1);
    EXPECT_EQ(h.buttons.resets, 1);
    EXPECT_EQ(h.layout.closed, 1);
    EXPECT_EQ(h.panel.focus.back(), "password"); // the ID box still holds "kim"
}

TEST(Logout, RefusedWhileRecording) {
    test::ViewHarness h;
    login(h);
    h.recording.exists = true;
    // While a recording exists, Logout returns -1 and changes nothing. The member stays logged in
    // and timer 0 keeps running. Only the refusal sound, message box and status text are produced.
    EXPECT_EQ(h.view->Logout(), -1);
    EXPECT_TRUE(h.view->flags().loggedIn);
    EXPECT_TRUE(h.timers.isRunning(0));
    EXPECT_EQ(h.soundCount("login_not_logout.wav"), 1);
    EXPECT_EQ(h.panel.boxes, std::vector<std::string>{"녹화 중입니다. 먼저 녹화 작업을 마친 후 로그아웃 해주세요."});
    EXPECT_EQ(h.statusLabel.text, "녹화 중입니다. 먼저 녹화 작업을 마친 후 로그아웃해주세요.");
}

TEST(Logout, ForcedLogoutDuringACycleCancelsTheRecording) {
    test::ViewHarness h;
    login(h);
    h.recording.exists = true;
    // The description is sent in CP949. The dialog must show it decoded back to the original text.
    h.server.next(test::replyWith(errorReply(9001, text::toCp949("다른 PC"))));
    EXPECT_EQ(h.view->ReqCycle(), 9001);
    // A forced logout cancels the running recording instead of refusing. Both the duplication
    // sound and the stop-capture sound play.
    EXPECT_EQ(h.recording.cancelled, 1);
    EXPECT_EQ(h.soundCount("login_duplication.wav"), 1);
    EXPECT_EQ(h.soundCount("stop_capture_and_logout.wav"), 1);
    EXPECT_EQ(h.dialog.shown, (std::vector<std::pair<int, std::string>>{{9001, "다른 PC"}}));
    EXPECT_FALSE(h.view->flags().loggedIn);
    EXPECT_FALSE(h.timers.isRunning(0));
    EXPECT_FALSE(h.timers.isRunning(10));
    EXPECT_EQ(h.layout.layouts.back(), agent::ViewLayout::Login);
}

TEST(Exit, RefusedWhileRecording) {
    test::ViewHarness h;
    h.recording.exists = true;
    // ConfirmExit refuses while recording and leaves the key hook alone. Once the recording ends,
    // it returns 0 and uninstalls the hook.
    EXPECT_EQ(h.view->ConfirmExit(), -1);
    EXPECT_EQ(h.soundCount("login_not_exit.wav"), 1);
    EXPECT_EQ(h.panel.boxes, std::vector<std::string>{"녹화 중입니다. 먼저 녹화 작업을 마친 후 종료해주세요."});
    EXPECT_TRUE(h.hook.calls.empty());
    h.recording.exists = false;
    EXPECT_EQ(h.view->ConfirmExit(), 0);
    EXPECT_EQ(h.hook.calls, std::vector<std::string>{"uninstall"});
}

TEST(ErrorReply, CodesWithTheirOwnHandling) {
    struct Case {
        int code;
        int result;
        const char* sound;
        const char* status; // "" for sound only
    } cases[] = {{3001, 3001, "login_fail_id.wav", ""},
                 {3002, 3002, "login_fail_pwd.wav", ""},
                 {3004, 0, "business_lack_sol_money.wav", "rez가 부족합니다."},
                 {3005, 0, "business_auth_code_error.wav", "인증코드가 일치하지 않습니다."},
                 {4321, 0, nullptr, ""}};
    // Every code opens the dialog with the description. Codes 3001 and 3002 are returned as the
    // result, while 3004 and 3005 return 0 and set a status text. An unlisted code such as 4321
    // returns 0 with no sound. The description "a b" keeps its space, because it runs to the end
    // of the body.
    for (const auto& c : cases) {
        test::ViewHarness h;
        std::string body = "<UserID>kim<Code>" + std::to_string(c.code) + "<ErrorDate>20240501120000<Desc>a b";
        EXPECT_EQ(h.view->session().ResErrorProc(body), c.result);
        EXPECT_EQ(h.dialog.shown, (std::vector<std::pair<int, std::string>>{{c.code, "a b"}}));
        EXPECT_EQ(h.sound.played.size(), c.sound ? 1u : 0u) << c.code;
        if (c.sound) {
            EXPECT_EQ(h.soundCount(c.sound), 1);
        }
        EXPECT_EQ(h.statusLabel.text, c.status);
    }
}

TEST(ErrorReply, BusinessChannelReturns9999) {
    test::ViewHarness h;
    h.server.next(test::replyWith(errorReply(3004, "no money")));
    int socket = -1;
    // Connects, sends and receives on the business channel directly. An error reply there yields
    // 9999 instead of the code, and the socket is closed before the checks.
    ASSERT_EQ(h.view->connections().ConnectBusinessWithRetry(socket), 0);
    ASSERT_EQ(h.view->io().BusinessSendMsg(socket, 0x91, "<OTP>1"), 0);
    net::RecvBuffer buffer{};
    EXPECT_EQ(h.view->io().BusinessRecvMsg(socket, buffer), 9999);
    h.view->connections().CloseBusinessServer(socket);
    EXPECT_EQ(h.dialog.shown.size(), 1u);
    EXPECT_EQ(h.statusLabel.text, "rez가 부족합니다.");
}

// The whole road: login, first cycle, periodic cycles, an error reply, a
// login elsewhere, login again, logout, login again.
TEST(Session, WholePath) {
    test::ViewHarness h;
    h.server.next(test::replyWith(loginOk()));
    h.server.next(test::replyWith(
        wireFrame(0x24, newConf(h.server.port(), "30")) +
        wireFrame(0x2F, "<ServiceExpenseDate>20240601000000<M1>100<M2>200<S1>300<S2>400<Tab>500<Icon>600") +
        wireFrame(0x22, "<Confidence>3<Mileage>25000<AuthMethod>1<WebMsg>2<SPoint>10<Store#>ST1") +
        wireFrame(0x5F, "<EndOK>")));
    h.view->OnBtnlogin();
    ASSERT_TRUE(h.view->flags().loggedIn);
    // The first cycle also carries the expense and member frames. Mileage 25000 is shown with a
    // thousands separator as "25,000".
    EXPECT_EQ(h.labels.money, "25,000");
    EXPECT_EQ(h.backend.readInt("Icon"), 600);
    EXPECT_EQ(h.view->config().serviceExpenseDate, "20240601000000");

    h.server.next(test::replyWith(plainCycle()));
    EXPECT_TRUE(h.view->OnTimer(0));
    h.server.next(test::replyWith(errorReply(7777, text::toCp949("점검 예정"))));
    // Error 7777 shows its dialog but keeps the session. The next tick's 9001 ends it and stops
    // timer 0.
    EXPECT_TRUE(h.view->OnTimer(0));
    EXPECT_EQ(h.dialog.shown.back(), (std::pair<int, std::string>{7777, "점검 예정"}));
    EXPECT_TRUE(h.view->flags().loggedIn);

    h.server.next(test::replyWith(errorReply(9001, "dup")));
    EXPECT_TRUE(h.view->OnTimer(0));
    EXPECT_FALSE(h.view->flags().loggedIn);
    EXPECT_FALSE(h.timers.isRunning(0));

    // The reloaded settings keep the configuration the server sent.
    h.server.next(test::replyWith(loginOk()));
    h.server.next(test::replyWith(plainCycle()));
    h.view->OnBtnlogin();
    ASSERT_TRUE(h.view->flags().loggedIn);
    // The relogin starts timer 0 with the 15000 received earlier, because the reloaded settings
    // hold the server's configuration.
    EXPECT_EQ(h.timers.running.at(0), 15000); // the configured period applies from this start
    EXPECT_EQ(h.view->Logout(), 0);
    EXPECT_FALSE(h.view->flags().loggedIn);

    h.server.next(test::replyWith(loginOk()));
    h.server.next(test::replyWith(plainCycle()));
    h.view->OnBtnlogin();
    EXPECT_TRUE(h.view->flags().loggedIn);
    ASSERT_TRUE(h.server.waitFinished(9));
    auto t = h.server.transcripts();
    // Index 8 is the ninth exchange, the first cycle after the last login. Its request carries the
    // stored configuration date, the search time from the last plain cycle and the stored expense
    // date.
    EXPECT_NE(t[8].find("<ConfDate>20240601000000<LastSearchTime>20240501120000<ConcernTime>7"
                        "<ServiceExpenseDate>20240601000000"),
              std::string::npos);
    EXPECT_TRUE(h.errors.reports.empty());
}

TEST(Cycle, UnknownReplyFailsTheCycleWithTheBodyInTheReport) {
    test::ViewHarness h;
    login(h);
    h.server.next(test::replyWith(wireFrame(0x77, "<X>y")));
    // An unknown frame type fails the receive with 9. The cycle then fails with 2181 and a single
    // report that quotes the body.
    EXPECT_EQ(h.view->ReqCycle(), 2181);
    ASSERT_EQ(h.errors.reports.size(), 1u);
    EXPECT_EQ(h.errors.reports[0].code, 2181);
    // The end mark behind the body is not part of the text.
    EXPECT_EQ(h.errors.reports[0].text, "ReqCycle: failure in RecvAgentMsg. ret=[9], data=[<X>y]");
}

// A configuration arriving while the settings dialog is open: the interval
// the member has not touched follows the server and is not written back on
// OK; one the member picked survives the cycle.
TEST(Cycle, ConfigurationUnderTheOpenSettingsDialog) {
    const struct {
        const char* name;
        int picked; // entry of the minutes list, -1 untouched
        std::vector<std::string> writtenOnOk;
        int concernAfter;
    } cases[] = {{"untouched follows the server", -1, {"Sound"}, 7},
                 {"a picked interval survives", 2, {"Sound", "Concern Time"}, 15}};
    // The dialog model is opened on the view's settings before the configuration cycle. Toggling
    // Sound ensures OK always writes at least one key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ViewHarness h;
        login(h);
        ui::SettingsDialogModel dialog(h.view->settings());
        dialog.onCheckClicked(ui::SettingsCheck::Sound, false);
        if (c.picked >= 0)
            dialog.onConcernSelected(c.picked);
        h.server.next(test::replyWith(wireFrame(0x24, newConf(h.server.port(), "40")) + wireFrame(0x5F, "<EndOK>")));
        ASSERT_EQ(h.view->ReqCycle(), 0);
        h.backend.clearWriteLog();
        dialog.ok();
        // An untouched interval is not written on OK and stays at the server's 7. A picked one is
        // written after Sound and replaces the configured value.
        EXPECT_EQ(h.backend.writeLog(), c.writtenOnOk);
        EXPECT_EQ(h.view->config().concernTime, c.concernAfter);
        EXPECT_EQ(h.backend.readInt("Concern Time"), c.concernAfter);
    }
}
