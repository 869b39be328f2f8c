/*
 * Tests the member's login flow against the harness's fake server, plus the user-info handler and
 * the local log. queueLogin queues a login reply and a first cycle reply. OnBtnlogin then opens
 * one connection for the login frame and one for the cycle frame. The tests read the server's
 * transcripts and the fakes for timers, labels, sounds, dialogs, buttons, pages, hook calls and
 * reports. Failure cases check the order of report codes, the single box, dialog or sound shown,
 * and that loggedIn stays false.
 */
#include "agent_fakes.h"

#include "text/cp949.h"

#include <gtest/gtest.h>

using namespace brimlo;
using test::errorReply;
using test::loginOk;
using test::plainCycle;
using test::wireFrame;

namespace {

// Five 0xFF bytes close every frame seen in the transcripts below.
const std::string kEnd = std::string(5, '\xFF');

// Queues the two replies a successful login consumes, in this order: the login reply, then the
// first cycle reply. A caller can pass its own cycle reply to make the cycle fail.
void queueLogin(test::ViewHarness& h, std::string cycle = plainCycle()) {
    h.server.next(test::replyWith(loginOk()));
    h.server.next(test::replyWith(std::move(cycle)));
}

} // namespace

TEST(Login, SendsTheLoginFrameThenTheFirstCycleAndLogsIn) {
    test::ViewHarness h;
    queueLogin(h);
    h.view->OnBtnlogin();
    // waitFinished(2) waits until the server has finished two connections, so both transcripts are
    // complete before they are read.
    ASSERT_TRUE(h.server.waitFinished(2));
    auto t = h.server.transcripts();
    ASSERT_EQ(t.size(), 2u);
    // 31 body bytes: total length 41 = 0x29.
    EXPECT_EQ(t[0], std::string("\x11\x01\x00\x00\x29", 5) + "<UserID>kim<Pwd>pw<Version>0201" + kEnd);
    const std::string cycle = "<OTP>A1B2C3D4<UserID>kim<ConfDate>20000101010100<LastSearchTime>0<ConcernTime>10"
                              "<ServiceExpenseDate>20000101010100";
    ASSERT_EQ(cycle.size(), 114u); // total 124 = 0x7C
    // The cycle body carries the one-time value and the user name from the login reply; 5 + 114 +
    // 5 gives the length 124.
    EXPECT_EQ(t[1], std::string("\x21\x01\x00\x00\x7C", 5) + cycle + kEnd);

    EXPECT_TRUE(h.view->flags().loggedIn);
    // After login, timer 0 runs at 20000 ms and timer 10 at 60000 ms.
    EXPECT_EQ(h.timers.running.at(0), 20000);
    EXPECT_EQ(h.timers.running.at(10), 60000);
    EXPECT_EQ(h.labels.name, "kim (Kim)");
    EXPECT_EQ(h.trade.built, 1);
    EXPECT_EQ(h.trade.updated, 1);
    EXPECT_EQ(h.market.loaded, 1);
    EXPECT_EQ(h.layout.layouts.back(), agent::ViewLayout::LoggedIn);
    EXPECT_EQ(h.soundCount("login_ok.wav"), 1);
    EXPECT_EQ(h.statusLabel.text, "로그인에 성공했습니다.");
    // The hook is uninstalled before it is started.
    EXPECT_EQ(h.hook.calls, (std::vector<std::string>{"uninstall", "start"}));
    ASSERT_EQ(h.buttons.captions.size(), 10u);
    EXPECT_EQ(h.buttons.captions[4], "물품등록/검색");
    ASSERT_FALSE(h.pages.site.empty());
    EXPECT_EQ(h.pages.site.back().first, ui::PageArea::Banner);
    EXPECT_EQ(h.pages.site.back().second, (ui::PageRequest{"http://site.test/sol_messenger/banner.html", {}, {}}));
    EXPECT_EQ(h.view->session().lastSearchTime(), "20240501120000");
    EXPECT_EQ(h.backend.readText("User ID"), "kim");
    EXPECT_EQ(h.recording.afterLogins, 1);
    EXPECT_TRUE(h.errors.reports.empty());
    EXPECT_TRUE(h.panel.boxes.empty());
}

