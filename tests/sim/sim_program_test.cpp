// The brimlo-sim program itself, started as a newcomer or a script would
// start it, from a folder that holds no scenario.
#include "sim_client.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace brimlo::sim::test {
namespace {

using Clock = std::chrono::steady_clock;

// One run of the program with its standard output on a pipe and its error
// output in a file; stopped with SIGTERM like the demo script stops it.
class SimProgram {
public:
    // m_err is set before any early return, so errors() always has a path to read, even when the
    // pipe could not be made.
    SimProgram(const std::filesystem::path& workDir, const std::vector<std::string>& args) : m_err(workDir / "err") {
        int out[2];
        // On failure m_pid and m_out stay -1, so started() reports false and the destructor has
        // nothing to stop or close.
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        // BRIMLO_SIM_PROGRAM becomes argv[0] and is also the path handed to execv.
        std::vector<std::string> all{BRIMLO_SIM_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        // argv points into the strings of all, which stay alive until execv replaces the process
        // image.
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Converted before fork, so that the child only makes system calls between fork and exec.
        const std::string dir = workDir.string(), err = m_err.string();
        m_pid = ::fork();
        if (m_pid == 0) {
            // The error file is opened before chdir, so a relative work folder still resolves
            // against the parent's current folder; it is truncated on each run.
            int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // dup2 gives descriptors 1 and 2 without the close-on-exec flag, so stdout survives
            // exec while the original pipe ends close. Any failure ends the child with 127 through
            // _exit, which skips the atexit handlers and stdio buffers copied from the parent.
            if (::chdir(dir.c_str()) != 0 || errFd < 0 || ::dup2(out[1], 1) < 0 || ::dup2(errFd, 2) < 0)
                ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent keeps only the read end. Having closed the write end, it sees end of file
        // once the child closes its stdout.
        m_out = out[0];
    }
    // Calls stop() first, so a test that fails early never leaves the program running behind it.
    ~SimProgram() {
        stop();
        if (m_out >= 0)
            ::close(m_out);
    }

    // Everything the program wrote to stdout until it ended or the bound passed.
    std::string readOutput(std::chrono::seconds bound) {
        // With a bound of 0 the loop does not run and only what is already buffered comes back,
        // which the start test's failure message uses. Otherwise reading stops at end of file, on
        // a read error, or when poll times out at the deadline.
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline && readSome(deadline))
            ;
        return m_output;
    }

    // The ready line's agent port, polled for with a bound.
    std::optional<int> waitReady(std::chrono::seconds bound) {
        const auto deadline = Clock::now() + bound;
        for (;;) {
            // Only the first line decides: if it is not the ready line with " agent=" on it, the
            // wait ends at once instead of running to the deadline.
            auto eol = m_output.find('\n');
            if (eol != std::string::npos) {
                auto at = m_output.find(" agent=");
                if (m_output.rfind("brimlo-sim: ready on ", 0) != 0 || at == std::string::npos || at > eol)
                    return std::nullopt;
                // " agent=" is 7 characters, so the port starts right after it; stoi stops at the
                // first non-digit, so "...agent=40123\n" gives 40123.
                return std::stoi(m_output.substr(at + 7));
            }
            if (Clock::now() >= deadline || !readSome(deadline))
                return std::nullopt;
        }
    }

    // The exit status after SIGTERM, or -1 when it had to be killed.
    int stop() {
        // A second call, or one after exitStatus() has reaped the child, returns the stored status
        // without sending a signal.
        if (m_pid <= 0)
            return m_status;
        ::kill(m_pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        // Polls every 10 ms for up to 10 s. Past that the child is killed with SIGKILL and reaped
        // so that no zombie is left, and -1 reports that outcome.
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                status = -1;
                break;
            }
            ::usleep(10000);
        }
        m_pid = -1;
        // A normal exit gives its own code, and a death by signal gives 128 plus the signal number
        // as shells report it, e.g. 143 for an unhandled SIGTERM.
        m_status = status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }

    // Blocks until the child ends on its own; used where the program is expected to exit by
    // itself, and unlike stop() it sends no signal.
    int exitStatus() {
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid) {
            m_pid = -1;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return m_status;
    }

