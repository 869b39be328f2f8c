/*
 * Drives one recording at a time through the capture component. A start selects a trade, runs the
 * server exchange and starts capture. A timer takes still shots periodically, and pause and resume
 * follow. An end stops the component and hands the files to the sender for sealing and upload; a
 * cancel aborts. State is the pair isCapturing and captureState, which always change together.
 * Buttons, hotkeys and the posted size-limit task all call the same Capture* methods, and
 * UpdateRecordButtons then shows the state. Component callbacks carry a generation so reports from
 * an earlier recording are ignored, and the shared m_alive flag stops posted tasks and seal
 * callbacks after destruction.
 */
#include "recording/recording_controller.h"

#include "base/codes.h"
#include "recording/evidence_upload.h"
#include "text/cp949.h"

#include <chrono>
#include <thread>

namespace brimlo::recording {

namespace {

// Codes sent through the error sink; several are also returned as results.
constexpr int kEndFailed = 2185;
constexpr int kStopFailed = 2186;
constexpr int kPauseFailed = 2187;
constexpr int kResumeFailed = 2188;
constexpr int kStartButtonFailed = 2184;
constexpr int kSizeLimitEndFailed = 2197;
constexpr int kStillFailed = 2201;
constexpr int kEndButtonFailed = 2203;
constexpr int kStopButtonFailed = 2204;
constexpr int kPauseButtonFailed = 2205;
constexpr int kResumeButtonFailed = 2206;
constexpr int kComponentError = 2209;
constexpr int kStartFailed = 3010;
constexpr int kFirstStillFailed = 3011;
constexpr int kNoCompleteFile = 3016;

constexpr const char* kNotRecording = "먼저 녹화를 해주세요";
constexpr const char* kEndError = "녹화종료 오류발생. 잠시후 다시 녹화해 주세요";

} // namespace

// m_slot is built from this object and the post port before the component's callbacks are
// registered.
RecordingController::RecordingController(RecordingControllerDeps deps) : m_d(std::move(deps)), m_slot(*this, m_d.post) {
    m_d.evidence.setCallbacks(&CB_NotifyError, &OnCaptureProgress);
}

RecordingController::~RecordingController() {
    *m_alive = false;
    // The window closes under a recording only when the desktop session
    // ends; the component must not keep writing after us.
    if (isCapturing == 1)
        m_d.component.abort();
}

std::string RecordingController::reason(int rc) {
    return m_d.component.errorReason(rc);
}

void RecordingController::killStillTimer() {
    // The timer is killed whenever a period exists or it was set, even if it is not running;
    // stillShotTimerSet is not cleared here.
    if (m_params.iStillShotPeriod != 0 || stillShotTimerSet == 1)
        m_d.timers.killTimer(base::timer::StillShot);
}

void RecordingController::resetBar() {
    // A range of 0 .. 0 leaves the bar empty until the next progress report sets a real range.
    m_d.progress.setRange(0, 0);
    m_d.progress.setPosition(0);
}

// ---------------------------------------------------------------- start

int RecordingController::SelectCaptureTrade(char& evidenceType, std::string& serial) {
    return m_d.trades.SelectCaptureTrade(evidenceType, serial);
}

int RecordingController::CaptureStart(int captureMode) {
    // 1.
    if (isCapturing == 1 || captureState != Idle)
        return code::RecordingExists;
    // 2.
    m_evidenceType = 0;
    m_serial.clear();
    recordedBytes = 0;
    CatureFileCount = 0;
    StillShotFileCount = 0;
    progressRangePending = 1;
    m_overPosted = false;
    // 3.
    char type = 0;
    std::string serial;
    int rc = SelectCaptureTrade(type, serial);
    // Selection failures such as NoTradeSelected and NotRecordable are returned as they are, for
    // startFrom to show.
    if (rc != 0)
        return rc;
    m_evidenceType = type;
    m_serial = serial;
    // 4.
    StartRequest request = m_d.member();
    request.serial = serial;
    request.evidenceType = type;
    request.captureMode = captureMode;
    StartParams reply;
    {
        base::ExchangeScope exchange(&m_d.gate);
        rc = m_d.evidence.startExchange(request, reply);
    }
    // A login from elsewhere has logged the member out inside the exchange
    // already; nothing here may act on the member any more.
    if (rc != 0)
        return rc;
    // 5.
    if (reply.oldData) {
        // Mode 2 comes from the button (OnBtnrecstart) and asks for confirmation. The hotkey's
        // mode 1 only shows a status.
        if (captureMode == 2) {
            const char* text = "녹화한 데이타가 서버에 있습니다. 재 녹화 하시겠습니까?";
            status(221, text);
            if (!m_d.dialogs.confirm(text))
                return code::RecordAgainDeclined;
        } else {
            status(220, "녹화한 데이타가 서버에 있습니다. 잘못된 작업이면 녹화 취소해주세요");
        }
    }
    // 6. The exchange has written the prefix already.
    m_params = reply.params;
    // 7. The exchange refuses a block without video and stills (2023).
    // 8. The component runs for still shots alone too: they are taken by
    // its thread, and its stop counts them for the sealing.
    m_generation = m_slot.nextGeneration();
    rc = m_d.component.start(m_params);
    if (rc != 0) {
        const char* text = "녹화 모듈 오류발생. 잠시후 다시 녹화해 주세요";
        status(214, text);
        m_d.errors.SendError(kStartFailed, text::format("CaptureStart: failure in TRQ_StartCapture. ret=[%d], "
                                                        "TRQ_EVI_GetErrorReason=[%s]",
                                                        rc, reason(rc).c_str()));
        if (captureMode == 2)
            m_d.dialogs.messageBox(text);
        return kStartFailed;
    }
    int result = 0;
    // 9.
    if (m_params.iStillShotPeriod != 0) {
        // m_d.wait replaces the 100 ms sleep when it is provided.
        if (m_d.wait)
            m_d.wait(100);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        rc = m_d.component.stillShotOn();
        if (rc != 0) {
            const char* text = "캡춰 모듈 오류발생. 잠시후 다시 녹화해 주세요";
            status(215, text);
            m_d.errors.SendError(kFirstStillFailed, text::format("CaptureStart: failure in TRQ_StillShotOn. ret=[%d], "
                                                                 "TRQ_EVI_GetErrorReason=[%s]",
                                                                 rc, reason(rc).c_str()));
            if (captureMode == 2)
                m_d.dialogs.messageBox(text);
            // With no video (0 frames per second), a failed first still means nothing would be
            // recorded, so the session is aborted. With video, recording goes on and
            // StartedWithoutStills is returned.
            if (m_params.iFramePerSecond == 0) {
                // Nothing would be recorded: the stills-only session goes.
                m_d.component.abort();
                return kFirstStillFailed;
            }
            result = code::StartedWithoutStills;
        }
    }
    // 10.
    captureState = Recording;
    isCapturing = 1;
    status(201, "녹화를 시작합니다.");
    return result;
}

// Returns 0 when another recording is running (status only) or when the start succeeded. Otherwise
// it returns the code it reported.
int RecordingController::startFrom(int captureMode) {
    if (isCapturing == 1 || captureState != Idle) {
        status(222, "다른 물품을 녹화 중 입니다.");
        return 0;
    }
    const int rc = CaptureStart(captureMode);
    int reported = 0;
    if (rc == 0) {
        // The timer is set only on a full success, so a StartedWithoutStills recording takes no
        // periodic stills. A period of 5 gives 5000 ms.
        if (m_params.iStillShotPeriod > 0) {
            m_d.timers.setTimer(base::timer::StillShot, m_params.iStillShotPeriod * 1000);
            stillShotTimerSet = 1;
        }
    } else if (rc == code::NoTradeSelected) {
        status(216, "물품을 선택해 주세요");
    } else if (rc == code::NotRecordable) {
        status(217, "인증된 물품에 대해 녹화 가능합니다.");
    } else if (captureMode == 2) {
        m_d.errors.SendError(kStartButtonFailed, text::format("OnBtnrecstart: failure in CaptureStart. ret=[%d]", rc));
        reported = kStartButtonFailed;
    } else {
        m_d.errors.SendError(code::HotkeyActionFailed,
                             text::format("OnHookMessage: failure in CaptureStart. ret=[%d]", rc));
        reported = code::HotkeyActionFailed;
    }
    // The buttons change only when a recording actually began.
    if (rc == 0 || rc == code::StartedWithoutStills)
        UpdateRecordButtons();
    return reported;
}

void RecordingController::OnBtnrecstart() {
    startFrom(2);
}

void RecordingController::stillShotTick() {
    // Ticks while paused or idle are ignored. A failed still is reported, and recording goes on.
    if (m_params.iStillShotPeriod == 0 || captureState != Recording)
        return;
    const int rc = m_d.component.stillShotOn();
    if (rc != 0)
        m_d.errors.SendError(kStillFailed, text::format("OnTimer: failure in TRQ_StillShotOn. ret=[%d], "
                                                        "TRQ_EVI_GetErrorReason=[%s]",
                                                        rc, reason(rc).c_str()));
}

// ---------------------------------------------------------------- end

int RecordingController::CaptureEnd(Caller caller) {
    // 1.
    if (isCapturing != 1 || (captureState != Recording && captureState != Paused))
        return 0;
    // 2.
    status(202, "녹화 종료 중입니다. 잠시만 기다려주세요.");
    // 3.
    CatureFileCount = 0;
    StillShotFileCount = 0;
    resetBar();
    progressRangePending = 1;
    // 4.
    captureState = Idle;
    isCapturing = 0;
    // 5.
    killStillTimer();
    // 6.
    int result = 0;
    // The counts were zeroed above; stop fills them with what the component wrote.
    const int rc = m_d.component.stop(CatureFileCount, StillShotFileCount);
    if (rc != 0) {
        status(223, kEndError);
        m_d.errors.SendError(kEndFailed, text::format("CaptureEnd: failure in TRQ_StopCapture. ret=[%d], "
                                                      "TRQ_EVI_GetErrorReason=[%s]",
                                                      rc, reason(rc).c_str()));
        result = kEndFailed;
    } else if (CatureFileCount > 1 || StillShotFileCount != 0) {
        // 7. The outcome arrives when the sealing has ended.
        status(203, "정상적으로 녹화 되었습니다.");
        // seal returns at once, so a result of 0 means only that the hand-off happened.
        seal(CatureFileCount, StillShotFileCount, caller);
    } else {
        // 8.
        status(228, "녹화 시간이 짧아서 녹화된 파일이 없습니다.");
        m_d.errors.SendError(kNoCompleteFile, text::formatCp949("CaptureEnd: 인증 파일이 아직 안만들어졌다. ret=[%d], "
                                                                "CatureFileCount=[%d], StillShotFileCount=[%d]",
                                                                rc, CatureFileCount, StillShotFileCount));
        result = kNoCompleteFile;
    }
    // 9.
    resetBar();
    return result;
}

// Counts are passed in rather than read from the fields. The outcome callback checks the alive
// flag before touching this object.
void RecordingController::seal(int videoCount, int stillCount, Caller caller) {
    SealRequest request = m_d.sealBase();
    const StartRequest member = m_d.member();
    request.otp = member.otp;
    request.userId = member.userId;
    request.serial = m_serial;
    request.evidenceType = m_evidenceType;
    request.videoCount = videoCount;
    request.stillCount = stillCount;
    m_d.sender.EncodingAndSendEvidenceFile(
        std::move(request), [this, alive = m_alive, caller](const SealOutcome& outcome) {
            if (!*alive)
                return;
            if (outcome.result == 0) {
                status(208, "녹화된 파일을 서버에 전송하였습니다.");
            } else {
                status(223, kEndError);
                // On a failure, both kEndFailed and the caller's own code are reported.
                m_d.errors.SendError(kEndFailed, text::format("CaptureEnd: failure in "
                                                              "EncodingAndSendEvidenceFile. ret=[%d]",
                                                              outcome.result));
                reportEndFailure(caller, kEndFailed);
            }
            resetBar();
        });
}

void RecordingController::reportEndFailure(Caller caller, int rc) {
    switch (caller) {
    case Caller::Button:
        // The button's code is sent without text.
        m_d.errors.SendError(kEndButtonFailed);
        break;
    case Caller::SizeLimit:
        m_d.errors.SendError(kSizeLimitEndFailed,
                             text::format("OnEvidenceFileOver: failure in CaptureEnd. ret=[%d]", rc));
        break;
    case Caller::Hotkey:
        m_d.errors.SendError(code::HotkeyActionFailed,
                             text::format("OnHookMessage: failure in CaptureEnd. ret=[%d]", rc));
        break;
    }
}

// ---------------------------------------------------------------- stop, pause, resume

int RecordingController::CaptureStop() {
    // Deletes no files; the cancel button and hotkey call removeRecordingFiles afterwards. The bar
    // is reset even when nothing was recording.
    int result = 0;
    if (isCapturing == 1 && (captureState == Recording || captureState == Paused)) {
        killStillTimer();
        status(206, "녹화 취소 중입니다. 잠시만 기다려주세요.");
        captureState = Idle;
        isCapturing = 0;
        const int rc = m_d.component.abort();
        if (rc != 0) {
            status(224, "녹화취소 오류발생. 잠시후 다시 녹화해 주세요");
            m_d.errors.SendError(kStopFailed, text::format("CaptureStop: failure in TRQ_AbortCapture. ret=[%d], "
                                                           "TRQ_EVI_GetErrorReason=[%s]",
                                                           rc, reason(rc).c_str()));
            result = kStopFailed;
        } else {
            status(207, "녹화가 취소되었습니다.");
        }
    }
    resetBar();
    return result;
}

int RecordingController::CapturePause() {
    if (isCapturing != 1 || captureState != Recording)
        return 0;
    killStillTimer();
    // Only a session with video calls the component. A stills-only pause just stops the timer. A
    // failed pause is tried once more.
    if (m_params.iFramePerSecond != 0) {
        int rc = m_d.component.pause();
        if (rc != 0)
            rc = m_d.component.pause();
        if (rc != 0) {
            status(225, "녹화중지 오류발생. 잠시후 다시 녹화해 주세요");
            m_d.errors.SendError(kPauseFailed, text::format("CapturePause: failure in TRQ_PauseCapture. ret=[%d], "
                                                            "TRQ_EVI_GetErrorReason=[%s]",
                                                            rc, reason(rc).c_str()));
            // The controller goes idle, and salvageAfterFailure stops the component and seals what
            // exists.
            captureState = Idle;
            isCapturing = 0;
            salvageAfterFailure();
            return kPauseFailed;
        }
    }
    captureState = Paused;
    status(204, "녹화가 일시 중지되었습니다.");
    return 0;
}

int RecordingController::CaptureResume() {
    if (isCapturing != 1 || captureState != Paused)
        return 0;
    if (m_params.iFramePerSecond != 0) {
        const int rc = m_d.component.resume();
        if (rc != 0) {
            status(226, "녹화계속 오류발생. 잠시후 다시 녹화해 주세요");
            m_d.errors.SendError(kResumeFailed, text::format("CaptureResume: failure in TRQ_ResumeCapture. ret=[%d], "
                                                             "TRQ_EVI_GetErrorReason=[%s]",
                                                             rc, reason(rc).c_str()));
            captureState = Idle;
            isCapturing = 0;
            salvageAfterFailure();
            return kResumeFailed;
        }
    }
    // Pause killed the still timer, so it is set again here.
    if (m_params.iStillShotPeriod > 0) {
        m_d.timers.setTimer(base::timer::StillShot, m_params.iStillShotPeriod * 1000);
        stillShotTimerSet = 1;
    }
    status(205, "녹화를 계속 진행합니다.");
    captureState = Recording;
    return 0;
}

void RecordingController::salvageAfterFailure() {
    // The controller is idle now, so the component must not go on recording
    // behind it; what it recorded so far is still evidence of the trade.
    int videos = 0, stills = 0;
    // If stop fails, the component is aborted and nothing is sealed. Enough files are sealed as a
    // Button end, and the counts are stored so removeRecordingFiles covers them.
    if (m_d.component.stop(videos, stills) != 0) {
        m_d.component.abort();
    } else if (videos > 1 || stills != 0) {
        CatureFileCount = videos;
        StillShotFileCount = stills;
        seal(videos, stills, Caller::Button);
    }
    resetBar();
}

// Synchronous: it moves the unsealed files to the kept folder. It returns an empty path when
// nothing was recording, stop failed or too little was recorded.
std::filesystem::path RecordingController::keepForNextLogin() {
    if (isCapturing != 1)
        return {};
    killStillTimer();
    captureState = Idle;
    isCapturing = 0;
    int videos = 0, stills = 0;
    if (m_d.component.stop(videos, stills) != 0) {
        m_d.component.abort();
        return {};
    }
    // Same threshold as CaptureEnd: at most one video and no stills leaves nothing to seal.
    if (videos <= 1 && stills == 0)
        return {};
    SealRequest request = m_d.sealBase();
    const StartRequest member = m_d.member();
    request.otp = member.otp;
    request.userId = member.userId;
    request.serial = m_serial;
    request.evidenceType = m_evidenceType;
    request.videoCount = videos;
    request.stillCount = stills;
    return keepUnsentRecording(request);
}

// ---------------------------------------------------------------- buttons

void RecordingController::OnBtnrecend() {
    if (isCapturing != 1) {
        status(218, kNotRecording);
        return;
    }
    // This catches only CaptureEnd's immediate failures. A failed sealing is reported by seal's
    // callback.
    if (CaptureEnd(Caller::Button) != 0)
        m_d.errors.SendError(kEndButtonFailed);
    UpdateRecordButtons();
}

void RecordingController::OnBtnrecstop() {
    if (isCapturing != 1) {
        status(218, kNotRecording);
        return;
    }
    if (CaptureStop() != 0)
        m_d.errors.SendError(kStopButtonFailed);
    UpdateRecordButtons();
    // Runs after CaptureStop, relying on m_serial, which CaptureStop does not clear.
    removeRecordingFiles();
}

void RecordingController::removeRecordingFiles() {
    // Needs both the folder and the serial; otherwise nothing is removed.
    if (!m_d.folder.empty() && !m_serial.empty())
        RemoveEvidenceFiles(m_d.folder, m_serial, CatureFileCount, StillShotFileCount);
}

void RecordingController::OnBtnrecpause() {
    if (isCapturing != 1) {
        status(218, kNotRecording);
        return;
    }
    // A pause press while paused is ignored without a status.
    if (captureState != Recording)
        return;
    if (CapturePause() != 0)
        m_d.errors.SendError(kPauseButtonFailed);
    UpdateRecordButtons();
}

void RecordingController::OnBtnrecresume() {
    if (isCapturing != 1) {
        status(218, kNotRecording);
        return;
    }
    if (captureState == Recording) {
        status(219, "녹화 중입니다. 중지한적 없습니다.");
        return;
    }
    if (CaptureResume() != 0)
        m_d.errors.SendError(kResumeButtonFailed);
    UpdateRecordButtons();
}

void RecordingController::OnEvidenceFileOver() {
    // Cleared first, so a later crossing of the limit can post again.
    m_overPosted = false;
    // Posted while recording; a recording that has ended or been paused
    // since is left alone.
    if (isCapturing != 1 || captureState != Recording)
        return;
    const int rc = CaptureEnd(Caller::SizeLimit);
    if (rc != 0)
        reportEndFailure(Caller::SizeLimit, rc);
    UpdateRecordButtons();
}

void RecordingController::UpdateRecordButtons() {
    RecordLooks looks{};
    if (isCapturing == 1 && captureState == Recording) {
        looks[RecPause] = looks[RecEnd] = looks[RecCancel] = true;
    } else if (isCapturing == 1 && captureState == Paused) {
        looks[RecResume] = looks[RecEnd] = looks[RecCancel] = true;
    } else {
        char type = 0;
        std::string serial;
        // Start is enabled only while idle and only when a recordable trade is selected.
        looks[RecStart] = SelectCaptureTrade(type, serial) == 0;
    }
    m_d.buttons.setLooks(looks);
}

// ---------------------------------------------------------------- callbacks

void RecordingController::captureProgress(std::uint64_t generation, std::int64_t bytes) {
    // bytes is added to the total, so each call reports only new data. Reports from another
    // generation, from an idle controller, or with negative sizes are dropped.
    if (generation != m_generation || isCapturing != 1 || bytes < 0)
        return;
    // 1.
    recordedBytes += bytes;
    // 2. Sizes in thousands of bytes, scaled until the bar's range fits.
    std::int64_t megabytes = m_d.config.evidenceFileSize;
    if (megabytes <= 0 || megabytes > kMaxEvidenceMegabytes)
        megabytes = kMaxEvidenceMegabytes;
    std::int64_t limit = megabytes * 1000;
    std::int64_t current = recordedBytes / 1000;
    while (limit > 10000) {
        limit /= 10;
        current /= 10;
    }
    // 3.
    if (progressRangePending == 1) {
        m_d.progress.setRange(0, static_cast<int>(limit));
        m_d.progress.setPosition(0);
        progressRangePending = 0;
    }
    // 4.
    if (current > limit) {
        m_d.progress.setPosition(static_cast<int>(limit));
        // Posted once per crossing and only while recording. The end then runs from the posted
        // task, not inside this callback.
        if (captureState == Recording && !m_overPosted) {
            m_overPosted = true;
            m_d.post.post([this, alive = m_alive]() {
                if (*alive)
                    OnEvidenceFileOver();
            });
        }
    } else {
        m_d.progress.setPosition(static_cast<int>(current));
    }
}

void RecordingController::captureError(std::uint64_t generation, int code, int level, const std::string& reason) {
    const std::string text =
        text::format("CB_NotifyError: Error!! Error Code=[%d], Reason=[%s], level=[%d]", code, reason.c_str(), level);
    // A report left over from an earlier recording must not stop the
    // still shots of this one.
    if (generation == m_generation)
        killStillTimer();
    m_d.errors.SendError(kComponentError, text);
}

// ---------------------------------------------------------------- login and logout

void RecordingController::resetRecordingState() {
    // Aborts a running capture without removing its files, then clears every field and the shared
    // recording state.
    if (isCapturing == 1)
        m_d.component.abort();
    killStillTimer();
    captureState = Idle;
    isCapturing = 0;
    stillShotTimerSet = 0;
    m_params = CaptureParams{};
    m_evidenceType = 0;
    m_serial.clear();
    CatureFileCount = 0;
    StillShotFileCount = 0;
    recordedBytes = 0;
    progressRangePending = 1;
    m_overPosted = false;
    resetBar();
    if (m_d.state)
        m_d.state->resetRecordingState();
    UpdateRecordButtons();
}

void RecordingController::afterLogin() {
    if (m_d.state)
        m_d.state->afterLogin();
    UpdateRecordButtons();
}

} // namespace brimlo::recording
