#include "local_log/local_log.h"
#include "local_log/redaction.h"
#include "local_log/report_log.h"
#include "support/temp_dir.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace brimlo;
namespace fs = std::filesystem;

namespace {

// Keeps what reached it, so a test sees that the log passes reports on.
struct KeptReports : net::ErrorSink {
    std::vector<std::pair<int, std::string>> reports;
    int SendError(int code) override {
        reports.emplace_back(code, "");
        return 0;
    }
    int SendError(int code, std::string_view text) override {
        reports.emplace_back(code, std::string(text));
        return 0;
    }
};

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

} // namespace

TEST(LocalLog, WritesTimedLinesIntoPrivateFiles) {
    test::TempDir t;
    const fs::path file = t.path() / "state" / "Brimlo" / "brimlo.log";
    local_log::LocalLog log(file);
    log.setClock([] { return std::string("2026-12-13 03:00:00"); });
    EXPECT_TRUE(log.write("login ID=demo"));
    EXPECT_TRUE(log.write("two\nlines"));
    EXPECT_EQ(test::readFile(file), "2026-12-13 03:00:00 login ID=demo\n2026-12-13 03:00:00 two lines\n");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);

    // A file left wider by someone else is narrowed before it is used.
    ::chmod(file.c_str(), 0644);
    EXPECT_TRUE(log.write("again"));
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(LocalLog, RealClockStampsTheLine) {
    test::TempDir t;
    local_log::LocalLog log(t / "brimlo.log");
    ASSERT_TRUE(log.write("x"));
    const std::string line = t.read("brimlo.log");
    // "YYYY-MM-DD HH:MM:SS x\n"
    ASSERT_EQ(line.size(), 22u);
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[10], ' ');
    EXPECT_EQ(line[13], ':');
    EXPECT_EQ(line.substr(19), " x\n");
}

TEST(LocalLog, RotatesAtTheLimitKeepingThreeFiles) {
    test::TempDir t;
    const fs::path file = t / "brimlo.log";
    const std::uintmax_t limit = 1024 * 1024;
    local_log::LocalLog log(file, limit);
    log.setClock([] { return std::string("T"); });
    // Lines of 100 bytes with the stamp and the newline.
    const std::string body(97, 'a');
    const std::uintmax_t perLine = body.size() + 3;
    // Up to the last line that still fits.
    auto fill = [&] {
        while (fs::file_size(file) + perLine <= limit)
            ASSERT_TRUE(log.write(body));
    };
    ASSERT_TRUE(log.write(body));
    fill();
    const std::uintmax_t full = fs::file_size(file);
    EXPECT_GT(full + perLine, limit);
    EXPECT_FALSE(fs::exists(t / "brimlo.log.1"));

    // The next line does not fit: the full file becomes .1.
    const std::string a(200, 'a'), b(200, 'b'), c(200, 'c');
    ASSERT_TRUE(log.write("first " + a));
    ASSERT_TRUE(fs::exists(t / "brimlo.log.1"));
    EXPECT_EQ(fs::file_size(t / "brimlo.log.1"), full);
    EXPECT_EQ(t.read("brimlo.log"), "T first " + a + "\n");
    EXPECT_EQ(modeOf(file), 0600u);

    // Two more rotations: the oldest falls off, three files remain.
    fill();
    ASSERT_TRUE(log.write(b));
    fill();
    ASSERT_TRUE(log.write(c));
    EXPECT_EQ(t.read("brimlo.log"), "T " + c + "\n");
    EXPECT_EQ(t.read("brimlo.log.1").substr(0, 203), "T " + b + "\n");
    EXPECT_EQ(t.read("brimlo.log.2").substr(0, 209), "T first " + a + "\n");
    EXPECT_FALSE(fs::exists(t / "brimlo.log.3"));
    for (const char* name : {"brimlo.log", "brimlo.log.1", "brimlo.log.2"})
        EXPECT_LE(fs::file_size(t / name), limit) << name;
}

TEST(LocalLog, AFailureToWriteIsSwallowed) {
    test::TempDir t;
    t.write("blocker", "a file where the folder should be");
    const struct {
        const char* what;
        fs::path file;
    } cases[] = {
        {"folder is a file", t / "blocker" / "brimlo.log"},
        {"log is a folder", t.path()},
        {"no path", fs::path()},
    };
    for (const auto& c : cases) {
        local_log::LocalLog log(c.file);
        EXPECT_FALSE(log.write("lost")) << c.what;
    }
    // A report still goes on when its log line cannot be written.
    local_log::LocalLog broken(t / "blocker" / "x.log");
    KeptReports inner;
    local_log::ReportLog reports(inner, broken);
    EXPECT_EQ(reports.SendError(2031, "text"), 0);
    EXPECT_EQ(inner.reports.size(), 1u);
}

