/*
 * Tests the recording controller: starting a recording through the evidence server, pausing,
 * resuming, cancelling, ending and sealing, keeping files for the next login, the size-limit
 * progress bar and error reporting, and then the hotkey mapping and key hook that drive the same
 * controller. The Controller fixture wires real connections, message I/O, evidence exchange,
 * sender and status line to a fake server, with fakes for the capture component, trade tree,
 * buttons, dialogs and progress bar. Each test presses controller handlers and checks the state,
 * the status texts in order, the reported error codes and the component's call sequence. The fake
 * component reports progress from its own thread, so tests call pump() to run what those reports
 * posted before checking the bar. HotkeysTest reuses the whole fixture and adds a fake hook whose
 * decoded events are chosen by index.
 */
#include "base/codes.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "recording/capture_callbacks.h"
#include "recording/evidence_exchange.h"
#include "recording/evidence_sender.h"
#include "recording/hotkeys.h"
#include "recording/recording_controller.h"
#include "support/fake_server.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brimlo::recording {
namespace {

// The capture component as the controller sees it, calling back from a
// thread of its own as the real one does: progress every few milliseconds
// while it "records", until it is stopped or aborted (which join it).
class ThreadedComponent : public CaptureComponent {
public:
    // Joins before destruction, because a still-joinable std::thread in the destructor would
    // terminate the program and the thread's lambda captures this.
    ~ThreadedComponent() override { join(); }