// Only an empty ID is refused, so three blanks are sent unchanged. substr(5, 31) skips the five
// header bytes.
TEST(Login, AnIdOfBlanksIsSent) {
    test::ViewHarness h;
    h.panel.id = "   ";
    queueLogin(h);
    h.view->OnBtnlogin();
    ASSERT_TRUE(h.server.waitFinished(2));
    EXPECT_EQ(h.server.transcripts()[0].substr(5, 31), "<UserID>   <Pwd>pw<Version>0201");
    EXPECT_TRUE(h.view->flags().loggedIn);
}

// Each empty field is refused with a box, and focus moves to that field before any connection
// opens. When both fields are empty, only the ID is named.
TEST(Login, EmptyBoxesAreRefusedBeforeAnyConnection) {
    struct Case {
        const char* id;
        const char* pwd;
        const char* box;
        const char* focus;
    } cases[] = {{"", "pw", "ID를 입력해주세요", "id"},
                 {"", "", "ID를 입력해주세요", "id"},
                 {"kim", "", "패스워드를 입력해주세요", "password"}};
    for (const auto& c : cases) {
        test::ViewHarness h;
        h.panel.id = c.id;
        h.panel.password = c.pwd;
        h.view->OnBtnlogin();
        EXPECT_EQ(h.panel.boxes, std::vector<std::string>{c.box}) << c.id << "/" << c.pwd;
        EXPECT_EQ(h.panel.focus, std::vector<std::string>{c.focus});
        EXPECT_EQ(h.server.accepted(), 0);
        EXPECT_FALSE(h.view->flags().loggedIn);
    }
}

// A presence string with no '1' opens the site login page in the panel and selects no tab.
// Otherwise exactly one tab is selected, as the table gives: "110000" and "100" select 1, while
// "000100" and "001001" select 2.
TEST(Login, PresenceStringChoosesTheFirstPanel) {
    struct Case {
        const char* presence;
        int tab; // 0: site login page
    } cases[] = {{"000100", 2}, {"110000", 1}, {"000000", 0}, {"001001", 2}, {"100", 1}};
    for (const auto& c : cases) {
        test::ViewHarness h;
        h.trade.presence = c.presence;
        queueLogin(h);
        h.view->OnBtnlogin();
        ASSERT_TRUE(h.view->flags().loggedIn) << c.presence;
        if (c.tab == 0) {
            EXPECT_TRUE(h.buttons.tabs.empty());
            ASSERT_EQ(h.pages.site.size(), 2u); // the panel page, then the banner
            EXPECT_EQ(h.pages.site[0].first, ui::PageArea::Panel);
            // The panel page request is posted with the user ID, the one-time value from the login
            // reply and the page name.
            EXPECT_EQ(h.pages.site[0].second.body, "sUserID=kim&sOTP=A1B2C3D4&sPageName=sol_login.jsp");
            EXPECT_FALSE(h.view->flags().openTabAfterLogin);
        } else {
            ASSERT_EQ(h.buttons.tabs.size(), 1u) << c.presence;
            EXPECT_EQ(static_cast<int>(h.buttons.tabs[0]), c.tab) << c.presence;
            EXPECT_EQ(h.view->flags().currentPanel, c.tab);
            ASSERT_EQ(h.pages.site.size(), 1u) << c.presence;
            EXPECT_EQ(h.pages.site[0].first, ui::PageArea::Banner);
            EXPECT_TRUE(h.view->flags().openTabAfterLogin);
        }
    }
}

