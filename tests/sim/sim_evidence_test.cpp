// The Evidence port: recording parameters, evidence-file requests and
// uploads. The uploading side is the evidence library's client half, driven
// the way the messenger drives it; the frames around it are laid out by hand.
#include "brimlo/tsa/time_stamp_authority.h"
#include "evidence_receiver.h"
#include "sim_client.h"
#include "simulator.h"
#include "support/temp_dir.h"

#include <evidence/evidence.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brimlo::sim::test {
namespace {

namespace fs = std::filesystem;
using brimlo::test::readFile;
using brimlo::test::TempDir;
using brimlo::test::writeFile;

const char* kScenario = R"({
  "recording": {"width": 800, "height": 600, "framesPerSecond": 4, "stillShot": 15, "stillFullSize": "1",
                "stillCoordinates": "10,20,300,400,", "isOldData": "1"},
  "members": [
    {"id": "kim", "password": "pw1234", "name": "김철수"},
    {"id": "lee", "password": "secret", "name": "이영희"}
  ],
  "trades": [
    {"serial": 101, "member": "kim", "side": "sell", "step": 1, "game": "리니지", "server": "바츠", "price": "15000",
     "counterpartName": "박구매", "counterpartPhone": "010-1111-2222"},
    {"serial": 202, "member": "kim", "side": "buy", "step": 2, "game": "뮤", "server": "S1", "price": "5000",
     "counterpartName": "최판매", "counterpartPhone": "010-3333-4444"},
    {"serial": 505, "member": "kim", "side": "buy", "step": 1, "game": "later", "server": "x", "price": "1",
     "counterpartName": "a", "counterpartPhone": "1", "afterSeconds": 3600}
  ]
})";

std::string patterned(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char((i * 31 + std::size_t(seed) * 7) & 0xFF);
    return s;
}

class SimEvidence : public ::testing::Test {
protected:
    void SetUp() override { start(0); }
    void start(int dropUploads) {
        sim.reset();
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
        o.dropUploads = dropUploads;
        sim = Simulator::start(std::move(*scenario), o, &error);
        ASSERT_TRUE(sim) << error;
    }

    std::string loginOtp(const std::string& id, const std::string& pwd) {
        RawClient c(sim->agentPort());
        c.send(rawFrame(0x11, "<UserID>" + id + "<Pwd>" + pwd + "<Version>0201"));
        Reply r = c.next();
        EXPECT_EQ(r.type, 0x12) << r.body;
        return tagValue(r.body, "OTP");
    }

    // Seals three recorded files (two videos, one still) for this trade
    // into an evidence file, with the time stamp of the given authority.
    std::string seal(int serial, const std::string& user, bool sell, int tsaPort) {
        fs::path src = dir / ("src-" + std::to_string(++m_sealed));
        fs::create_directories(src);
        m_contents = {patterned(7000, 1), patterned(5000, 2), patterned(3000, 3)};
        const char* names[] = {"v0.avi", "v1.avi", "s0.avi"};
        EvidenceFileNode nodes[3]{};
        for (int i = 0; i < 3; ++i) {
            writeFile(src / names[i], m_contents[std::size_t(i)]);
            nodes[i].kind = i < 2 ? EVI_KIND_VIDEO : EVI_KIND_STILL;
            std::snprintf(nodes[i].path, sizeof nodes[i].path, "%s", (src / names[i]).c_str());
            nodes[i].next = i < 2 ? &nodes[i + 1] : nullptr;
        }
        EvidenceRecord r{};
        r.serial = serial;
        std::snprintf(sell ? r.sellerId : r.buyerId, EVI_TEXT_SIZE, "%s", user.c_str());
        std::snprintf(r.userId, EVI_TEXT_SIZE, "%s", user.c_str());
        r.sealTime = 1700000000;
        std::string out = (src / "evidence.dat").string();
        EXPECT_EQ(TRQ_EVI_Encode_Evi(&r, nodes, "127.0.0.1", tsaPort, out.c_str()), EVI_OK);
        return out;
    }

