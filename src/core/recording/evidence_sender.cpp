/*
 * Runs sealing and upload jobs, and redelivers recordings kept after a failed upload.
 * EvidenceSender runs one job at a time and queues later ones. Its progress goes straight to the
 * bar, or from the worker thread through the post port. finish runs on the main thread: it shows
 * the outcome, leaves the gate and starts the next waiting job. RecordingState hands kept
 * recordings over one by one after login, starting each from the previous job's done callback.
 * Shared alive flags let posted work see that its object has gone.
 */
#include "recording/evidence_sender.h"

#include "text/cp949.h"

#include <algorithm>
#include <ctime>

namespace brimlo::recording {

namespace {

constexpr int kStatusKind = 5;

// Progress from the worker thread, carried to the main thread's bar.
class PostedProgress : public UploadProgressSink {
public:
    PostedProgress(base::PostPort& post, ProgressPort& progress, std::shared_ptr<bool> alive)
        : m_post(post), m_progress(progress), m_alive(std::move(alive)) {}
    void uploadProgress(bool setRange, int total, int position) override {
        // The alive flag is checked first, so nothing reaches the bar once the sender has been
        // destroyed.
        m_post.post([alive = m_alive, &bar = m_progress, setRange, total, position] {
            if (!*alive)
                return;
            if (setRange)
                bar.setRange(0, total);
            bar.setPosition(position);
        });
    }

private:
    base::PostPort& m_post;
    ProgressPort& m_progress;
    std::shared_ptr<bool> m_alive;
};

// Progress on the calling thread, straight to the bar.
class DirectProgress : public UploadProgressSink {
public:
    explicit DirectProgress(ProgressPort& progress) : m_progress(progress) {}
    void uploadProgress(bool setRange, int total, int position) override {
        if (setRange)
            m_progress.setRange(0, total);
        m_progress.setPosition(position);
    }

private:
    ProgressPort& m_progress;
};

} // namespace

EvidenceSender::EvidenceSender(base::ExchangeGate& gate, base::PostPort& post, net::MessageIo& io,
                               net::ErrorSink& errors, ui::StatusLine& status, ProgressPort& progress, bool worker)
    : m_gate(gate), m_post(post), m_io(io), m_errors(errors), m_status(status), m_progress(progress), m_worker(worker) {
}

// Cleared before the join, so work the thread has already posted does nothing if it runs after the
// sender has gone.
EvidenceSender::~EvidenceSender() {
    *m_alive = false;
    if (m_thread.joinable())
        m_thread.join();
}

int EvidenceSender::EncodingAndSendEvidenceFile(SealRequest request, Done done) {
    if (m_busy) {
        // A recording ended while a kept one is still being delivered:
        // refusing it would lose it, so it goes next.
        m_waiting.emplace_back(std::move(request), std::move(done));
        return 0;
    }
    // Busy and the gate are taken here, and finish releases both, on the direct path and the
    // worker path alike.
    m_busy = true;
    m_gate.enter();
    // Without a worker, finish runs inside this call, so done and any waiting job run before it
    // returns.
    if (!m_worker) {
        DirectProgress progress(m_progress);
        SealOutcome outcome = runSealJob(request, &progress);
        finish(std::move(outcome), done);
        return 0;
    }
    if (m_thread.joinable())
        m_thread.join(); // the previous job has posted its end already
    // The request and done are moved into the thread. The outcome returns to the main thread
    // through a post, and finish runs only if the sender still lives.
    m_thread = std::thread([this, request = std::move(request), done = std::move(done), alive = m_alive]() mutable {
        PostedProgress progress(m_post, m_progress, alive);
        SealOutcome outcome = runSealJob(request, &progress);
        m_post.post([this, alive, outcome = std::move(outcome), done = std::move(done)]() mutable {
            if (*alive)
                finish(std::move(outcome), done);
        });
    });
    return 0;
}

// Statuses, reports and error replies are all handled before the gate is left. Busy is cleared
// before done, so a done that starts another recording starts it at once. The waiting-queue check
// then finds busy set again and leaves waiting jobs to that job's own finish.
void EvidenceSender::finish(SealOutcome outcome, const Done& done) {
    for (const StatusShown& s : outcome.statuses)
        m_status.ShowStatus(kStatusKind, s.soundId, s.text);
    for (const ReportMade& r : outcome.reports) {
        // A report without text is sent with its code alone.
        if (r.text.empty())
            m_errors.SendError(r.code);
        else
            m_errors.SendError(r.code, r.text);
    }
    // The view's own error-reply handler: its dialog, and the logout of a
    // login from elsewhere.
    if (const net::DispatchTable::Entry* entry = m_io.evidenceHandlers().find(net::msg::Error))
        for (const std::string& body : outcome.errorReplies)
            entry->handler(body);
    m_busy = false;
    m_gate.leave();
    if (done)
        done(outcome);
    if (!m_busy && !m_waiting.empty()) {
        auto next = std::move(m_waiting.front());
        m_waiting.pop_front();
        EncodingAndSendEvidenceFile(std::move(next.first), std::move(next.second));
    }
}

// ---------------------------------------------------------------- state

RecordingState::RecordingState(EvidenceSender& sender, ui::StatusLine& status, std::filesystem::path evidenceFolder,
                               MemberSource member, RequestBase base)
    : m_sender(sender), m_status(status), m_folder(std::move(evidenceFolder)), m_member(std::move(member)),
      m_base(std::move(base)) {}

void RecordingState::resetRecordingState() {
    m_queue.clear();
    ClearEvidenceFolder(m_folder);
}

void RecordingState::afterLogin() {
    // The member is taken once per login, so every queued recording of this round is sent with the
    // same otp and userId.
    m_for = m_member();
    m_delivered = 0;
    m_leftOver = 0;
    const std::filesystem::path kept = keptFolderFor(m_folder, m_for.userId);
    m_queue = findKeptRecordings(kept);
    // Recordings nobody could deliver for this long are about trades long
    // settled; they go, and the member is told.
    const long long now = static_cast<long long>(std::time(nullptr));
    // A recording with keptAt 0 or less never expires; one kept longer than kKeepSeconds is
    // deleted from disk, ignoring removal errors, and dropped from the queue.
    const auto expired = std::remove_if(m_queue.begin(), m_queue.end(), [&](const KeptRecording& k) {
        return k.keptAt > 0 && now - k.keptAt > kKeepSeconds;
    });
    // Counted before the erase below, which ends the queue at `expired`.
    const int dropped = static_cast<int>(m_queue.end() - expired);
    for (auto it = expired; it != m_queue.end(); ++it) {
        std::error_code ec;
        std::filesystem::remove_all(it->folder, ec);
    }
    m_queue.erase(expired, m_queue.end());
    if (dropped > 0)
        m_status.ShowStatus(kStatusKind, 223,
                            text::format("보관 기간(90일)이 지난 미전송 녹화 %d건을 삭제했습니다.", dropped));
    if (m_queue.empty())
        return;
    m_status.ShowStatus(
        kStatusKind, 203,
        text::format("전송하지 못한 녹화 %d건을 서버로 다시 보냅니다.", static_cast<int>(m_queue.size())));
    deliverNext();
}

// Sends the oldest kept recording under the login member's otp and userId. Its done callback
// counts the result and calls deliverNext again, so recordings go out strictly one after another.
// Once the queue is empty, a summary status reports either full delivery or the number left over.
void RecordingState::deliverNext() {
    if (m_queue.empty()) {
        if (m_leftOver == 0)
            m_status.ShowStatus(kStatusKind, 208, "전송하지 못했던 녹화를 모두 서버에 전송하였습니다.");
        else
            m_status.ShowStatus(
                kStatusKind, 223,
                text::format("녹화 %d건을 전송하지 못했습니다. 다음 로그인 때 다시 보냅니다.", m_leftOver));
        return;
    }
    KeptRecording k = m_queue.front();
    m_queue.erase(m_queue.begin());
    SealRequest r = m_base();
    r.otp = m_for.otp;
    r.userId = m_for.userId;
    r.serial = k.serial;
    r.evidenceType = k.evidenceType;
    r.videoCount = k.videoCount;
    r.stillCount = k.stillCount;
    r.workFolder = k.folder;
    r.redelivery = true;
    r.keptFolder = k.folder.parent_path();
    m_sender.EncodingAndSendEvidenceFile(r, [this, alive = m_alive](const SealOutcome& outcome) {
        if (!*alive)
            return;
        if (outcome.result == 0)
            ++m_delivered;
        else
            ++m_leftOver;
        deliverNext();
    });
}

} // namespace brimlo::recording