TEST(Login, WrongPasswordShowsTheDialogAndEndsQuietly) {
    test::ViewHarness h;
    // The description is encoded to CP949 before it is sent, and the dialog shows it decoded
    // again.
    h.server.next(test::replyWith(errorReply(3002, text::toCp949("비밀번호 오류 입니다"))));
    h.view->OnBtnlogin();
    EXPECT_EQ(h.soundCount("login_fail_pwd.wav"), 1);
    ASSERT_EQ(h.dialog.shown.size(), 1u);
    EXPECT_EQ(h.dialog.shown[0].first, 3002);
    EXPECT_EQ(h.dialog.shown[0].second, "비밀번호 오류 입니다");
    EXPECT_TRUE(h.panel.boxes.empty());
    EXPECT_TRUE(h.errors.reports.empty());
    EXPECT_FALSE(h.view->flags().loggedIn);
    // The refused login ends after its own connection, with no box, no report and no cycle.
    EXPECT_EQ(h.server.accepted(), 1); // no cycle
}

TEST(Login, ErrorReplyDescriptionArrivesInCp949) {
    test::ViewHarness h;
    h.server.next(test::replyWith(errorReply(3001, text::toCp949("없는 아이디"))));
    h.view->OnBtnlogin();
    EXPECT_EQ(h.soundCount("login_fail_id.wav"), 1);
    ASSERT_EQ(h.dialog.shown.size(), 1u);
    EXPECT_EQ(h.dialog.shown[0], (std::pair<int, std::string>{3001, "없는 아이디"}));
}

TEST(Login, FailuresTellTheMemberAndReport) {
    struct Case {
        const char* what;
        std::string loginReply;
        std::vector<int> codes;
    } cases[] = {
        // Malformed login reply: the reader's code, the receive's 2198, then 2180 and 2200.
        {"first tag", wireFrame(0x12, "<UserNam>Kim<VersionOK>0<OTP>1"), {2031, 2198, 2180, 2200}},
        {"short", wireFrame(0x12, "<UserName>Kim<VersionOK>0"), {2077, 2198, 2180, 2200}},
        // A reply that is no login reply leaves no one-time value.
        {"no login reply", wireFrame(0x23, "<LastSearchTime>1<ConfOK>1"), {2180, 2200}},
        // Other error replies end in 9999 for the login.
        {"other error", errorReply(5000, "x"), {2200}},
    };
    // Every failure shows the same communication box once, plays server_status_wrong.wav once and
    // leaves timer 0 stopped.
    for (const auto& c : cases) {
        test::ViewHarness h;
        h.server.next(test::replyWith(c.loginReply));
        h.view->OnBtnlogin();
        EXPECT_EQ(h.reportCodes(), c.codes) << c.what;
        EXPECT_EQ(h.panel.boxes, std::vector<std::string>{"서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요"});
        EXPECT_EQ(h.soundCount("server_status_wrong.wav"), 1) << c.what;
        EXPECT_FALSE(h.view->flags().loggedIn);
        EXPECT_FALSE(h.timers.isRunning(0));
    }
}

TEST(Login, FirstCycleFailureKeepsTheWindowLoggedOut) {
    test::ViewHarness h;
    // The cycle reply is two frames. The second, "<EndOK>X", is one the end-cycle handler refuses
    // with 2300 (see ExactBodies), so the cycle fails and OnBtnlogin reports 2181.
    queueLogin(h, wireFrame(0x23, "<LastSearchTime>1<ConfOK>1") + wireFrame(0x5F, "<EndOK>X"));
    h.view->OnBtnlogin();
    EXPECT_FALSE(h.view->flags().loggedIn);
    EXPECT_EQ(h.reportCodes(), (std::vector<int>{2198, 2181, 2200}));
    EXPECT_EQ(h.errors.reports.back().text, "OnBtnlogin: failure in ReqCycle. ret=[2181]");
    EXPECT_EQ(h.trade.updated, 0);
    EXPECT_EQ(h.recording.afterLogins, 0);
    EXPECT_FALSE(h.timers.isRunning(0));
    EXPECT_EQ(h.panel.boxes.size(), 1u);
    // The failed cycle has sounded; the login adds its box, not a second sound.
    EXPECT_EQ(h.soundCount("server_status_wrong.wav"), 1);
}