    std::string fileRequest(const std::string& otp, const std::string& user, const std::string& serial) {
        return rawFrame(0x63, "<OTP>" + otp + "<UserID>" + user + "<Serial#>" + serial + "<EvidenceFile>");
    }

    std::string journal() { return readFile(dir / "journal.jsonl"); }
    fs::path evidenceRoot() { return dir / "data" / "evidence"; }

    TempDir dir;
    std::unique_ptr<Simulator> sim;
    std::vector<std::string> m_contents;
    int m_sealed = 0;
};

TEST_F(SimEvidence, RecordingStartIsAnsweredWithTheScenarioParameters) {
    std::string otp = loginOtp("kim", "pw1234");
    RawClient c(sim->evidencePort());
    c.send(rawFrame(0x61, "<OTP>" + otp + "<UserID>kim<Serial#>202<EvidenceType>B"));
    Reply r = c.next();
    EXPECT_EQ(r.type, 0x62);
    EXPECT_EQ(r.body, "<Width>800<Height>600<F/S>4<StillShot>15<StillFullSize>1<StillCoordinates>10,20,300,400,"
                      "<IsOldData>1");
    EXPECT_NE(journal().find("\"type\":\"0x61\""), std::string::npos) << journal();
}

TEST_F(SimEvidence, AnAcceptedUploadMakesTheNextStartSayOldDataAndKeepsTheToken) {
    start(1);
    std::string otp = loginOtp("kim", "pw1234");
    auto startRecording = [&] {
        RawClient c(sim->evidencePort());
        c.send(rawFrame(0x61, "<OTP>" + otp + "<UserID>kim<Serial#>202<EvidenceType>B"));
        return tagValue(c.next().body, "IsOldData");
    };
    auto upload = [&] {
        std::string path = seal(202, "kim", false, sim->tsaPort());
        RawClient c(sim->evidencePort());
        c.send(fileRequest(otp, "kim", "202"));
        EXPECT_EQ(c.next().body, "<EvidenceOK>");
        TRQ_EVI_Upload_Evi(c.fd(), path.c_str(), nullptr);
        return c.next();
    };
    EXPECT_EQ(startRecording(), "1");
    // The first upload is cut off after its acknowledgement: nothing lands.
    Reply dropped = upload();
    EXPECT_NE(dropped.type, 0x64);
    EXPECT_FALSE(fs::exists(evidenceRoot() / "kim" / "202"));
    EXPECT_EQ(startRecording(), "1");
    EXPECT_NE(journal().find("\"event\":\"evidence-dropped\""), std::string::npos);

    EXPECT_EQ(upload().body, "<EvidenceOK>");
    EXPECT_EQ(startRecording(), "0");
    const std::string token = readFile(evidenceRoot() / "kim" / "202" / "1" / "token.tsr");
    ASSERT_GT(token.size(), 100u);
    EXPECT_EQ(static_cast<unsigned char>(token[0]), 0x30) << "a DER TimeStampToken";
    // What was stamped lies beside it; its second half is the first file's digest.
    const std::string stampInput = readFile(evidenceRoot() / "kim" / "202" / "1" / "stamp-input.bin");
    ASSERT_EQ(stampInput.size(), 32u);
    QSF_BIN first{static_cast<int32_t>(m_contents[0].size()), reinterpret_cast<unsigned char*>(m_contents[0].data())};
    QSF_BIN digest{0, nullptr};
    ASSERT_EQ(QSF_CSP_Hash(&digest, &first, QSF_HASH_SHA256_128), QSF_OK);
    EXPECT_EQ(stampInput.substr(16), std::string(reinterpret_cast<const char*>(digest.data), 16));
    QSF_BIN_Reset(&digest);
}