    // The call and its parameters are recorded before startResult is checked, so a refused start
    // still shows "start" in calls and leaves the parameters for inspection; a refused start
    // launches no thread.
    int start(const CaptureParams& p) override {
        calls.push_back("start");
        started = p;
        if (startResult != 0)
            return startResult;
        // Set before the thread exists so its loop does not see false and exit at once.
        running = true;
        m_thread = std::thread([this]() {
            while (running) {
                // Sends burstPerTick reports per roughly 1 ms tick and rechecks running inside the
                // burst, so join() can end the thread mid-burst; with the default of 0 the thread
                // only sleeps.
                for (int i = 0; i < burstPerTick && running; ++i) {
                    CaptureProgressReport r{bytesPerReport};
                    // The report reaches the controller through the shared capture callback entry,
                    // not through any pointer held by this class.
                    OnCaptureProgress(&r);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        return 0;
    }
    int stillShotOn() override {
        calls.push_back("still");
        // Each call consumes the front of stillResults; once the queue is empty every still
        // succeeds with 0.
        return stillResults.empty() ? 0 : pop(stillResults);
    }
    int pause() override {
        calls.push_back("pause");
        return pauseResults.empty() ? 0 : pop(pauseResults);
    }
    int resume() override {
        calls.push_back("resume");
        return resumeResult;
    }
    // Joins first, so no progress report can arrive after stop returns, then hands out the
    // configured counts.
    int stop(int& videos, int& stills) override {
        calls.push_back("stop");
        join();
        videos = videoCount;
        stills = stillCount;
        return stopResult;
    }
    int abort() override {
        calls.push_back("abort");
        join();
        return abortResult;
    }
    std::string errorReason(int code) override { return "reason " + std::to_string(code); }

    // Clears running before joining so the loop ends; after the first join the thread is no longer
    // joinable, so later calls, including the destructor's, do nothing.
    void join() {
        running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Expects a non-empty vector; each caller checks empty() before calling.
    static int pop(std::vector<int>& v) {
        const int r = v.front();
        v.erase(v.begin());
        return r;
    }

    std::vector<std::string> calls;
    CaptureParams started{};
    int startResult = 0, resumeResult = 0, stopResult = 0, abortResult = 0;
    std::vector<int> stillResults, pauseResults;
    // Tests lower videoCount to 1 to make an end find no complete file to seal; the default 3 lets
    // sealing go ahead.
    int videoCount = 3, stillCount = 0;
    std::int32_t bytesPerReport = 1000;
    int burstPerTick = 0; // no progress unless a test asks for it
    // Atomic because the test thread writes it while the component thread reads it.
    std::atomic<bool> running{false};

private:
    std::thread m_thread;
};

class FakeTrades : public CaptureTradeSource {
public:
    // Counts every call; type and serial are written only when result is 0, so a non-zero result
    // such as code::NotRecordable leaves the caller's values untouched.
    int SelectCaptureTrade(char& type, std::string& serial) override {
        ++asked;
        if (result == 0) {
            type = side;
            serial = selected;
        }
        return result;
    }
    int result = 0;
    char side = 'S';
    std::string selected = "10003";
    int asked = 0;
};

class FakeButtons : public RecordButtonsPort {
public:
    void setLooks(const RecordLooks& a) override { looks = a; }
    void setTooltips(const ui::RecordTooltips& t) override { tips = t; }
    RecordLooks looks{};
    ui::RecordTooltips tips;
};

class FakeDialogs : public RecordingDialogsPort {
public:
    // Confirmations are logged with a "?" prefix so one list shows both kinds of box in order and
    // a test can tell them apart.
    bool confirm(const std::string& t) override {
        boxes.push_back("?" + t);
        return answer;
    }
    void messageBox(const std::string& t) override { boxes.push_back(t); }
    bool answer = true;
    std::vector<std::string> boxes;
};

// The fields start at -1 so a test can tell a value that was never set from a real 0.
class Progress : public ProgressPort {
public:
    void setRange(int low, int high) override {
        std::lock_guard lock(m);
        range = {low, high};
    }
    void setPosition(int p) override {
        std::lock_guard lock(m);
        position = p;
    }
    std::mutex m;
    std::pair<int, int> range{-1, -1};
    int position = -1;
};

// Every status text shown, in order.
class StatusLog : public test::FakeLabel {
public:
    // Only non-empty texts are logged, so clearing the label adds nothing and lastStatus() returns
    // the last visible message.
    void setText(const std::string& t) override {
        FakeLabel::setText(t);
        if (!t.empty())
            shown.push_back(t);
    }
    std::vector<std::string> shown;
};

// The server marks data it already holds with "0".
std::string infoBody(int fps, int still, int old) {
    // For example infoBody(5, 0, 1) yields "...<F/S>5<StillShot>0...<IsOldData>0".
    return "<Width>640<Height>480<F/S>" + std::to_string(fps) + "<StillShot>" + std::to_string(still) +
           "<StillFullSize>1<StillCoordinates>0<IsOldData>" + (old ? "0" : "1");
}

class Controller : public ::testing::Test {
protected:
    // One evidence server on loopback at the fake server's port, so every start meets the fake;
    // evidenceFileSize is the size limit in megabytes that the bar tests change.
    Controller() {
        config.evidence.entries[0] = "127.0.0.1";
        config.evidence.count = 1;
        config.evidencePort = server.port();
        config.connectCount = 1;
        config.evidenceFileSize = 30;
        exchange.setEvidenceFolder(folder.path());
    }
    // The Evidence server's answer to the next start.
    void serverAnswers(int fps, int still, int old = 1) {
        // Queues exactly one reply for the next connection, so each start that should reach the
        // server needs its own call.
        server.next(test::replyWith(test::wireFrame(0x62, infoBody(fps, still, old))));
    }
    // Only the codes, in the order they were reported, so one vector comparison checks both count
    // and order.
    std::vector<int> codes() const {
        std::vector<int> c;
        for (const auto& r : errors.reports)
            c.push_back(r.code);
        return c;
    }
    // Empty when nothing was ever shown, which lets a failed ASSERT print it without a check.
    std::string lastStatus() const { return label.shown.empty() ? "" : label.shown.back(); }
    bool shown(const std::string& text) const {
        return std::find(label.shown.begin(), label.shown.end(), text) != label.shown.end();
    }
    // Lets the component's thread report, then runs what it posted.
    void pump(int rounds = 20) {
        for (int i = 0; i < rounds; ++i) {
            post.runAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        post.runAll();
    }
    // Passes old = 0 so no confirmation box appears, and the ASSERT ends the test with the last
    // status text when the start fails.
    void startRecording(int fps = 5, int still = 0) {
        serverAnswers(fps, still, 0);
        rec.OnBtnrecstart();
        ASSERT_EQ(rec.state(), RecordingController::Recording) << lastStatus();
    }

    // Declaration order matters: each member is built from those above it, and rec comes last
    // because it holds references to nearly all of them, so it is also destroyed first.
    test::FakeServer server;
    test::TempDir folder;
    test::TempDir keptFolder;
    base::Config config;
    net::Connections connections{config, net::Timeouts{1000, 300, 3000}};
    test::RecordingErrorSink errors;
    net::MessageIo io{connections, errors};
    test::FakeTimers timers;
    test::FakePost post;
    StatusLog label;
    test::FakeSound sound;
    ui::StatusLine status{config, "/opt/brimlo/", timers, label, sound};
    EvidenceExchange exchange{connections, io, errors, status};
    base::ExchangeGate gate;
    Progress progress;
    EvidenceSender sender{gate, post, io, errors, status, progress, false};
    ThreadedComponent component;
    FakeTrades trades;
    FakeButtons buttons;
    FakeDialogs dialogs;
    // Collects each wait the controller asks for instead of sleeping, so a test can check the
    // delay without spending it.
    std::vector<int> waits;
    RecordingController rec{RecordingControllerDeps{exchange, sender, nullptr, gate, timers, post, errors, status,
                                                    progress, config, component, trades, buttons, dialogs,
                                                    []() {
                                                        // The OTP and user id here are the ones the first
                                                        // test expects to find in the request frame sent to
                                                        // the server.
                                                        return StartRequest{"OTP1", "kim", "", 0, 0};
                                                    },
                                                    [this]() {
                                                        // Built at call time, so a test that changes config
                                                        // before ending, such as pointing the port at an
                                                        // unused one, changes where the sealed upload goes.
                                                        SealRequest r;
                                                        r.workFolder = folder.path();
                                                        r.keptFolder = keptFolder.path();
                                                        r.config = config; // the upload meets no server
                                                        r.timeouts = net::Timeouts{300, 300, 300};
                                                        return r;
                                                    },
                                                    [this](int ms) { waits.push_back(ms); }, folder.path()}};
};

TEST_F(Controller, StartRecordsTheSelectedTradeWithTheServersParameters) {
    serverAnswers(5, 0, 0);
    rec.OnBtnrecstart();
    // Waits until the server has finished one exchange so its transcript is complete before it is
    // compared.
    ASSERT_TRUE(server.waitFinished(1));
    EXPECT_EQ(server.transcripts()[0], test::wireFrame(0x61, "<OTP>OTP1<UserID>kim<Serial#>10003<EvidenceType>S"));
    EXPECT_EQ(rec.state(), RecordingController::Recording);
    EXPECT_TRUE(rec.recordingExists());
    EXPECT_EQ(rec.serial(), "10003");
    EXPECT_STREQ(component.started.FilePrefix, "10003");
    EXPECT_EQ(component.started.iFramePerSecond, 5);
    EXPECT_EQ(lastStatus(), "녹화를 시작합니다.");
    // The five-flag looks expected while a recording runs; the same tuple recurs in the later
    // tests for that state.
    EXPECT_EQ(buttons.looks, (RecordLooks{false, true, false, true, true}));
    EXPECT_FALSE(timers.isRunning(base::timer::StillShot)) << "no still-shot period";
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_FALSE(gate.busy());
}

// The start's outcomes that leave nothing running, as one table.
TEST_F(Controller, StartsThatRecordNothing) {
    // Each row sets the trade selection, the server's "fps,still" reply, the component's start and
    // still results, and the expected status, report codes, component calls and box count.
    const struct {
        const char* name;
        int selection;     // what the tree gives
        const char* reply; // empty: the server is not asked
        int startResult;   // the component's
        std::vector<int> stillResults;
        const char* status;
        std::vector<int> reports;
        std::vector<std::string> componentCalls;
        int boxes;
    } cases[] = {
        {"CategoryNode", code::NotRecordable, "", 0, {}, "인증된 물품에 대해 녹화 가능합니다.", {}, {}, 0},
        {"NothingSelected", code::NoTradeSelected, "", 0, {}, "물품을 선택해 주세요", {}, {}, 0},
        {"NoRateNoPeriod", 0, "0,0", 0, {}, "녹화 모듈 설정 오류발생. 잠시후 다시 녹화해 주세요", {2023, 2184}, {}, 0},
        {"ComponentRefuses",
         0,
         "5,0",
         8013,
         {},
         "녹화 모듈 오류발생. 잠시후 다시 녹화해 주세요",
         {3010, 2184},
         {"start"},
         1},
        {"StillsOnlyFirstStillFails",
         0,
         "0,10",
         0,
         {8020},
         "캡춰 모듈 오류발생. 잠시후 다시 녹화해 주세요",
         {3011, 2184},
         {"start", "still", "abort"},
         1},
    };
    // The fixture is shared by all rows, so reports, calls and boxes are cleared per case, and the
    // accepted count is read before the start to count only this row's connections.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.reports.clear();
        component.calls.clear();
        dialogs.boxes.clear();
        trades.result = c.selection;
        component.startResult = c.startResult;
        component.stillResults = c.stillResults;
        const int before = server.accepted();
        // An empty reply means no answer is queued and no connection is expected, as for the two
        // selection failures.
        if (*c.reply) {
            int fps = 0, still = 0;
            // Splits a reply such as "0,10" into fps 0 and still 10 for serverAnswers.
            std::sscanf(c.reply, "%d,%d", &fps, &still);
            serverAnswers(fps, still, 0);
        }
        rec.OnBtnrecstart();
        // Only rows that reach the server open one connection; selection failures are refused
        // before any request.
        EXPECT_EQ(server.accepted() - before, *c.reply ? 1 : 0);
        EXPECT_EQ(rec.state(), RecordingController::Idle);
        EXPECT_FALSE(rec.recordingExists());
        EXPECT_EQ(lastStatus(), c.status);
        EXPECT_EQ(codes(), c.reports);
        EXPECT_EQ(component.calls, c.componentCalls);
        EXPECT_EQ(static_cast<int>(dialogs.boxes.size()), c.boxes);
        EXPECT_FALSE(timers.isRunning(base::timer::StillShot));
    }
}

// With fps 0 and still 10 the component runs for stills alone: one still right after a 100 ms
// wait, then a timer whose period is the server's 10 times 1000.
TEST_F(Controller, StillsOnlyTakeTheFirstStillAfterAPauseAndRunTheTimer) {
    serverAnswers(0, 10, 0);
    rec.OnBtnrecstart();
    EXPECT_EQ(rec.state(), RecordingController::Recording);
    EXPECT_EQ(component.calls, (std::vector<std::string>{"start", "still"}));
    EXPECT_EQ(component.started.iFramePerSecond, 0) << "the component runs for stills alone";
    EXPECT_EQ(waits, (std::vector<int>{100}));
    EXPECT_EQ(timers.running[base::timer::StillShot], 10000);
    // The first tick succeeds because stillResults is empty; the queued 8020 then fails the
    // second, which produces one report whose text carries the component's reason.
    rec.stillShotTick();
    component.stillResults = {8020};
    rec.stillShotTick();
    EXPECT_EQ(codes(), (std::vector<int>{2201}));
    EXPECT_EQ(errors.reports[0].text,
              "OnTimer: failure in TRQ_StillShotOn. ret=[8020], TRQ_EVI_GetErrorReason=[reason 8020]");
    EXPECT_TRUE(timers.isRunning(base::timer::StillShot)) << "the timer keeps running";
    // Pause and resume take nothing from a component that records no video.
    rec.OnBtnrecpause();
    EXPECT_FALSE(timers.isRunning(base::timer::StillShot));
    rec.OnBtnrecresume();
    EXPECT_EQ(timers.running[base::timer::StillShot], 10000);
    EXPECT_EQ(component.calls, (std::vector<std::string>{"start", "still", "still", "still"}));
}

// Here the stills come with video, so a failed first still keeps the recording going but never
// starts the timer, and two reports are made.
TEST_F(Controller, AFailingFirstStillWithVideoKeepsRecordingWithoutTheTimer) {
    component.stillResults = {8020};
    serverAnswers(5, 10, 0);
    rec.OnBtnrecstart();
    EXPECT_EQ(rec.state(), RecordingController::Recording);
    EXPECT_FALSE(timers.isRunning(base::timer::StillShot));
    EXPECT_EQ(codes(), (std::vector<int>{3011, 2184}));
    EXPECT_EQ(errors.reports[1].text, "OnBtnrecstart: failure in CaptureStart. ret=[7003]");
    EXPECT_EQ(buttons.looks, (RecordLooks{false, true, false, true, true}));
}

// Old data on the server makes a button start ask first; a "no" leaves the controller idle without
// touching the component and reports once.
TEST_F(Controller, DataOnTheServerAsksWithTheMouseAndOnlySaysSoWithAHotkey) {
    dialogs.answer = false;
    serverAnswers(5, 0, 1);
    rec.OnBtnrecstart();
    EXPECT_EQ(dialogs.boxes, (std::vector<std::string>{"?녹화한 데이타가 서버에 있습니다. 재 녹화 하시겠습니까?"}));
    EXPECT_EQ(rec.state(), RecordingController::Idle);
    EXPECT_TRUE(component.calls.empty());
    EXPECT_EQ(codes(), (std::vector<int>{2184}));
    EXPECT_EQ(errors.reports[0].text, "OnBtnrecstart: failure in CaptureStart. ret=[3001]");

    dialogs.answer = true;
    serverAnswers(5, 0, 1);
    rec.OnBtnrecstart();
    EXPECT_EQ(rec.state(), RecordingController::Recording);
    // Returns the controller to Idle, since a start while recording is refused.
    rec.CaptureStop();

    dialogs.boxes.clear();
    serverAnswers(5, 0, 1);
    // startFrom(1) opens no box: the notice goes to the status line and recording starts at once.
    EXPECT_EQ(rec.startFrom(1), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(shown("녹화한 데이타가 서버에 있습니다. 잘못된 작업이면 녹화 취소해주세요"));
    EXPECT_EQ(rec.state(), RecordingController::Recording);
}

TEST_F(Controller, TheButtonsInEachStateAsOneTable) {
    // Idle: everything but start asks for a recording first.
    for (auto press : {&RecordingController::OnBtnrecend, &RecordingController::OnBtnrecstop,
                       &RecordingController::OnBtnrecpause, &RecordingController::OnBtnrecresume}) {
        label.shown.clear();
        (rec.*press)();
        EXPECT_EQ(lastStatus(), "먼저 녹화를 해주세요");
    }
    startRecording();
    // Taken after the first start so the check covers only the refused second start.
    const int accepted = server.accepted();
    rec.OnBtnrecstart();
    EXPECT_EQ(lastStatus(), "다른 물품을 녹화 중 입니다.");
    EXPECT_EQ(server.accepted(), accepted) << "a second start asks nobody";
    rec.OnBtnrecresume();
    EXPECT_EQ(lastStatus(), "녹화 중입니다. 중지한적 없습니다.");
    rec.OnBtnrecpause();
    EXPECT_EQ(rec.state(), RecordingController::Paused);
    EXPECT_EQ(lastStatus(), "녹화가 일시 중지되었습니다.");
    EXPECT_EQ(buttons.looks, (RecordLooks{false, false, true, true, true}));
    // Cleared so an empty log proves that a second pause showed nothing.
    label.shown.clear();
    rec.OnBtnrecpause();
    EXPECT_TRUE(label.shown.empty()) << "pause while paused does nothing";
    rec.OnBtnrecstart();
    EXPECT_EQ(lastStatus(), "다른 물품을 녹화 중 입니다.");
    rec.OnBtnrecresume();
    EXPECT_EQ(rec.state(), RecordingController::Recording);
    EXPECT_EQ(lastStatus(), "녹화를 계속 진행합니다.");
    // Stop cancels: the component is aborted, not stopped, and the looks return to the idle tuple
    // with only the first flag set.
    rec.OnBtnrecstop();
    EXPECT_EQ(rec.state(), RecordingController::Idle);
    EXPECT_EQ(lastStatus(), "녹화가 취소되었습니다.");
    EXPECT_EQ(component.calls.back(), "abort");
    EXPECT_EQ(buttons.looks, (RecordLooks{true, false, false, false, false}));
    EXPECT_TRUE(errors.reports.empty());
}

// While recording, a new selection changes neither the looks nor the serial and type fixed at the
// start; after the stop, a selection that cannot be recorded leaves every look flag false.
TEST_F(Controller, SelectingAnotherTradeWhileRecordingChangesNeitherLooksNorSerial) {
    startRecording();
    trades.selected = "20001";
    trades.side = 'B';
    rec.UpdateRecordButtons();
    EXPECT_EQ(buttons.looks, (RecordLooks{false, true, false, true, true}));
    EXPECT_EQ(rec.serial(), "10003");
    EXPECT_EQ(rec.evidenceType(), 'S');
    trades.result = code::NotRecordable;
    rec.OnBtnrecstop();
    EXPECT_EQ(buttons.looks, (RecordLooks{}));
}

// With videoCount 1 nothing complete exists, so nothing is sealed, two codes are reported and the
// bar's range drops to 0..0.
TEST_F(Controller, AnEndWithoutACompleteFileSealsNothing) {
    startRecording();
    component.videoCount = 1;
    component.stillCount = 0;
    rec.OnBtnrecend();
    EXPECT_EQ(rec.state(), RecordingController::Idle);
    EXPECT_EQ(lastStatus(), "녹화 시간이 짧아서 녹화된 파일이 없습니다.");
    EXPECT_EQ(codes(), (std::vector<int>{3016, 2203}));
    EXPECT_EQ(progress.range, (std::pair<int, int>{0, 0}));
}

TEST_F(Controller, AFailedSealingIsToldAndReportedInTheEndsName) {
    startRecording();
    // Files are named from the serial and a four-digit index; the component then claims three
    // videos while two files exist.
    test::writeFile(folder / "100030000.avi", std::string(2000, 'v'));
    test::writeFile(folder / "100030001.avi", std::string(2000, 'v'));
    // Read through the seal request at end time, so only the upload, not the earlier start, misses
    // the server.
    config.evidencePort = test::unusedPort(); // the upload reaches nobody
    component.videoCount = 3;
    rec.OnBtnrecend();
    // The status first shows the recording as successful and then the failure of the end, and the
    // gate is released afterwards.
    EXPECT_TRUE(shown("정상적으로 녹화 되었습니다."));
    EXPECT_EQ(lastStatus(), "녹화종료 오류발생. 잠시후 다시 녹화해 주세요");
    ASSERT_GE(errors.reports.size(), 2u);
    EXPECT_EQ(errors.reports[errors.reports.size() - 2].code, 2185);
    EXPECT_EQ(errors.reports.back().code, 2203);
    EXPECT_FALSE(gate.busy());
}

// The program ends under a recording: nothing is sealed or sent now, the
// complete files wait in the kept folder for the next login.
TEST_F(Controller, EndingTheProgramMidRecordingKeepsItsCompleteFiles) {
    // With nothing recording, the call returns an empty path and touches no component.
    EXPECT_TRUE(rec.keepForNextLogin().empty()) << "nothing records";
    EXPECT_TRUE(component.calls.empty());

    startRecording();
    test::writeFile(folder / "100030000.avi", std::string(2000, 'v'));
    test::writeFile(folder / "100030001.avi", std::string(2000, 'w'));
    component.videoCount = 3;
    // Keeping stops the component rather than aborting it, moves the files out of the work folder
    // and records serial, type and counts for findKeptRecordings to read back.
    const std::filesystem::path kept = rec.keepForNextLogin();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(component.calls.back(), "stop");
    EXPECT_EQ(rec.state(), RecordingController::Idle);
    EXPECT_FALSE(rec.recordingExists());
    EXPECT_FALSE(std::filesystem::exists(folder / "100030000.avi"));
    EXPECT_EQ(test::readFile(kept / "100030001.avi"), std::string(2000, 'w'));
    const auto found = findKeptRecordings(keptFolder.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].serial, "10003");
    EXPECT_EQ(found[0].evidenceType, 'S');
    EXPECT_EQ(found[0].videoCount, 3);
    EXPECT_EQ(found[0].stillCount, 0);
    // Only the start's exchange appears: keeping sends nothing.
    EXPECT_EQ(server.transcripts().size(), 1u) << "only the start met the server";

    // Too short to have a complete file: nothing to keep.
    startRecording();
    component.videoCount = 1;
    EXPECT_TRUE(rec.keepForNextLogin().empty());
    EXPECT_EQ(findKeptRecordings(keptFolder.path()).size(), 1u);
}

// The failure code and the component's reason reach the report text, followed by a second report
// for the end.
TEST_F(Controller, AStopThatFailsIsReported) {
    startRecording();
    component.stopResult = 8019;
    rec.OnBtnrecend();
    EXPECT_EQ(lastStatus(), "녹화종료 오류발생. 잠시후 다시 녹화해 주세요");
    EXPECT_EQ(codes(), (std::vector<int>{2185, 2203}));
    EXPECT_EQ(errors.reports[0].text,
              "CaptureEnd: failure in TRQ_StopCapture. ret=[8019], TRQ_EVI_GetErrorReason=[reason 8019]");
}

// Starting with stills makes the call list begin with "start", "still"; two failed pauses then
// make the controller stop the component and go idle with the timer off.
TEST_F(Controller, AFailedPauseStopsTheComponentInsteadOfLeavingItRunning) {
    startRecording(5, 10);
    component.pauseResults = {8018, 8018};
    component.videoCount = 1; // nothing complete to seal
    rec.OnBtnrecpause();
    EXPECT_EQ(component.calls, (std::vector<std::string>{"start", "still", "pause", "pause", "stop"}));
    EXPECT_FALSE(component.running) << "the component's thread has ended";
    EXPECT_EQ(rec.state(), RecordingController::Idle);
    EXPECT_FALSE(timers.isRunning(base::timer::StillShot));
    EXPECT_EQ(lastStatus(), "녹화중지 오류발생. 잠시후 다시 녹화해 주세요");
    EXPECT_EQ(codes(), (std::vector<int>{2187, 2205}));

    // Tried twice: a second try that works pauses.
    startRecording();
    component.pauseResults = {8018, 0};
    rec.OnBtnrecpause();
    EXPECT_EQ(rec.state(), RecordingController::Paused);

    // A failed resume likewise stops the component and returns the controller to Idle with two
    // reports.
    component.resumeResult = 8018;
    errors.reports.clear();
    rec.OnBtnrecresume();
    EXPECT_EQ(rec.state(), RecordingController::Idle);
    EXPECT_EQ(codes(), (std::vector<int>{2188, 2206}));
    EXPECT_EQ(component.calls.back(), "stop");
}

// A 20 MB limit gives a bar of 0..2000; the component keeps reporting while paused because this
// fake's pause does not stop its thread.
TEST_F(Controller, TheSizeLimitScalesTheBarAndEndsOnlyWhileRecording) {
    config.evidenceFileSize = 20; // 20 MB: a limit of 20000, shown as 2000
    component.videoCount = 1;
    component.bytesPerReport = 100000; // one tenth of the bar per 100 reports
    component.burstPerTick = 50;
    startRecording();
    // Paused, the bar goes on filling but nothing ends the recording.
    rec.OnBtnrecpause();
    // Pumps until the controller has counted over 21,000,000 bytes, past the 20 MB limit, so the
    // bar is checked beyond its end; the loop has no timeout of its own.
    while (rec.bytesRecorded() <= 21'000'000)
        pump(1);
    // The position stops at the top of the range even though more than the limit was counted.
    EXPECT_EQ(progress.range, (std::pair<int, int>{0, 2000}));
    EXPECT_EQ(progress.position, 2000);
    EXPECT_EQ(rec.state(), RecordingController::Paused);
    rec.OnBtnrecresume();
    // The first report after resuming finds the limit exceeded and ends the recording, which with
    // videoCount 1 has nothing to seal.
    pump();
    EXPECT_EQ(rec.state(), RecordingController::Idle) << "the next report while recording ends it";
    EXPECT_TRUE(shown("녹화 시간이 짧아서 녹화된 파일이 없습니다."));
    EXPECT_EQ(codes(), (std::vector<int>{3016, 2197}));
    EXPECT_EQ(errors.reports[1].text, "OnEvidenceFileOver: failure in CaptureEnd. ret=[3016]");
    EXPECT_EQ(progress.range, (std::pair<int, int>{0, 0}));
    // Reports still posted from the ended recording are run by pump but leave the bar at 0.
    EXPECT_EQ(progress.position, 0) << "reports left from the ended recording move nothing";
}

TEST_F(Controller, ALimitOfNothingIsTheEvidenceFormatsLargest) {
    // A limit of 0 makes the range top kMaxEvidenceMegabytes, and the recording continues.
    config.evidenceFileSize = 0;
    component.burstPerTick = 1;
    startRecording();
    pump();
    EXPECT_EQ(progress.range, (std::pair<int, int>{0, static_cast<int>(kMaxEvidenceMegabytes)}));
    EXPECT_EQ(rec.state(), RecordingController::Recording);
}

TEST_F(Controller, AStopRacingTheComponentsCallbacksNeitherHangsNorCounts) {
    // Runs 20 rounds with 200 reports per tick so the end's join often lands while the thread is
    // reporting; each round must return and leave the bar at 0..0.
    component.burstPerTick = 200;
    component.videoCount = 1;
    for (int round = 0; round < 20; ++round) {
        startRecording();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        rec.OnBtnrecend(); // joins the thread while it is reporting
        pump(1);
        EXPECT_EQ(progress.range, (std::pair<int, int>{0, 0}));
        EXPECT_EQ(progress.position, 0);
    }
}

TEST_F(Controller, ComponentErrorsAreReportedAndStopTheStillsButNotTheRecording) {
    startRecording(5, 10);
    // The reason is written with snprintf bounded by the array size, and the callback is invoked
    // from a separate thread as the component would.
    CaptureErrorReport report{8018, 2, {}};
    std::snprintf(report.reason, sizeof report.reason, "screen lost");
    std::thread([&report]() { CB_NotifyError(&report); }).join();
    // The posted error is handled only when pump runs it on the test thread.
    pump(1);
    EXPECT_EQ(codes(), (std::vector<int>{2209}));
    EXPECT_EQ(errors.reports[0].text, "CB_NotifyError: Error!! Error Code=[8018], Reason=[screen lost], level=[2]");
    EXPECT_FALSE(timers.isRunning(base::timer::StillShot));
    EXPECT_EQ(rec.state(), RecordingController::Recording);
}

// Resetting aborts the running component and clears the serial, the recording flag and the still
// timer.
TEST_F(Controller, LogoutAbortsWhatRunsAndClearsTheState) {
    startRecording(5, 10);
    rec.resetRecordingState();
    EXPECT_EQ(component.calls.back(), "abort");
    EXPECT_FALSE(rec.recordingExists());
    EXPECT_EQ(rec.serial(), "");
    EXPECT_FALSE(timers.isRunning(base::timer::StillShot));
}

// ---------------------------------------------------------------- hotkeys

TEST(HotkeyAction, SettingModifiersAndKeyAsOneTable) {
    // The modifier bits used by the hook events in this table.
    const std::uint8_t alt = 0x01, ctrl = 0x04, shift = 0x10;
    const struct {
        const char* combo;
        std::uint8_t flags;
        char character;
        const char* name;
        HotkeyAction action;
    } cases[] = {
        {"Function", 0, 0, "F10", HotkeyAction::End},
        {"Function", ctrl, 0, "F10", HotkeyAction::End},
        {"Function", alt | ctrl | shift, 0, "F9", HotkeyAction::Start},
        {"Ctrl", ctrl, 0, "F12", HotkeyAction::PauseResume},
        {"Ctrl", 0, 0, "F12", HotkeyAction::None},
        {"Alt", alt, 0, "F9", HotkeyAction::Start},
        {"Alt", 0, 0, "F9", HotkeyAction::None},
        {"Alt", alt | shift, 0, "F9", HotkeyAction::None},
        {"Alt,Ctrl", alt | ctrl, 0, "F9", HotkeyAction::Start},
        {"Alt,Ctrl", alt | ctrl | shift, 0, "F9", HotkeyAction::None},
        {"Shift", shift, 0, "F11", HotkeyAction::Cancel},
        {"Function", 0, 'a', "a", HotkeyAction::None},
        {"Function", 0, 0, "F8", HotkeyAction::None},
        {"Ctrl,Alt", alt | ctrl, 0, "F9", HotkeyAction::None}, // not a value of the setting
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.combo) + " " + std::to_string(c.flags) + " " + c.name);
        HookKeyEvent e;
        e.flags = c.flags;
        e.character = c.character;
        e.name = c.name;
        EXPECT_EQ(hotkeyActionFor(e, c.combo), c.action);
    }
    // Modifier text is built in the order Alt, Ctrl, Shift, and "Function" grabs with no modifier
    // flags.
    EXPECT_EQ(hotkeyModifierText(alt | ctrl | shift), "Alt,Ctrl,Shift");
    EXPECT_EQ(hotkeyGrabFlags("Alt,Ctrl"), alt | ctrl);
    EXPECT_EQ(hotkeyGrabFlags("Function"), 0);
}

class FakeHook : public KeyHookPort {
public:
    long install() override {
        log.push_back("install");
        return installResult;
    }
    long uninstall() override {
        log.push_back("uninstall");
        return 0;
    }
    long addEntry(std::uint8_t flags) override {
        log.push_back("add " + std::to_string(flags));
        return addResult;
    }
    // wParam is used as an index into events, and at() throws for an index no test added.
    long decode(std::uintptr_t wParam, std::intptr_t, HookKeyEvent& out) override {
        out = events.at(wParam);
        return 0;
    }
    std::string formatError(long code) override {
        return "Alt+F9 is taken by another program (" + std::to_string(code) + ")";
    }
    long installResult = 0, addResult = 0;
    std::vector<std::string> log;
    std::vector<HookKeyEvent> events;
};

class HotkeysTest : public Controller {
protected:
    // Appends the event and returns its index, which the test passes to OnHookMessage as wParam.
    std::uintptr_t key(const char* name, std::uint8_t flags = 0) {
        HookKeyEvent e;
        e.name = name;
        e.flags = flags;
        hook.events.push_back(e);
        return hook.events.size() - 1;
    }
    FakeHook hook;
    // Declared after hook so the hook exists when keys is constructed with a reference to it.
    Hotkeys keys{rec, hook, errors, status, buttons};
};

TEST_F(HotkeysTest, InstallFailuresAreReportedWithTheHooksText) {
    // A failed install is undone with uninstall, its code is returned and reported with the hook's
    // own text, and the tooltips carry that text.
    hook.installResult = 9101;
    EXPECT_EQ(keys.HookStart(), 9101);
    EXPECT_EQ(hook.log, (std::vector<std::string>{"install", "uninstall"}));
    EXPECT_EQ(codes(), (std::vector<int>{2182}));
    EXPECT_EQ(errors.reports[0].text, "Alt+F9 is taken by another program (9101)");
    EXPECT_NE(buttons.tips.start.find("Alt+F9 is taken"), std::string::npos) << "the tooltips say why";

    hook.log.clear();
    hook.installResult = 0;
    // A failed add leaves the hook installed; the flags are 0 because no setting has been given
    // yet.
    hook.addResult = 9105;
    EXPECT_EQ(keys.HookStart(), 9105);
    EXPECT_EQ(hook.log, (std::vector<std::string>{"install", "add 0"})) << "the hook stays installed";
    EXPECT_TRUE(keys.installed());

    hook.addResult = 0;
    // Since the hook is installed, the new setting re-adds the keys at once with Alt's flag and
    // clears the unavailable reason.
    keys.rebuildHotkeyTable("Alt");
    EXPECT_EQ(hook.log.back(), "add 1") << "a new setting takes the keys with its modifiers at once";
    EXPECT_EQ(keys.unavailableReason(), "");
    EXPECT_EQ(buttons.tips.start, "녹화시작 Alt+<F9>");
    EXPECT_EQ(buttons.tips.cancel, "녹화취소 Alt+<F11>");
    // The second uninstall is called to show a repeat does not fail.
    keys.UninstallKeyHook();
    keys.UninstallKeyHook();
    EXPECT_FALSE(keys.installed());
}

TEST_F(HotkeysTest, KeysDriveTheRecording) {
    // Under "Ctrl" each key needs the 0x04 flag; F11 in Idle only shows the idle status text.
    keys.rebuildHotkeyTable("Ctrl");
    ASSERT_EQ(keys.HookStart(), 0);
    EXPECT_EQ(keys.OnHookMessage(key("F11", 0x04), 0), 0);
    EXPECT_EQ(lastStatus(), "먼저 녹화를 해주세요");

    serverAnswers(5, 0, 1);
    // Old data on the server still starts a hotkey recording with no confirmation box.
    EXPECT_EQ(keys.OnHookMessage(key("F9", 0x04), 0), 0);
    EXPECT_EQ(rec.state(), RecordingController::Recording);
    EXPECT_TRUE(dialogs.boxes.empty()) << "a hotkey start opens no box";
    label.shown.clear();
    keys.OnHookMessage(key("F12"), 0);
    EXPECT_TRUE(label.shown.empty()) << "F12 alone does nothing under Ctrl";
    keys.OnHookMessage(key("F12", 0x04), 0);
    EXPECT_EQ(rec.state(), RecordingController::Paused);
    keys.OnHookMessage(key("F12", 0x04), 0);
    EXPECT_EQ(rec.state(), RecordingController::Recording);

    component.videoCount = 1;
    // An end with nothing complete to seal makes OnHookMessage return 2196 after the component's
    // 3016 is reported.
    EXPECT_EQ(keys.OnHookMessage(key("F10", 0x04), 0), 2196);
    EXPECT_EQ(codes(), (std::vector<int>{3016, 2196}));
    EXPECT_EQ(errors.reports[1].text, "OnHookMessage: failure in CaptureEnd. ret=[3016]");
    EXPECT_EQ(buttons.looks, (RecordLooks{true, false, false, false, false}));

    errors.reports.clear();
    component.startResult = 8013;
    serverAnswers(5, 0, 0);
    // A component refusing to start also returns 2196, and no box opens for the hotkey path.
    EXPECT_EQ(keys.OnHookMessage(key("F9", 0x04), 0), 2196);
    EXPECT_EQ(codes(), (std::vector<int>{3010, 2196}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(HotkeysTest, CancelByKeyRemovesWhatTheRecordingLeft) {
    ASSERT_EQ(keys.HookStart(), 0);
    startRecording();
    test::writeFile(folder / "100030000.avi", "left");
    // With no setting given, F11 without flags cancels, and the partial file left in the work
    // folder is removed.
    keys.OnHookMessage(key("F11"), 0);
    EXPECT_EQ(rec.state(), RecordingController::Idle);
    EXPECT_EQ(lastStatus(), "녹화가 취소되었습니다.");
    EXPECT_FALSE(std::filesystem::exists(folder / "100030000.avi"));
}

} // namespace
} // namespace brimlo::recording
