/*
 * Tests the agent session's reply handlers, the comma price formatter and the auto-update
 * hand-over against the fakes from agent_fakes.h. Each test builds a fresh test::ViewHarness and
 * calls a handler through the view's session, often through a member-function pointer so that one
 * table covers several handlers. It then checks the returned code, the error reports, the
 * backend's write log and the view's config. The auto-update tests lay out files in the harness's
 * temporary folder, run StartUpdater, FinishUpdate or OnInitialUpdate, and read the folders and
 * stored settings back.
 */
#include "agent_fakes.h"

#include "text/price.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace brimlo;

namespace {

using Handler = int (agent::AgentSession::*)(std::string_view);

// Builds a complete, well-formed new-configuration reply body, so that a case can vary only the
// AgentIP tags spliced after ConfDate or the TSA address. The rest of the body stays valid.
std::string newConfWith(const std::string& agentIps, const std::string& tsa = "10.0.0.5") {
    return "<ConfDate>20240601000000" + agentIps + "<EvidenceIP>10.0.0.3<UpdateIP>10.0.0.4<TSAIP>" + tsa +
           "<AgentPort>9290<EvidencePort>9391<UpdatePort>9392<TSAPort>8330<IdleTime>30000<CycleTime>15000"
           "<LastSearchTime>1<ConcernTime>7<EvidenceFileSize>30";
}

std::string agentIps(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "<AgentIP>10.0.0." + std::to_string(i + 1);
    return s;
}

} // namespace

// Every malformed reply gives its code, a report (except where the rules
// say none), and leaves the settings and the member untouched.
TEST(Handlers, BadInputIsRefusedCleanly) {
    // what labels a failing case, handler is the session method under test, code is both the
    // expected return value and the expected report code, and reported says whether any report
    // must exist.
    struct Case {
        const char* what;
        Handler handler;
        std::string body;
        int code;
        bool reported;
    } cases[] = {
        {"login blank start", &agent::AgentSession::ResLoginProc, " <UserName>a<VersionOK>0<OTP>1", 2075, true},
        {"login first tag", &agent::AgentSession::ResLoginProc, "<UserNam>a<VersionOK>0<OTP>1", 2031, true},
        {"login empty", &agent::AgentSession::ResLoginProc, "", 2077, true},
        {"login too long", &agent::AgentSession::ResLoginProc, "<UserName>" + std::string(1014, 'a'), 2300, true},
        {"user info first tag", &agent::AgentSession::ResUserInfoProc, "<Mileage>1", 2033, true},
        {"user info short", &agent::AgentSession::ResUserInfoProc, "<Confidence>1<Mileage>5", 2077, true},
        {"old conf first tag", &agent::AgentSession::ResOldConfProc, "<ConfOK>1", 2035, true},
        {"old conf 1024 bytes", &agent::AgentSession::ResOldConfProc,
         "<LastSearchTime>" + std::string(1000, '1') + "<ConfOK>", 2300, true},
        {"new conf first tag", &agent::AgentSession::ResNewConfProc, "<AgentIP>1", 2039, true},
        {"new conf eleven agents", &agent::AgentSession::ResNewConfProc, newConfWith(agentIps(11)), 2077, true},
        {"new conf long address", &agent::AgentSession::ResNewConfProc,
         newConfWith("<AgentIP>10.0.0.1<AgentIP>1234567890.123456"), 2077, true},
        {"new conf long tsa", &agent::AgentSession::ResNewConfProc, newConfWith(agentIps(1), "10.100.100.10000"), 2077,
         true},
        {"new conf unterminated", &agent::AgentSession::ResNewConfProc, "<ConfDate>2024<AgentIP", 2077, true},
        {"new expense first tag", &agent::AgentSession::ResNewServiceExpenseProc, "<M1>1", 2081, true},
        {"new expense short", &agent::AgentSession::ResNewServiceExpenseProc,
         "<ServiceExpenseDate>20240601000000<M1>1<M2>2<S1>3<S2>4<Tab>5", 2077, true},
        {"error first tag", &agent::AgentSession::ResErrorProc, "<Code>1<UserID>a<ErrorDate>1<Desc>x", 2071, true},
        {"error short", &agent::AgentSession::ResErrorProc, "<UserID>a<Code>9001<ErrorDate>1", 2077, true},
    };
    // Each case gets its own harness so that reports, the write log and the config all start
    // empty. loggedIn is set first so the checks can show that a refusal does not log the member
    // out.
    for (const auto& c : cases) {
        test::ViewHarness h;
        h.view->flags().loggedIn = true;
        // A copy taken before the call lets the checks below compare the config date and agent
        // count afterwards.
        base::Config before = h.view->config();
        // The .* operator calls the stored member pointer on the harness's session object.
        EXPECT_EQ((h.view->session().*c.handler)(c.body), c.code) << c.what;
        EXPECT_EQ(!h.errors.reports.empty(), c.reported) << c.what;
        if (!h.errors.reports.empty()) {
            // Only the first report is compared, and it must carry the same code the handler
            // returned.
            EXPECT_EQ(h.errors.reports[0].code, c.code) << c.what;
        }
        // An empty write log shows that a refused reply wrote nothing to the settings backend.
        EXPECT_TRUE(h.backend.writeLog().empty()) << c.what;
        EXPECT_EQ(h.view->config().configDate, before.configDate) << c.what;
        EXPECT_EQ(h.view->config().agent.count, before.agent.count) << c.what;
        EXPECT_TRUE(h.dialog.shown.empty()) << c.what;
        EXPECT_TRUE(h.program.exits.empty()) << c.what;
        EXPECT_TRUE(h.view->flags().loggedIn) << c.what;
    }
}