TEST_F(SimEvidence, RecordingStartIsRefusedForTradesTheMemberCannotRecord) {
    std::string otp = loginOtp("kim", "pw1234");
    struct Case {
        const char* what;
        std::string body;
        int code;
    } cases[] = {
        {"side of the other tree", "<OTP>" + otp + "<UserID>kim<Serial#>101<EvidenceType>B", 2901},
        {"unknown trade", "<OTP>" + otp + "<UserID>kim<Serial#>999<EvidenceType>S", 5000},
        {"trade not landed yet", "<OTP>" + otp + "<UserID>kim<Serial#>505<EvidenceType>B", 5000},
        {"serial not a number", "<OTP>" + otp + "<UserID>kim<Serial#>1x1<EvidenceType>S", 5000},
        {"someone else's login", "<OTP>" + otp + "<UserID>lee<Serial#>101<EvidenceType>S", 9001},
        {"unreadable request", "<UserID>kim<OTP>" + otp, 2030},
    };
    for (const Case& k : cases) {
        RawClient c(sim->evidencePort());
        c.send(rawFrame(0x61, k.body));
        Reply r = c.next();
        EXPECT_EQ(r.type, 0xF1) << k.what;
        EXPECT_EQ(tagValue(r.body, "Code"), std::to_string(k.code)) << k.what << ": " << r.body;
    }
}

TEST_F(SimEvidence, UploadLandsInTheMembersFolderAndIsAcknowledgedTwice) {
    std::string otp = loginOtp("kim", "pw1234");
    for (int round = 1; round <= 2; ++round) {
        std::string path = seal(202, "kim", false, sim->tsaPort());
        RawClient c(sim->evidencePort());
        c.send(fileRequest(otp, "kim", "202"));
        Reply ack = c.next();
        ASSERT_EQ(ack.type, 0x64) << ack.body;
        EXPECT_EQ(ack.body, "<EvidenceOK>");
        ASSERT_EQ(TRQ_EVI_Upload_Evi(c.fd(), path.c_str(), nullptr), EVI_OK);
        Reply done = c.next();
        EXPECT_EQ(done.type, 0x64) << done.body;
        EXPECT_EQ(done.raw, std::string("\x64\x01\x00\x00\x16<EvidenceOK>\xFF\xFF\xFF\xFF\xFF", 22));

        // A second recording of the trade gets a folder of its own.
        fs::path got = evidenceRoot() / "kim" / "202" / std::to_string(round);
        EXPECT_EQ(readFile(got / "mov_0.avi"), m_contents[0]);
        EXPECT_EQ(readFile(got / "mov_1.avi"), m_contents[1]);
        EXPECT_EQ(readFile(got / "still_0.avi"), m_contents[2]);
    }
    std::string j = journal();
    EXPECT_NE(j.find("\"event\":\"evidence-received\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"verifyOption\":1"), std::string::npos) << j;
}

TEST_F(SimEvidence, UploadsSealedForAnotherTradeMemberOrAuthorityAreRefused) {
    std::string error;
    TempDir foreignDir;
    auto foreign = tsa::TimeStampAuthority::start((foreignDir / "tsa").string(), "127.0.0.1", 0, &error);
    ASSERT_TRUE(foreign) << error;
    std::string otp = loginOtp("kim", "pw1234");
    struct Case {
        const char* what;
        int serial;
        std::string user;
        int tsaPort;
        int code;
    } cases[] = {
        {"another trade", 101, "kim", sim->tsaPort(), EVI_ERR_REFUSED},
        {"another member", 202, "lee", sim->tsaPort(), EVI_ERR_REFUSED},
        {"time stamp of an authority the sim does not trust", 202, "kim", foreign->port(), EVI_ERR_TOKEN},
    };
    for (const Case& k : cases) {
        std::string path = seal(k.serial, k.user, false, k.tsaPort);
        RawClient c(sim->evidencePort());
        c.send(fileRequest(otp, "kim", "202"));
        ASSERT_EQ(c.next().type, 0x64) << k.what;
        ASSERT_EQ(TRQ_EVI_Upload_Evi(c.fd(), path.c_str(), nullptr), EVI_OK) << k.what;
        Reply r = c.next();
        EXPECT_EQ(r.type, 0xF1) << k.what;
        EXPECT_EQ(tagValue(r.body, "Code"), std::to_string(k.code)) << k.what << ": " << r.body;
        EXPECT_EQ(c.next().type, -1) << k.what << ": the connection ends after a failed upload";
    }
    // Nothing of a refused upload stays behind.
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(evidenceRoot() / "kim" / "202" / "1", ec)) << "a refused upload left its folder";
    EXPECT_NE(journal().find("\"event\":\"evidence-refused\""), std::string::npos);
}