// A hook start result of 2182 is reported only as 2200 and plays hook_error.wav. The login still
// completes and timer 0 runs.
TEST(Login, HookFailureStillLogsIn) {
    test::ViewHarness h;
    h.hook.startResult = 2182;
    queueLogin(h);
    h.view->OnBtnlogin();
    EXPECT_TRUE(h.view->flags().loggedIn);
    EXPECT_EQ(h.reportCodes(), std::vector<int>{2200});
    EXPECT_EQ(h.soundCount("hook_error.wav"), 1);
    EXPECT_TRUE(h.timers.isRunning(0));
}

// VersionOK 1 means the version is refused. The updater is started, the pending mark 1 is stored,
// and the program exits with 0 without a box or report.
TEST(Login, RefusedVersionStartsTheUpdaterAndEnds) {
    test::ViewHarness h;
    h.server.next(test::replyWith(wireFrame(0x12, "<UserName>Kim<VersionOK>1<OTP>A1B2C3D4")));
    h.view->OnBtnlogin();
    std::string dir = h.dir.path().string() + "/";
    EXPECT_EQ(h.program.started, std::vector<std::string>{dir + "AutoUpdate|" + dir});
    EXPECT_EQ(h.backend.readInt("New App Download"), 1);
    EXPECT_EQ(h.program.exits, std::vector<int>{0});
    EXPECT_EQ(h.hook.calls, std::vector<std::string>{"uninstall"}); // the exit check ran
    EXPECT_TRUE(h.panel.boxes.empty());
    EXPECT_TRUE(h.errors.reports.empty());
    EXPECT_EQ(h.server.accepted(), 1);
    EXPECT_FALSE(h.view->flags().loggedIn);
}

// With every start failing, the updater is tried three times. Then a box is shown, 2079 is
// reported and the program exits with 0.
TEST(Login, UpdaterThatCannotStartIsTriedThreeTimes) {
    test::ViewHarness h;
    h.program.startSucceeds = false;
    h.server.next(test::replyWith(wireFrame(0x12, "<UserName>Kim<VersionOK>9<OTP>A1B2C3D4")));
    h.view->OnBtnlogin();
    EXPECT_EQ(h.program.started.size(), 3u);
    EXPECT_EQ(h.panel.boxes, std::vector<std::string>{"잠시 후에 다시 접속해 주세요"});
    EXPECT_EQ(h.program.exits, std::vector<int>{0});
    EXPECT_EQ(h.reportCodes(), std::vector<int>{2079});
    EXPECT_TRUE(h.hook.calls.empty());
    // Nothing was handed over, so the next start must not finish an update.
    EXPECT_EQ(h.backend.readInt("New App Download"), 9);
}

// The harness points at an unused port, so the login cannot connect and timer 2 is started at
// 60000 ms for automatic retries. A second press and a tick while still unreachable add no sound
// and no report.
TEST(Login, AutomaticRetrySoundsOnceAndStopsOnTheFirstConnection) {
    test::ViewHarness h(test::unusedPort());
    h.view->OnBtnlogin();
    EXPECT_EQ(h.soundCount("server_status_wrong.wav"), 1);
    EXPECT_EQ(h.timers.running.at(2), 60000);
    EXPECT_TRUE(h.view->flags().autoLoginRetry);
    EXPECT_TRUE(h.statusLabel.text.empty()); // sound only

    h.view->OnBtnlogin(); // the member presses again
    EXPECT_TRUE(h.view->OnTimer(2));
    EXPECT_EQ(h.soundCount("server_status_wrong.wav"), 1);
    EXPECT_TRUE(h.timers.isRunning(2));
    EXPECT_TRUE(h.errors.reports.empty());

    // The agent port now points at the fake server, so the next tick reaches it and logs in.
    h.view->config().agentPort = h.server.port();
    queueLogin(h);
    EXPECT_TRUE(h.view->OnTimer(2));
    EXPECT_FALSE(h.timers.isRunning(2));
    EXPECT_FALSE(h.view->flags().autoLoginRetry);
    EXPECT_TRUE(h.view->flags().loggedIn);
}

