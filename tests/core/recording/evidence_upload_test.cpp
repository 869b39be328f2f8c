/*
 * Tests how a finished recording is sealed and uploaded, and what happens when that fails. The
 * small functions are checked alone: which files are sealed, how upload progress is scaled, which
 * files are removed, and how kept folder names are made. The SealAndSend fixture starts a real
 * time-stamp authority once for the whole suite and uploads to a byte-scripted server.
 * EvidenceSender seals a recording and uploads it, reporting through a callback, and each failure
 * leaves the recording in the member's kept folder. A later RecordingState::afterLogin for the
 * same member then seals any recording that still needs it and delivers it. The sender holds the
 * shared gate while a job runs.
 */
#include "base/codes.h"
#include "net/message_io.h"
#include "recording/evidence_sender.h"
#include "recording/evidence_upload.h"
#include "support/fake_server.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/status_line.h"

#include <brimlo/tsa/time_stamp_authority.h>
#include <evidence/evidence.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brimlo::recording {
namespace {

namespace fs = std::filesystem;

// Sorted file names in the folder. The error_code overload turns a missing folder into an empty
// list instead of throwing.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fills a file with deterministic pseudo-random bytes. Different seeds give different contents, so
// each video and still in a recording differs.
void writeBytes(const fs::path& path, std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    std::ofstream(path, std::ios::binary) << s;
}

// Reads the first four bytes as a big-endian unsigned length. The bytes 00 00 01 00 give 256.
unsigned be32(const std::string& b) {
    auto u = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
    return (u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3);
}

// An Evidence server as the wire lays it out: the request frame, the
// acknowledgement, the evidence file (its first four bytes give the rest),
// the final acknowledgement.
test::FakeServer::Script acceptUpload(std::string* uploaded, std::string finalAck = "<EvidenceOK>") {
    // If fewer than four length bytes arrive, the script ends without a final acknowledgement.
    // Otherwise it reads exactly the announced length and keeps the length bytes together with the
    // file.
    return [uploaded, finalAck](test::FakeConn& conn) {
        conn.readFrame();
        conn.send(test::wireFrame(0x64, "<EvidenceOK>"));
        std::string head = conn.read(4);
        if (head.size() != 4)
            return;
        std::string rest = conn.read(be32(head));
        if (uploaded)
            *uploaded = head + rest;
        conn.send(test::wireFrame(0x64, finalAck));
    };
}

class RecordingProgress : public UploadProgressSink {
public:
    // A call that does not set the range is stored with total -1, so the expected list shows which
    // call set the range.
    void uploadProgress(bool setRange, int total, int position) override {
        calls.push_back({setRange ? total : -1, position});
    }
    std::vector<std::pair<int, int>> calls;
};

TEST(SealList, VideosButTheLastThenStillsInOrder) {
    const struct {
        int video, still;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {3, 2, {{0, "70000000.avi"}, {0, "70000001.avi"}, {1, "70000000s.avi"}, {1, "70000001s.avi"}}},
        {1, 1, {{1, "70000000s.avi"}}},
        {0, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, std::string>> got;
        // The last video is left out of the list. With 3 videos and 2 stills: videos 0000 and 0001
        // (kind 0), then stills 0000 and 0001 (kind 1), named by serial plus a four-digit index,
        // so "7000" gives 70000000.avi.
        for (const auto& [kind, path] : sealList("/e/EvidenceFile", "7000", c.video, c.still)) {
            EXPECT_EQ(path.parent_path(), fs::path("/e/EvidenceFile"));
            got.emplace_back(kind, path.filename().string());
        }
        EXPECT_EQ(got, c.expected) << c.video << "/" << c.still;
    }
}

TEST(OnUploadProgress, LargeTotalsScaleDownByTensAndTheRangeIsSetOnce) {
    // Only the first call inside the scope sets the range. 123456 is divided by ten twice to give
    // 1234, and positions use the same factor (61728 gives 617). setRangePending makes the next
    // call set the range again, and 9999 is passed on unscaled.
    RecordingProgress sink;
    {
        ProgressScope scope(&sink);
        OnUploadProgress(123456, 0);
        OnUploadProgress(123456, 61728);
        OnUploadProgress(123456, 123456);
        ProgressScope::setRangePending();
        OnUploadProgress(9999, 9999);
    }
    OnUploadProgress(5, 5); // no sink: nothing, no crash
    EXPECT_EQ(sink.calls, (std::vector<std::pair<int, int>>{{1234, 0}, {-1, 617}, {-1, 1234}, {9999, 9999}}));
}

TEST(EvidenceFolder, ClearRemovesFilesAndLinksOnlyAndRemoveTakesTheRecordingsRange) {
    test::TempDir dir;
    fs::path folder = dir / "EvidenceFile";
    fs::create_directories(folder / "sub");
    writeBytes(dir / "outside.txt", 3, 1);
    fs::create_symlink(dir / "outside.txt", folder / "link");
    for (const char* n :
         {"50000000.avi", "50000001.avi", "50000002.avi", "50000000s.avi", "50000001s.avi", "5000.dat", "60000000.avi"})
        writeBytes(folder / n, 3, 2);
    // With 1 and 0, the videos 0000 and 0001, the still 0000 and 5000.dat are removed. Video 0002,
    // still 0001 and the other serial's file stay.
    RemoveEvidenceFiles(folder, "5000", 1, 0);
    EXPECT_EQ(entries(folder),
              (std::vector<std::string>{"50000001s.avi", "50000002.avi", "60000000.avi", "link", "sub"}));
    // Clearing removes regular files and the symlink but leaves the subfolder. The link's target
    // outside the folder survives.
    ClearEvidenceFolder(folder);
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"sub"}));
    EXPECT_TRUE(fs::exists(dir / "outside.txt"));
}