    // Reads the error file afresh on every call, so it reflects whatever the child has written so
    // far.
    std::string errors() const {
        std::ifstream in(m_err);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Both the fork and the pipe must have succeeded.
    bool started() const { return m_pid > 0 && m_out >= 0; }

private:
    bool readSome(Clock::time_point deadline) {
        // Remaining time in milliseconds. poll treats a negative timeout as infinite, so a passed
        // deadline returns false before poll is ever called.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{m_out, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            return false;
        char buf[512];
        ssize_t n = ::read(m_out, buf, sizeof buf);
        // 0 means end of file, i.e. the child closed its stdout, and a negative value is an error;
        // either one ends the caller's reading loop.
        if (n <= 0)
            return false;
        m_output.append(buf, std::size_t(n));
        return true;
    }

    std::filesystem::path m_err;
    // Becomes -1 again once the child is reaped, so stop() and exitStatus() never wait on it
    // twice.
    pid_t m_pid = -1;
    int m_out = -1;
    // Stays -1 until a status is collected, and also stands for a child that had to be killed.
    int m_status = -1;
    std::string m_output;
};

// Port 0 lets each listener pick a free port, so that parallel runs do not collide; the TSA and
// HTTP ports are turned off, and data and journal stay inside the temporary folder.
std::vector<std::string> freePortArgs(const brimlo::test::TempDir& dir) {
    return {"--agent-port",    "0",
            "--evidence-port", "0",
            "--tsa-port",      "off",
            "--http-port",     "off",
            "--data-dir",      (dir / "data").string(),
            "--journal",       (dir / "journal.jsonl").string()};
}

struct StartCase {
    const char* name;
    const char* scenarioFile; // written to the work folder and passed; nullptr: none given
    const char* id;
    const char* password;
    const char* userName;     // the member's name in the login reply
    const char* absentMember; // a member of the other scenario, unknown here
    // Makes gtest print a case by its name instead of its bytes.
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class SimProgramStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(SimProgramStart, ServesTheChosenScenarioOnFreePorts) {
    const StartCase& c = GetParam();
    brimlo::test::TempDir dir;
    auto args = freePortArgs(dir);
    if (c.scenarioFile) {
        // The file is named relative to the work folder, which works because the child changes
        // into that folder before exec.
        dir.write("mine.json", c.scenarioFile);
        args.insert(args.end(), {"--scenario", "mine.json"});
    }
    SimProgram sim(dir.path(), args);
    ASSERT_TRUE(sim.started());
    std::optional<int> port = sim.waitReady(std::chrono::seconds(20));
    // On failure both streams are shown; readOutput with a zero bound adds nothing to what is
    // already buffered.
    ASSERT_TRUE(port) << "stdout: " << sim.readOutput(std::chrono::seconds(0)) << "\nstderr: " << sim.errors();

    {
        RawClient client(*port);
        ASSERT_TRUE(client.connected());
        // Credentials differ per case: the demo's own member when no file is given, the file's
        // member when one is.
        client.send(rawFrame(0x11, std::string("<UserID>") + c.id + "<Pwd>" + c.password + "<Version>0201"));
        Reply r = client.next();
        ASSERT_EQ(r.type, 0x12) << r.body;
        EXPECT_EQ(tagValue(r.body, "UserName"), text::toCp949(c.userName));
        EXPECT_EQ(tagValue(r.body, "VersionOK"), "0");
    }
    {
        RawClient client(*port);
        // The other scenario's member must be unknown, which shows the file replaces the demo
        // rather than being merged with it; 3001 is the unknown-member code the protocol login
        // test also expects.
        client.send(rawFrame(0x11, std::string("<UserID>") + c.absentMember + "<Pwd>x<Version>0201"));
        Reply r = client.next();
        ASSERT_EQ(r.type, 0xF1) << r.body;
        EXPECT_EQ(tagValue(r.body, "Code"), "3001");
    }
    // A clean exit on SIGTERM gives 0, while a kill after the 10 s bound would give -1.
    EXPECT_EQ(sim.stop(), 0) << sim.errors();

    // The journal saw the member's login as sent.
    std::ifstream journal(dir / "journal.jsonl");
    std::string first;
    // The first journal line is the first login frame, with its body exactly as sent, password
    // included.
    ASSERT_TRUE(std::getline(journal, first));
    EXPECT_EQ(nlohmann::json::parse(first)["body"],
              std::string("<UserID>") + c.id + "<Pwd>" + c.password + "<Version>0201");
    // The note about the built-in demo must appear on stderr exactly when no scenario file was
    // given.
    EXPECT_EQ(sim.errors().find("built-in demo scenario") != std::string::npos, c.scenarioFile == nullptr)
        << sim.errors();
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, SimProgramStart,
    ::testing::Values(StartCase{"BuiltInDemoWithoutArguments", nullptr, "demo", "demo1234", "데모회원", "kim"},
                      StartCase{"ScenarioFileWhenGiven",
                                R"({"members":[{"id":"kim","password":"pw1234","name":"김철수"}]})", "kim", "pw1234",
                                "김철수", "demo"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimProgram, HelpPrintsUsageAndStartsNothing) {
    brimlo::test::TempDir dir;
    SimProgram sim(dir.path(), {"--help"});
    ASSERT_TRUE(sim.started());
    // Reads until the program closes stdout by exiting, so the whole help text is in out.
    std::string out = sim.readOutput(std::chrono::seconds(20));
    EXPECT_EQ(sim.exitStatus(), 0);
    // rfind at position 0 checks that the output starts with the usage line.
    EXPECT_EQ(out.rfind("usage: brimlo-sim [--scenario FILE] [options]\n", 0), 0u) << out;
    // No "ready" anywhere shows that no listener was started.
    EXPECT_EQ(out.find("ready"), std::string::npos) << out;
}

TEST(SimProgram, UnreadableScenarioFileIsRefusedNotReplacedByTheDemo) {
    brimlo::test::TempDir dir;
    auto args = freePortArgs(dir);
    args.insert(args.end(), {"--scenario", "missing.json"});
    SimProgram sim(dir.path(), args);
    ASSERT_TRUE(sim.started());
    // A missing file must end the run before anything reaches stdout, with status 1 and the reason
    // on stderr, instead of falling back to the demo.
    EXPECT_EQ(sim.readOutput(std::chrono::seconds(20)), "");
    EXPECT_EQ(sim.exitStatus(), 1);
    EXPECT_NE(sim.errors().find("cannot open missing.json"), std::string::npos) << sim.errors();
}

} // namespace
} // namespace brimlo::sim::test