// Confidence 1 to 6 each picks a picture number, while 7 and 0 leave the picture untouched. The
// mileage is shown with commas, including the minus case, and the label geometry is the same in
// every case.
TEST(UserInfo, MileageAndGrade) {
    struct Case {
        const char* confidence;
        const char* mileage;
        int picture; // 0: left as it was
        const char* money;
    } cases[] = {{"1", "999", 237, "999"}, {"2", "1000", 240, "1,000"},     {"3", "1234567", 238, "1,234,567"},
                 {"4", "0", 241, "0"},     {"5", "-1500", 242, "-1,500"},   {"6", "100000", 239, "100,000"},
                 {"7", "12", 0, "12"},     {"0", "1000000", 0, "1,000,000"}};
    for (const auto& c : cases) {
        test::ViewHarness h;
        // The preset 1 lets a picture that was left alone be told apart from one that was set.
        h.labels.picture = 1;
        std::string body = std::string("<Confidence>") + c.confidence + "<Mileage>" + c.mileage +
                           "<AuthMethod>2<WebMsg>12<SPoint>300<Store#>S-0001";
        ASSERT_EQ(h.view->session().ResUserInfoProc(body), 0);
        EXPECT_EQ(h.labels.picture, c.picture == 0 ? 1 : c.picture) << c.confidence;
        EXPECT_EQ(h.labels.money, c.money);
        EXPECT_EQ(h.labels.messages, "12");
        EXPECT_EQ(h.labels.moneyGeometry, (std::vector<int>{175, 47, 64, 13}));
        EXPECT_EQ(h.labels.messageGeometry, (std::vector<int>{299, 47, 47, 13}));
        const auto& m = h.view->member();
        EXPECT_EQ(m.AuthMethod, 2);
        EXPECT_EQ(m.SPoint, 300);
        EXPECT_EQ(m.Store, "S-0001");
    }
}

TEST(Login, TheLocalLogKeepsFailuresLoginsAndLogoutsWithoutSecrets) {
    test::TempDir logDir;
    // The clock always returns "T", so each log line can be matched as "T report <code>: " or "T
    // login ID=kim".
    local_log::LocalLog log(logDir / "brimlo.log");
    log.setClock([] { return std::string("T"); });
    test::ViewHarness h(-1, &log);
    h.panel.password = "secretpw";

    // A login reply the handler refuses is quoted whole into the report.
    h.server.next(test::replyWith(wireFrame(0x12, "<UserNam>Kim<VersionOK>0<OTP>Q9W8E7R6")));
    h.view->OnBtnlogin();
    // waitFinished counts connections over the whole harness: 1 for the refused login, then 3 once
    // the next login and its cycle are done.
    ASSERT_TRUE(h.server.waitFinished(1));
    ASSERT_FALSE(h.errors.reports.empty());
    EXPECT_FALSE(h.view->flags().loggedIn);

    queueLogin(h);
    h.view->OnBtnlogin();
    ASSERT_TRUE(h.server.waitFinished(3));
    ASSERT_TRUE(h.view->flags().loggedIn);
    ASSERT_EQ(h.view->Logout(), 0);

    const std::string written = logDir.read("brimlo.log");
    // The reports reach the server unchanged; the log has them redacted.
    int quoting = 0;
    // The reports kept by the fake sink still hold the OTP value, while the file holds *** in its
    // place.
    for (const auto& r : h.errors.reports)
        quoting += r.text.find("<OTP>Q9W8E7R6]") != std::string::npos;
    EXPECT_GE(quoting, 1);
    EXPECT_NE(written.find("msg=[<UserNam>Kim<VersionOK>0<OTP>***]"), std::string::npos) << written;
    EXPECT_EQ(written.find("Q9W8E7R6"), std::string::npos) << written;
    EXPECT_EQ(written.find("A1B2C3D4"), std::string::npos) << written;
    EXPECT_EQ(written.find("secretpw"), std::string::npos) << written;
    for (const auto& r : h.errors.reports)
        EXPECT_NE(written.find("T report " + std::to_string(r.code) + ": "), std::string::npos) << r.code;
    EXPECT_NE(written.find("T login ID=kim\nT logout ID=kim\n"), std::string::npos) << written;
}