// Ten AgentIP tags are accepted, while eleven are refused in the table above. The tenth address
// lands in entries[9] and under the backend key "Agent9 IP", so both are numbered from zero.
TEST(Handlers, TenAddressesAreTheMaximum) {
    test::ViewHarness h;
    ASSERT_EQ(h.view->session().ResNewConfProc(newConfWith(agentIps(10))), 0);
    EXPECT_EQ(h.view->config().agent.count, 10);
    EXPECT_EQ(h.view->config().agent.entries[9], "10.0.0.10");
    EXPECT_EQ(h.backend.readText("Agent9 IP"), "10.0.0.10");
    EXPECT_EQ(h.backend.readInt("Agent Count"), 10);
}

// The EndOK and ExpenseOK replies are matched byte for byte. In the table, a trailing byte or an
// unclosed tag gives 2300 with no report, and a wrong first byte gives 2075 with a report. A wrong
// tag name gives the handler's own code with no report, and "<EndOKX" gives 2077 with a report.
TEST(Handlers, ExactBodies) {
    // Here reported holds the expected report code rather than a flag.
    struct Case {
        Handler handler;
        const char* body;
        int code;
        int reported; // 0: no report
    } cases[] = {
        {&agent::AgentSession::ResEndCycleProc, "<EndOK>", 0, 0},
        {&agent::AgentSession::ResEndCycleProc, "<EndOK>X", 2300, 0},
        {&agent::AgentSession::ResEndCycleProc, "<EndOK", 2300, 0},
        {&agent::AgentSession::ResEndCycleProc, "X<EndOK", 2075, 2075},
        {&agent::AgentSession::ResEndCycleProc, "<EndOX>", 2072, 0},
        {&agent::AgentSession::ResEndCycleProc, "<End>OK", 2072, 0},
        {&agent::AgentSession::ResEndCycleProc, "<EndOKX", 2077, 2077},
        {&agent::AgentSession::ResOldServiceExpenseProc, "<ExpenseOK>", 0, 0},
        {&agent::AgentSession::ResOldServiceExpenseProc, "<ExpenseOK> ", 2300, 0},
        {&agent::AgentSession::ResOldServiceExpenseProc, " ExpenseOK>", 2075, 2075},
        {&agent::AgentSession::ResOldServiceExpenseProc, "<ExpenseNO>", 2082, 0},
        {&agent::AgentSession::ResOldServiceExpenseProc, "<ExpenseOKK", 2077, 2077},
    };
    for (const auto& c : cases) {
        test::ViewHarness h;
        EXPECT_EQ((h.view->session().*c.handler)(c.body), c.code) << c.body;
        if (c.reported == 0) {
            EXPECT_TRUE(h.errors.reports.empty()) << c.body;
        } else {
            // When a report is expected, exactly one must exist.
            ASSERT_EQ(h.errors.reports.size(), 1u) << c.body;
            EXPECT_EQ(h.errors.reports[0].code, c.reported);
        }
    }
}

// Whatever follows ConfOK is ignored: the handler keeps only the LastSearchTime value in the
// session and writes nothing to the backend.
TEST(Handlers, OldConfigurationKeepsTheSearchTimeOnly) {
    test::ViewHarness h;
    EXPECT_EQ(h.view->session().ResOldConfProc("<LastSearchTime>20240501120000<ConfOK>anything"), 0);
    EXPECT_EQ(h.view->session().lastSearchTime(), "20240501120000");
    // At most 19 characters are kept.
    EXPECT_EQ(h.view->session().ResOldConfProc("<LastSearchTime>123456789012345678901234<ConfOK>1"), 0);
    // The 24-digit value is cut to "1234567890123456789" and the call still returns 0 instead of
    // refusing the reply.
    EXPECT_EQ(h.view->session().lastSearchTime(), "1234567890123456789");
    EXPECT_TRUE(h.backend.writeLog().empty());
}