TEST(KeptFolder, IdsBecomeSafeNamesBesideTheEvidenceFolder) {
    // Characters other than letters, digits, '_' and '-' are percent-encoded, so ".." becomes
    // %2E%2E. The kept folder is KeptEvidence beside the evidence folder, and an empty id gives an
    // empty path.
    EXPECT_EQ(safeFolderName("kim_01-a"), "kim_01-a");
    EXPECT_EQ(safeFolderName("../x y"), "%2E%2E%2Fx%20y");
    EXPECT_EQ(keptFolderFor("/d/Brimlo/EvidenceFile", ".."), fs::path("/d/Brimlo/KeptEvidence/%2E%2E"));
    EXPECT_TRUE(keptFolderFor("/d/Brimlo/EvidenceFile", "").empty());
}

// Sealing against the real time-stamp authority and uploading to a
// byte-scripted Evidence server.
class SealAndSend : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_tsaDir = new test::TempDir;
        std::string error;
        // Port 0 lets the authority pick a free port, which the fixture reads back from s_tsa.
        // Both objects are raw pointers so they outlive every test, and they are deleted in
        // teardown with the authority first.
        s_tsa = tsa::TimeStampAuthority::start((s_tsaDir->path() / "tsa").string(), "127.0.0.1", 0, &error).release();
        ASSERT_NE(s_tsa, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete s_tsa;
        delete s_tsaDir;
    }

    SealAndSend() {
        // Each test gets its own evidence folder under a fresh temp root. The error-reply handler
        // only counts, so a test can check that a reply was shown.
        fs::create_directories(evidenceFolder);
        config.evidence.entries[0] = "127.0.0.1";
        config.evidence.count = 1;
        config.evidencePort = server.port();
        config.connectCount = 1;
        config.tsaIp = "127.0.0.1";
        config.tsaPort = s_tsa->port();
        io.evidenceHandlers().set(net::msg::Error, "ResErrorProc", [this](std::string_view) {
            ++errorRepliesShown;
            return 0;
        });
    }

    // A recording as the capture component leaves it: videos 0..2 (the
    // third incomplete), stills 0..1.
    void record(const std::string& serial, std::size_t videoBytes = 20000) {
        for (int i = 0; i < 3; ++i)
            writeBytes(evidenceFolder / (serial + "000" + std::to_string(i) + ".avi"), videoBytes, i + 1);
        for (int i = 0; i < 2; ++i)
            writeBytes(evidenceFolder / (serial + "000" + std::to_string(i) + "s.avi"), 5000, i + 7);
    }
    // The counts of 3 videos and 2 stills match what record() writes. The kept folder belongs to
    // member "kim".
    SealRequest requestFor(const std::string& serial) {
        SealRequest r = base();
        r.otp = "OTP1";
        r.userId = "kim";
        r.serial = serial;
        r.evidenceType = 'B';
        r.videoCount = 3;
        r.stillCount = 2;
        r.workFolder = evidenceFolder;
        r.keptFolder = keptFolderFor(evidenceFolder, "kim");
        return r;
    }
    SealRequest base() {
        SealRequest r;
        // Takes a copy of the fixture's config at the time of the call, so changes a case makes to
        // its own request never reach later deliveries.
        r.config = config;
        r.timeouts = net::Timeouts{1000, 500, 5000};
        return r;
    }
    fs::path keptFolder() { return keptFolderFor(evidenceFolder, "kim"); }
    int send(const SealRequest& r) {
        int result = -1;
        // The sender built with false runs the job before returning, so the callback has already
        // set result; -1 means it never ran.
        EXPECT_EQ(sender.EncodingAndSendEvidenceFile(r, [&](const SealOutcome& o) { result = o.result; }), 0);
        return result;
    }
    std::vector<int> codes() const {
        std::vector<int> c;
        for (const auto& r : errors.reports)
            c.push_back(r.code);
        return c;
    }

    static test::TempDir* s_tsaDir;
    static tsa::TimeStampAuthority* s_tsa;
    test::TempDir root;
    fs::path evidenceFolder = root / "EvidenceFile";
    test::FakeServer server;
    base::Config config;
    net::Connections connections{config};
    test::RecordingErrorSink errors;
    net::MessageIo io{connections, errors};
    test::FakeTimers timers;
    test::FakeLabel label;
    test::FakeSound sound;
    ui::StatusLine status{config, "/opt/brimlo/", timers, label, sound};
    base::ExchangeGate gate;
    test::FakePost post;
    ProgressPort progress;
    EvidenceSender sender{gate, post, io, errors, status, progress, false};
    int errorRepliesShown = 0;
};
test::TempDir* SealAndSend::s_tsaDir = nullptr;
tsa::TimeStampAuthority* SealAndSend::s_tsa = nullptr;

