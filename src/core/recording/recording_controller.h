#pragma once

#include "base/config.h"
#include "base/exchange_gate.h"
#include "base/post_port.h"
#include "base/seams.h"
#include "base/timer_port.h"
#include "net/error_sink.h"
#include "recording/capture_callbacks.h"
#include "recording/evidence_exchange.h"
#include "recording/evidence_sender.h"
#include "recording/recording_ports.h"
#include "ui/status_line.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace brimlo::recording {

struct RecordingControllerDeps {
    EvidenceExchange& evidence;
    EvidenceSender& sender;
    // Clean-up at logout and redelivery after login; may be null.
    RecordingState* state;
    base::ExchangeGate& gate;
    base::TimerPort& timers;
    base::PostPort& post;
    net::ErrorSink& errors;
    ui::StatusLine& status;
    ProgressPort& progress;
    const base::Config& config;
    CaptureComponent& component;
    CaptureTradeSource& trades;
    RecordButtonsPort& buttons;
    RecordingDialogsPort& dialogs;
    // The logged-in member's OTP and ID (CP949), the rest left empty.
    std::function<StartRequest()> member;
    // A sealing request with the view's addresses, time-outs and folders.
    std::function<SealRequest()> sealBase;
    // Waits before the first still shot; empty sleeps.
    std::function<void(int ms)> wait;
    // Where the component writes the recording's files.
    std::filesystem::path folder;
};

// The largest recording the evidence file format can hold is 4 GiB; a
// configured limit above this (or none at all) ends recordings here.
inline constexpr std::int64_t kMaxEvidenceMegabytes = 4000;

// Starts, pauses, resumes, ends and cancels the screen recording of one
// trade, from the record buttons, the trade menu and the hotkeys. Every
// operation runs on the main thread; the component's callbacks reach it
// through the post port.
class RecordingController : public base::RecordingSeam, private CaptureCallbackReceiver {
public:
    enum State { Idle = 0, Recording = 1, Paused = 9 };
    // Who asked for an end, so that its failure is reported in its name.
    enum class Caller { Button, SizeLimit, Hotkey };

    explicit RecordingController(RecordingControllerDeps deps);
    ~RecordingController() override;
    RecordingController(const RecordingController&) = delete;
    RecordingController& operator=(const RecordingController&) = delete;

    int SelectCaptureTrade(char& evidenceType, std::string& serial);
    // captureMode 2 from the mouse, 1 from a hotkey.
    int CaptureStart(int captureMode);
    int CaptureEnd(Caller caller = Caller::Button);
    int CaptureStop();
    int CapturePause();
    int CaptureResume();

    void OnBtnrecstart();
    void OnBtnrecend();
    void OnBtnrecstop();
    void OnBtnrecpause();
    void OnBtnrecresume();
    void OnEvidenceFileOver();
    void UpdateRecordButtons();
    // Timer 3.
    void stillShotTick();
    // Deletes what is left of the last recording's files.
    void removeRecordingFiles();
    // The program ends under a recording: it is stopped, and its complete
    // files are kept for the next login to seal and send. The folder they
    // went to, or empty.
    std::filesystem::path keepForNextLogin();

    // The start handlers' result handling, shared with the start hotkey.
    // Returns 0, or the report code after a failure was reported.
    int startFrom(int captureMode);

    // base::RecordingSeam
    bool recordingExists() override { return isCapturing == 1; }
    void cancelRecording() override { OnBtnrecstop(); }
    void resetRecordingState() override;
    void afterLogin() override;

    int state() const { return captureState; }
    bool capturing() const { return isCapturing == 1; }
    const std::string& serial() const { return m_serial; }
    char evidenceType() const { return m_evidenceType; }
    std::int64_t bytesRecorded() const { return recordedBytes; }
    const CaptureParams& params() const { return m_params; }

private:
    // CaptureCallbackReceiver, on the main thread.
    void captureProgress(std::uint64_t generation, std::int64_t bytes) override;
    void captureError(std::uint64_t generation, int code, int level, const std::string& reason) override;

    void status(int soundId, const std::string& text) { m_d.status.ShowStatus(5, soundId, text); }
    void killStillTimer();
    void resetBar();
    std::string reason(int rc);
    // A failed pause or resume: the component is stopped, and what it
    // recorded is sealed and sent like an ended recording.
    void salvageAfterFailure();
    void seal(int videoCount, int stillCount, Caller caller);
    void reportEndFailure(Caller caller, int rc);

    RecordingControllerDeps m_d;
    CaptureCallbackSlot m_slot;
    std::uint64_t m_generation = 0;

    int captureState = Idle;
    int isCapturing = 0;
    int stillShotTimerSet = 0;
    CaptureParams m_params{};
    char m_evidenceType = 0;
    std::string m_serial;
    int CatureFileCount = 0;
    int StillShotFileCount = 0;
    std::int64_t recordedBytes = 0;
    int progressRangePending = 1;
    bool m_overPosted = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace brimlo::recording