TEST(Handlers, NewServiceExpenseIsStoredInOrder) {
    test::ViewHarness h;
    ASSERT_EQ(h.view->session().ResNewServiceExpenseProc(
                  "<ServiceExpenseDate>20240601000000<M1>100<M2>200<S1>300<S2>400<Tab>500<Icon>600"),
              0);
    // The write log records backend keys in the order they were written, so this checks both the
    // key names and that the seven values are stored in tag order.
    EXPECT_EQ(h.backend.writeLog(),
              (std::vector<std::string>{"Service Expense Date", "M1", "M2", "S1", "S2", "Tab", "Icon"}));
    const base::Config& c = h.view->config();
    EXPECT_EQ(c.serviceExpenseDate, "20240601000000");
    EXPECT_EQ((std::vector<int>{c.m1, c.m2, c.s1, c.s2, c.tab, c.icon}),
              (std::vector<int>{100, 200, 300, 400, 500, 600}));
}

// FormatPriceWithCommas edits the string in place and returns 0. It returns 2030 for the empty
// string, a lone minus, a letter, or a string that already has a comma. For example, "-1000"
// becomes "-1,000": the sign is kept apart and a comma goes before every third digit from the
// right.
TEST(Price, FormatPriceWithCommas) {
    struct Case {
        const char* in;
        const char* out;
        int rc;
    } cases[] = {{"0", "0", 0},           {"999", "999", 0},        {"1000", "1,000", 0},
                 {"12345", "12,345", 0},  {"123456", "123,456", 0}, {"1234567", "1,234,567", 0},
                 {"-999", "-999", 0},     {"-1000", "-1,000", 0},   {"2147483647", "2,147,483,647", 0},
                 {"", "", 2030},          {"-", "-", 2030},         {"12a4", "12a4", 2030},
                 {"1,000", "1,000", 2030}};
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(text::FormatPriceWithCommas(s), c.rc) << c.in;
        // Checking s after the call shows that refused input comes back unchanged.
        EXPECT_EQ(s, c.out);
    }
}

// FinishUpdate sorts the downloaded files by extension. A .wav goes into Sound and replaces the
// older copy there. A .htm or .html goes into HTML. A .JPG, .gif, .bmp or .swf goes into Images,
// and upper-case JPG matches too. keep.txt stays where it was, and the file "Auto" replaces
// "AutoUpdate".
TEST(AutoUpdate, FinishUpdateMovesResourcesAndSwapsTheUpdater) {
    test::ViewHarness h;
    h.dir.write("a.wav", "new sound");
    h.dir.write("Sound/a.wav", "old sound");
    h.dir.write("b.htm", "b");
    h.dir.write("c.html", "c");
    h.dir.write("d.JPG", "d");
    h.dir.write("e.gif", "e");
    h.dir.write("f.bmp", "f");
    h.dir.write("g.swf", "g");
    h.dir.write("keep.txt", "k");
    h.dir.write("AutoUpdate", "old updater");
    h.dir.write("Auto", "new updater");
    h.view->config().agent.entries[0] = "10.1.1.1";
    h.view->config().agentPort = 7000;
    // A value of 1 marks an update as pending. After finishing, 9 is stored in the backend, as
    // checked below.
    h.view->config().newAppDownload = 1;

    h.view->autoUpdate().FinishUpdate();
    EXPECT_EQ(h.dir.read("Sound/a.wav"), "new sound");
    EXPECT_EQ(h.dir.read("HTML/b.htm"), "b");
    EXPECT_EQ(h.dir.read("HTML/c.html"), "c");
    for (const char* f : {"d.JPG", "e.gif", "f.bmp", "g.swf"}) {
        EXPECT_TRUE(std::filesystem::exists(h.dir / (std::string("Images/") + f))) << f;
        EXPECT_FALSE(std::filesystem::exists(h.dir / f)) << f;
    }
    EXPECT_TRUE(std::filesystem::exists(h.dir / "keep.txt"));
    EXPECT_EQ(h.dir.read("AutoUpdate"), "new updater");
    EXPECT_FALSE(std::filesystem::exists(h.dir / "Auto"));
    // Two waits of 1000 ms go through the harness's wait callback.
    EXPECT_EQ(h.waits, (std::vector<int>{1000, 1000}));
    // The first agent address and the agent port are reset to the built-in address and 9290, both
    // in the config and in the backend.
    EXPECT_EQ(h.view->config().agent.entries[0], base::builtinServerAddress());
    EXPECT_EQ(h.view->config().agentPort, 9290);
    EXPECT_EQ(h.backend.readText("Agent0 IP"), base::builtinServerAddress());
    EXPECT_EQ(h.backend.readInt("Agent Port"), 9290);
    EXPECT_EQ(h.backend.readInt("New App Download"), 9);

    // A second start finds 9 and repeats nothing.
    h.dir.write("z.wav", "z");
    // With 9 stored, a second FinishUpdate moves nothing, so z.wav stays in the program folder.
    h.view->autoUpdate().FinishUpdate();
    EXPECT_TRUE(std::filesystem::exists(h.dir / "z.wav"));
}

