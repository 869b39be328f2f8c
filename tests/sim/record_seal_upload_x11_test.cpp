// The whole way of one recording, with no fake in it: the capture component
// records a private Xvfb, the recording core seals the files with the
// simulator's time-stamp authority and uploads them to the simulator, and the
// token the simulator kept is checked by an outside tool, openssl, so a
// mistake shared by our sealing and our checking code cannot pass unseen.

#include "brimlo/tsa/time_stamp_authority.h"
#include "capture/capture_test_support.h"
#include "recording/evidence_upload.h"
#include "sim_client.h"
#include "simulator.h"
#include "support/temp_dir.h"
#include "support/x_server.h"

#include <gtest/gtest.h>
#include <quillsafe/quillsafe.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace brimlo::sim::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brimlo::test::readFile;
using brimlo::test::TempDir;
using brimlo::test::writeFile;

const char* kScenario = R"({
  "members": [{"id": "kim", "password": "pw1234", "name": "김철수"}],
  "trades": [
    {"serial": 202, "member": "kim", "side": "buy", "step": 2, "game": "뮤", "server": "S1", "price": "5000",
     "counterpartName": "최판매", "counterpartPhone": "010-3333-4444"}
  ]
})";

// Exit status and everything the command wrote.
int runCommand(const std::string& command, std::string* output) {
    output->clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        output->append(buf, n);
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string sha256First16(const std::string& bytes) {
    QSF_BIN in{static_cast<int32_t>(bytes.size()), reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()))};
    QSF_BIN out{0, nullptr};
    if (QSF_CSP_Hash(&out, &in, QSF_HASH_SHA256_128) != QSF_OK)
        return {};
    std::string digest(reinterpret_cast<const char*>(out.data), static_cast<size_t>(out.length));
    QSF_BIN_Reset(&out);
    return digest;
}

TEST(RecordSealUpload, ARecordingOfTheScreenIsSealedUploadedAndItsTokenPassesOpenssl) {
    brimlo::test::XServer x(640, 480);
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    brimlo::test::ColourWindow window(x.display(), 100, 80, 200, 160, 0x2080FF);
    ASSERT_TRUE(window.shown());
    TempDir dir;
    brimlo::test::ScopedEnv env;
    env.set("windir", (dir / "client").string())
        .set("DISPLAY", x.display())
        .set("WAYLAND_DISPLAY", std::nullopt)
        .set("XDG_SESSION_TYPE", std::nullopt);

    std::string error;
    auto scenario = parseScenario(kScenario, &error);
    ASSERT_TRUE(scenario) << error;
    SimOptions o;
    o.agentPort = 0;
    o.evidencePort = 0;
    o.tsaPort = 0;
    o.httpPort = -1;
    o.dataDir = (dir / "data").string();
    o.journalPath = (dir / "journal.jsonl").string();
    auto sim = Simulator::start(std::move(*scenario), o, &error);
    ASSERT_TRUE(sim) << error;
    ASSERT_GT(sim->tsaPort(), 0) << "the simulator was built without its time-stamp authority";

    RawClient login(sim->agentPort());
    login.send(rawFrame(0x11, "<UserID>kim<Pwd>pw1234<Version>0201"));
    Reply loggedIn = login.next();
    ASSERT_EQ(loggedIn.type, 0x12) << loggedIn.body;
    const std::string otp = tagValue(loggedIn.body, "OTP");
    ASSERT_FALSE(otp.empty());

    // About a second and a half of the screen with one still shot, in the
    // folder and under the names the core seals from.
    CaptureParams p = brimlo::test::goodParams("202");
    ASSERT_EQ(TRQ_StartCapture(&p), TRQ_OK);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(TRQ_StillShotOn(), TRQ_OK);
    std::this_thread::sleep_for(800ms);
    int32_t videos = 0, stills = 0;
    ASSERT_EQ(TRQ_StopCapture(&videos, &stills), TRQ_OK);
    ASSERT_EQ(videos, 2);
    ASSERT_EQ(stills, 1);

    const fs::path evidenceFolder = dir / "client" / "EvidenceFile";
    const auto listed = recording::sealList(evidenceFolder, "202", videos, stills);
    ASSERT_EQ(listed.size(), 2u);
    std::vector<std::string> recorded;
    for (const auto& [kind, path] : listed) {
        recorded.push_back(readFile(path));
        ASSERT_GT(recorded.back().size(), 1000u) << path;
    }

    recording::SealRequest r;
    r.otp = otp;
    r.userId = "kim";
    r.serial = "202";
    r.evidenceType = 'B';
    r.videoCount = videos;
    r.stillCount = stills;
    r.workFolder = evidenceFolder;
    r.keptFolder = recording::keptFolderFor(evidenceFolder, "kim");
    r.config.evidence.entries[0] = "127.0.0.1";
    r.config.evidence.count = 1;
    r.config.evidencePort = sim->evidencePort();
    r.config.connectCount = 1;
    r.config.tsaIp = "127.0.0.1";
    r.config.tsaPort = sim->tsaPort();
    r.timeouts = net::Timeouts{5000, 10000, 60000};
    recording::SealOutcome outcome = recording::runSealJob(r, nullptr);
    ASSERT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.kept.empty()) << outcome.kept;
    EXPECT_TRUE(brimlo::test::filesBelow(evidenceFolder).empty());
    EXPECT_TRUE(recording::findKeptRecordings(r.keptFolder).empty());

    // The simulator holds the very bytes recorded, the token and what it stamped.
    const fs::path received = dir / "data" / "evidence" / "kim" / "202" / "1";
    EXPECT_EQ(brimlo::test::filesBelow(received),
              (std::set<std::string>{"mov_0.avi", "still_0.avi", "stamp-input.bin", "token.tsr"}));
    EXPECT_TRUE(readFile(received / "mov_0.avi") == recorded[0]) << "the video arrived changed";
    EXPECT_TRUE(readFile(received / "still_0.avi") == recorded[1]) << "the still arrived changed";
    const std::string stampInput = readFile(received / "stamp-input.bin");
    ASSERT_EQ(stampInput.size(), 32u);
    // Its second half is the recorded video's own digest, so the token is
    // bound to this recording and not only to its identification block.
    EXPECT_TRUE(stampInput.substr(16) == sha256First16(recorded[0]));

    const std::string ca = (dir / "data" / "tsa" / "ca.cert.pem").string();
    ASSERT_TRUE(fs::exists(ca));
    const std::string verify =
        "openssl ts -verify -token_in -in '" + (received / "token.tsr").string() + "' -CAfile '" + ca + "' -data ";
    std::string out;
    EXPECT_EQ(runCommand(verify + "'" + (received / "stamp-input.bin").string() + "'", &out), 0) << out;
    EXPECT_NE(out.find("Verification: OK"), std::string::npos) << out;

    // The same check with one bit of the stamped bytes changed must fail.
    std::string altered = stampInput;
    altered[20] = static_cast<char>(altered[20] ^ 0x01);
    writeFile(dir / "altered.bin", altered);
    EXPECT_NE(runCommand(verify + "'" + (dir / "altered.bin").string() + "'", &out), 0) << out;
}

} // namespace
} // namespace brimlo::sim::test