TEST_F(SealAndSend, DeliversTheSealedFileAndEmptiesTheFolder) {
    record("10001");
    std::string uploaded;
    server.next(acceptUpload(&uploaded));
    EXPECT_EQ(send(requestFor("10001")), 0);
    ASSERT_TRUE(server.waitFinished(1));
    const std::string transcript = server.transcripts()[0];
    // The upload is a 0x63 request frame followed directly by the length-prefixed sealed file,
    // with nothing sent in between.
    const std::string request = test::wireFrame(0x63, "<OTP>OTP1<UserID>kim<Serial#>10001<EvidenceFile>");
    EXPECT_EQ(transcript.substr(0, request.size()), request);
    EXPECT_EQ(transcript.substr(request.size()), uploaded);
    EXPECT_GT(uploaded.size(), 40000u);
    EXPECT_TRUE(entries(evidenceFolder).empty());
    EXPECT_FALSE(fs::exists(keptFolder()));
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_FALSE(gate.busy());
}

TEST_F(SealAndSend, EveryFailureKeepsOneRecordingWhichTheNextLoginDelivers) {
    const struct {
        const char* name;
        std::function<void(test::FakeServer&, SealRequest&)> arrange;
        int result;
        std::vector<int> reports;
        bool keptSealed;
    } cases[] = {
        {"TsaDown",
         [](test::FakeServer&, SealRequest& r) { r.config.tsaPort = test::unusedPort(); },
         3012,
         {3012},
         false},
        {"NoServer",
         [](test::FakeServer&, SealRequest& r) { r.config.evidencePort = test::unusedPort(); },
         3013,
         {},
         true},
        {"Silence",
         [](test::FakeServer& s, SealRequest&) {
             s.next([](test::FakeConn& c) {
                 c.readFrame();
                 c.readAll();
             });
         },
         code::Timeout,
         {code::Timeout, 2207},
         true},
        {"DropMidUpload",
         [](test::FakeServer& s, SealRequest&) {
             s.next([](test::FakeConn& c) {
                 c.readFrame();
                 c.send(test::wireFrame(0x64, "<EvidenceOK>"));
                 c.read(1000);
                 c.close();
             });
         },
         3015,
         {3015},
         true},
        {"WrongFinalReply",
         [](test::FakeServer& s, SealRequest&) { s.next(acceptUpload(nullptr, "<EvidenceNO>")); },
         2067,
         {2199},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.reports.clear();
        // The serial comes from the case index, so "DropMidUpload", index 3, uses "20003".
        const std::string serial = "2000" + std::to_string(&c - cases);
        // The videos are 4 MiB each, so a server that stops after 1000 bytes drops the connection
        // in the middle of the file.
        record(serial, 4u << 20);
        SealRequest r = requestFor(serial);
        c.arrange(server, r);
        // When the time-stamp authority is down, the raw files are kept unsealed. Every other
        // failure keeps the sealed .dat file instead.
        EXPECT_EQ(send(r), c.result);
        EXPECT_EQ(codes(), c.reports);
        EXPECT_TRUE(entries(evidenceFolder).empty());
        std::vector<KeptRecording> kept = findKeptRecordings(keptFolder());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].serial, serial);
        EXPECT_EQ(kept[0].evidenceType, 'B');
        EXPECT_EQ(fs::exists(kept[0].folder / (serial + ".dat")), c.keptSealed);
        // Exactly one of the sealed file or the raw first video is kept, depending on whether
        // sealing finished.
        EXPECT_EQ(fs::exists(kept[0].folder / (serial + "0000.avi")), !c.keptSealed);

        // The next login seals what needs it and delivers.
        std::string uploaded;
        server.next(acceptUpload(&uploaded));
        RecordingState state(
            sender, status, evidenceFolder,
            [] {
                return RecordingState::Member{"kim", "OTP2"};
            },
            [this] { return base(); });
        // A fresh state for the same member seals what still needs it, uploads to the queued
        // server and empties the kept folder.
        state.afterLogin();
        EXPECT_EQ(state.delivered(), 1);
        EXPECT_EQ(state.leftOver(), 0);
        EXPECT_FALSE(uploaded.empty());
        EXPECT_TRUE(findKeptRecordings(keptFolder()).empty());
        EXPECT_TRUE(entries(keptFolder()).empty());
        EXPECT_EQ(label.text, "전송하지 못했던 녹화를 모두 서버에 전송하였습니다.");
    }
}