// OnInitialUpdate reads "New App Download" from the backend and finishes the update only when the
// value is 1. For 9, 0 and 2, both a.wav and port 7000 are left as they were.
TEST(AutoUpdate, OnlyAPendingUpdateIsFinished) {
    for (int pending : {9, 0, 2, 1}) {
        test::ViewHarness h;
        h.dir.write("a.wav", "s");
        h.dir.write("AutoUpdate", "old updater");
        h.backend.writeInt("New App Download", pending);
        h.backend.writeInt("Agent Port", 7000);
        h.view->OnInitialUpdate();
        bool moved = !std::filesystem::exists(h.dir / "a.wav");
        EXPECT_EQ(moved, pending == 1) << pending;
        EXPECT_EQ(h.view->config().agentPort, pending == 1 ? 9290 : 7000) << pending;
        // Without a new updater the old one stays.
        EXPECT_EQ(h.dir.read("AutoUpdate"), "old updater");
        // With no "Auto" file present, no wait is recorded, not even in the pending case.
        EXPECT_TRUE(h.waits.empty());
    }
}

// StartUpdater stores 1 in the backend and returns 0. The fake records each start as the program
// path, "|", then the argument, so here both are the harness folder.
TEST(AutoUpdate, StartUpdaterMarksThePendingUpdate) {
    test::ViewHarness h;
    EXPECT_EQ(h.view->autoUpdate().StartUpdater(), 0);
    EXPECT_EQ(h.backend.readInt("New App Download"), 1);
    std::string dir = h.dir.path().string() + "/";
    EXPECT_EQ(h.program.started, std::vector<std::string>{dir + "AutoUpdate|" + dir});
}

TEST(AutoUpdate, AnInstalledProgramUpdatesInTheMembersFolder) {
    // The shipped updater sits in the program's (read-only) folder; the
    // download and everything the next start moves stays in the member's.
    test::ViewHarness h;
    test::TempDir member;
    h.dir.write("AutoUpdate", "shipped updater");
    h.dir.write("old.wav", "left alone");
    const std::string program = h.dir.path().string() + "/";
    const std::string update = member.path().string() + "/Brimlo/";
    std::vector<int> waits;
    // The arguments are the config, the settings, the program starter, the program folder with a
    // trailing slash, a wait callback that collects into the local vector, and the update folder.
    ui::AutoUpdate updater(
        h.view->config(), h.view->settings(), h.program, program, [&waits](int ms) { waits.push_back(ms); }, update);

    EXPECT_EQ(updater.StartUpdater(), 0);
    EXPECT_EQ(h.program.started, std::vector<std::string>{program + "AutoUpdate|" + update});
    // StartUpdater creates the update folder when it does not exist yet.
    EXPECT_TRUE(std::filesystem::is_directory(update));

    member.write("Brimlo/a.wav", "new sound");
    member.write("Brimlo/Auto", "new updater");
    updater.FinishUpdate();
    EXPECT_EQ(member.read("Brimlo/Sound/a.wav"), "new sound");
    EXPECT_EQ(member.read("Brimlo/AutoUpdate"), "new updater");
    EXPECT_EQ(h.dir.read("old.wav"), "left alone");
    EXPECT_EQ(h.dir.read("AutoUpdate"), "shipped updater");
    // FinishUpdate works only inside the update folder, so no Sound folder appears in the program
    // folder.
    EXPECT_FALSE(std::filesystem::exists(h.dir / "Sound"));

    // The next hand-over starts the newer updater the last one left.
    h.program.started.clear();
    EXPECT_EQ(updater.StartUpdater(), 0);
    // An AutoUpdate now exists in the update folder, so that copy is started instead of the
    // shipped one.
    EXPECT_EQ(h.program.started, std::vector<std::string>{update + "AutoUpdate|" + update});
}