TEST_F(SimEvidence, MalformedUploadGetsAnErrorAndTheServerGoesOn) {
    std::string otp = loginOtp("kim", "pw1234");
    std::string good = readFile(seal(202, "kim", false, sim->tsaPort()));
    std::string hugeLength = std::string(20, 'x') + std::string("\x7F\xFF\xFF\xFF", 4);
    struct Case {
        const char* what;
        std::string stream;
    } cases[] = {
        {"nothing at all", ""},
        {"identification cut short", good.substr(0, 30)},
        {"impossible block length", hugeLength},
        {"garbage identification", std::string(20, 'x') + std::string("\0\0\0\x20", 4) + std::string(32, 'y')},
        {"files block cut short", good.substr(0, good.size() - 4000)},
    };
    for (const Case& k : cases) {
        RawClient c(sim->evidencePort());
        c.send(fileRequest(otp, "kim", "202"));
        ASSERT_EQ(c.next().type, 0x64) << k.what;
        c.send(k.stream);
        c.finishSending();
        Reply r = c.next();
        EXPECT_EQ(r.type, 0xF1) << k.what;
        std::string code = tagValue(r.body, "Code");
        EXPECT_TRUE(code == "5018" || code == "5009" || code == "5019") << k.what << ": " << r.body;
    }
    EXPECT_FALSE(fs::exists(evidenceRoot() / "kim" / "202" / "1"));

    // Still serving: a fresh request is answered.
    RawClient c(sim->evidencePort());
    c.send(rawFrame(0x61, "<OTP>" + otp + "<UserID>kim<Serial#>202<EvidenceType>B"));
    EXPECT_EQ(c.next().type, 0x62);
}

TEST_F(SimEvidence, EvidenceFileRequestsOfUnknownLoginsOrTradesAreRefusedWithoutReadingAnUpload) {
    std::string otp = loginOtp("kim", "pw1234");
    struct Case {
        const char* what;
        std::string frame;
        int code;
    } cases[] = {
        {"unknown trade", fileRequest(otp, "kim", "999"), 5000},
        {"stale login", fileRequest("NOTANOTP", "kim", "202"), 9001},
        {"value after EvidenceFile", rawFrame(0x63, "<OTP>" + otp + "<UserID>kim<Serial#>202<EvidenceFile>x"), 2030},
    };
    for (const Case& k : cases) {
        RawClient c(sim->evidencePort());
        c.send(k.frame);
        Reply r = c.next();
        EXPECT_EQ(r.type, 0xF1) << k.what;
        EXPECT_EQ(tagValue(r.body, "Code"), std::to_string(k.code)) << k.what << ": " << r.body;
        // The connection stays in frame mode: a recording start still works on it.
        c.send(rawFrame(0x61, "<OTP>" + otp + "<UserID>kim<Serial#>202<EvidenceType>B"));
        EXPECT_EQ(c.next().type, 0x62) << k.what;
    }
}

TEST(SimEvidenceFolder, MemberIdsBecomeSingleSafeFolderNames) {
    struct Case {
        std::string id, folder;
    } cases[] = {
        {"kim_01.a-b", "kim_01.a-b"},           {"../x", "..%2Fx"}, {"..", "%2E%2E"}, {".", "%2E"}, {"", "%"},
        {std::string("\xB1\xE8", 2), "%B1%E8"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(folderNameFor(k.id), k.folder) << k.id;
}

} // namespace
} // namespace brimlo::sim::test