TEST_F(SealAndSend, AKeptRecordingStaysSealedWhileTheServerKeepsRefusingAndOtherMembersSeeNothing) {
    record("30001");
    SealRequest r = requestFor("30001");
    r.config.evidencePort = test::unusedPort();
    EXPECT_EQ(send(r), 3013);

    RecordingState other(
        sender, status, evidenceFolder,
        [] {
            return RecordingState::Member{"lee", "OTP3"};
        },
        [this] { return base(); });
    // Member "lee" has no kept folder, so nothing is delivered or left over.
    other.afterLogin();
    EXPECT_EQ(other.delivered() + other.leftOver(), 0);

    // The server answers the request with an error reply: shown through the
    // view's handler on the main thread, and the recording waits.
    server.next(test::replyWith(test::wireFrame(0xF1, "<UserID>kim<Code>3100<ErrorDate>x<Desc>y")));
    RecordingState state(
        sender, status, evidenceFolder,
        [] {
            return RecordingState::Member{"kim", "OTP2"};
        },
        [this] { return base(); });
    // The error reply goes through the fixture's handler and the recording stays kept, counted as
    // left over.
    state.afterLogin();
    EXPECT_EQ(state.leftOver(), 1);
    EXPECT_EQ(errorRepliesShown, 1);
    ASSERT_EQ(findKeptRecordings(keptFolder()).size(), 1u);
    EXPECT_EQ(label.text, "녹화 1건을 전송하지 못했습니다. 다음 로그인 때 다시 보냅니다.");

    // Logout clears the evidence folder, never the kept one.
    writeBytes(evidenceFolder / "x.avi", 3, 1);
    // Logout clears the evidence folder but never touches the kept folder.
    state.resetRecordingState();
    EXPECT_TRUE(entries(evidenceFolder).empty());
    EXPECT_EQ(findKeptRecordings(keptFolder()).size(), 1u);
}

TEST_F(SealAndSend, OnAWorkerTheGateIsHeldUntilTheEndIsPostedBackAndASecondJobWaitsItsTurn) {
    // The sender built with true runs jobs on a worker and posts results back. The first call
    // returns 0 at once while the gate is still held, and the second job waits for it.
    EvidenceSender worker(gate, post, io, errors, status, progress, true);
    record("40001");
    record("40002");
    server.next(acceptUpload(nullptr));
    server.next(acceptUpload(nullptr));
    std::vector<int> results;
    ASSERT_EQ(worker.EncodingAndSendEvidenceFile(requestFor("40001"),
                                                 [&](const SealOutcome& o) { results.push_back(o.result); }),
              0);
    EXPECT_TRUE(gate.busy());
    ASSERT_EQ(worker.EncodingAndSendEvidenceFile(requestFor("40002"),
                                                 [&](const SealOutcome& o) { results.push_back(o.result + 100); }),
              0);
    // Runs the posted results for up to 2000 rounds of 5 ms, about 10 seconds, until both
    // callbacks have run; the second one adds 100 to tell them apart.
    for (int i = 0; i < 2000 && results.size() < 2; ++i) {
        post.runAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(results, (std::vector<int>{0, 100})) << "both recordings delivered, in order";
    EXPECT_FALSE(gate.busy());
    EXPECT_TRUE(entries(evidenceFolder).empty());
}

} // namespace
} // namespace brimlo::recording