TEST(LocalLog, DefaultPathFollowsXdgStateHome) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/tmp/state-here", 1);
    EXPECT_EQ(local_log::LocalLog::defaultPath(), fs::path("/tmp/state-here/Brimlo/brimlo.log"));
    // Relative values are ignored by the base-directory rules.
    ::setenv("XDG_STATE_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        EXPECT_EQ(local_log::LocalLog::defaultPath(), fs::path(home) / ".local/state/Brimlo/brimlo.log");
    saved ? ::setenv("XDG_STATE_HOME", keep.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
}

TEST(Redaction, SecretTagsAndKnownSecretsNeverReachTheText) {
    const struct {
        const char* in;
        std::vector<std::string> secrets;
        const char* out;
    } cases[] = {
        // A login reply quoted by a failed dispatch.
        {"RecvAgentMsg: failure in ResLoginProc. ret=[2031], msg=[<UserName>kim<VersionOK>1<OTP>A1B2C3D4]",
         {},
         "RecvAgentMsg: failure in ResLoginProc. ret=[2031], msg=[<UserName>kim<VersionOK>1<OTP>***]"},
        // The login request with the password in the middle.
        {"<UserID>demo<Pwd>hunter22<Version>0201", {}, "<UserID>demo<Pwd>***<Version>0201"},
        // A note's content, the last value of its body.
        {"msg=[<UserID>b<UserName>n<Serial#>1<NoteDate>d<Content>secret words]",
         {},
         "msg=[<UserID>b<UserName>n<Serial#>1<NoteDate>d<Content>***]"},
        // Empty values stay empty; unknown tags stay.
        {"<OTP><Code>7", {}, "<OTP><Code>7"},
        {"<OTPX>kept<Pw>kept", {}, "<OTPX>kept<Pw>kept"},
        // The member's own password and token wherever they stand.
        {"cycle body=[xA1B2C3D4y hunter22]", {"hunter22", "A1B2C3D4"}, "cycle body=[x***y ***]"},
        // Too short to replace outside a tag.
        {"ret=[1]", {"1"}, "ret=[1]"},
        // A tag cut at the end of the text.
        {"msg=[<OTP", {}, "msg=[<OTP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(local_log::redact(c.in, c.secrets), c.out) << c.in;
}

TEST(ReportLog, LoginReplyAndCycleFailureAreLoggedWithoutTokenOrPassword) {
    test::TempDir t;
    local_log::LocalLog log(t / "brimlo.log");
    log.setClock([] { return std::string("T"); });
    KeptReports inner;
    local_log::ReportLog reports(inner, log, [] { return std::vector<std::string>{"hunter22", "Q9W8E7R6"}; });

    const std::string loginReply =
        text::toCp949("RecvAgentMsg: failure in ResLoginProc. ret=[2031], msg=[<UserName>김철수<VersionOK>1<OTP>"
                      "Q9W8E7R6]");
    const std::string cycle =
        "ReqCycle: failure in RecvAgentMsg. ret=[1006], msg=[<UserID>demo<Pwd>hunter22<OTP>Q9W8E7R6<Ctl>\x01]";
    EXPECT_EQ(reports.SendError(2031, loginReply), 0);
    EXPECT_EQ(reports.SendError(1006, cycle), 0);
    reports.SendError(3002);
    reports.session(true, "demo");
    reports.session(false, "demo");

    // The server still gets the reports as they were.
    ASSERT_EQ(inner.reports.size(), 3u);
    EXPECT_EQ(inner.reports[0].second, loginReply);
    EXPECT_EQ(inner.reports[1].second, cycle);

    const std::string written = t.read("brimlo.log");
    EXPECT_EQ(written.find("hunter22"), std::string::npos) << written;
    EXPECT_EQ(written.find("Q9W8E7R6"), std::string::npos) << written;
    EXPECT_NE(written.find("T report 2031: RecvAgentMsg: failure in ResLoginProc. ret=[2031], "
                           "msg=[<UserName>김철수<VersionOK>1<OTP>***]\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("T report 1006: ReqCycle: failure in RecvAgentMsg. ret=[1006], "
                           "msg=[<UserID>demo<Pwd>***<OTP>***<Ctl>?]\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("T report 3002: "), std::string::npos);
    EXPECT_NE(written.find("T login ID=demo\nT logout ID=demo\n"), std::string::npos) << written;
}
