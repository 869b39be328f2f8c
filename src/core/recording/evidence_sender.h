#pragma once

#include "base/exchange_gate.h"
#include "base/post_port.h"
#include "base/seams.h"
#include "net/error_sink.h"
#include "net/message_io.h"
#include "recording/evidence_upload.h"
#include "recording/recording_ports.h"
#include "ui/status_line.h"

#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace brimlo::recording {

// Runs sealing and upload jobs for the view. While a job runs, the view's
// exchange gate is held, so ticks and commands wait and merge as they do
// behind any exchange; when it ends, its status lines, reports and error
// replies are shown and sent on the main thread, the gate is left, and
// `done` gets the outcome.
//
// With `worker` true the job runs on a thread of its own and the window
// keeps painting; progress and the end arrive through the post port.
// Without it the job runs inside the call (tests, and a build without
// threads).
class EvidenceSender {
public:
    EvidenceSender(base::ExchangeGate& gate, base::PostPort& post, net::MessageIo& io, net::ErrorSink& errors,
                   ui::StatusLine& status, ProgressPort& progress, bool worker);
    ~EvidenceSender();
    EvidenceSender(const EvidenceSender&) = delete;
    EvidenceSender& operator=(const EvidenceSender&) = delete;

    using Done = std::function<void(const SealOutcome&)>;
    // Seals and sends one recording. Returns 0 when the job was started (or,
    // without a worker, has run); while another job runs, this one waits
    // and starts when that one has ended.
    int EncodingAndSendEvidenceFile(SealRequest request, Done done);
    bool busy() const { return m_busy; }

private:
    void finish(SealOutcome outcome, const Done& done);

    base::ExchangeGate& m_gate;
    base::PostPort& m_post;
    net::MessageIo& m_io;
    net::ErrorSink& m_errors;
    ui::StatusLine& m_status;
    ProgressPort& m_progress;
    bool m_worker;
    bool m_busy = false;
    std::deque<std::pair<SealRequest, Done>> m_waiting;
    std::thread m_thread;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The recording state the view keeps across logins: the evidence folder's
// clean-up at logout and the delivery of kept recordings after login. The
// recording controller adds the capture itself on top.
class RecordingState : public base::RecordingSeam {
public:
    struct Member {
        std::string userId; // CP949
        std::string otp;
    };
    using MemberSource = std::function<Member()>;
    using RequestBase = std::function<SealRequest()>; // config, timeouts, index

    RecordingState(EvidenceSender& sender, ui::StatusLine& status, std::filesystem::path evidenceFolder,
                   MemberSource member, RequestBase base);

    void resetRecordingState() override;
    void afterLogin() override;

    // Kept recordings delivered and left over by the last afterLogin.
    int delivered() const { return m_delivered; }
    int leftOver() const { return m_leftOver; }
    const std::filesystem::path& evidenceFolder() const { return m_folder; }

private:
    void deliverNext();

    EvidenceSender& m_sender;
    ui::StatusLine& m_status;
    std::filesystem::path m_folder;
    MemberSource m_member;
    RequestBase m_base;
    std::vector<KeptRecording> m_queue;
    Member m_for;
    int m_delivered = 0;
    int m_leftOver = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace brimlo::recording
