#pragma once

#include "net/connections.h"
#include "net/error_sink.h"
#include "net/message_io.h"
#include "ui/status_line.h"

#include <trqcapture/trqcapture.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace brimlo::recording {

// What the recording-parameters reply gives a recording: the block for the
// capture component and whether the server already holds data of the trade.
struct StartParams {
    CaptureParams params{};
    bool oldData = false;
};

// The trade to record and who records it. Texts in CP949.
struct StartRequest {
    std::string otp;
    std::string userId;
    std::string serial;    // decimal digits, also the files' name prefix
    char evidenceType = 0; // 'S' selling tree, 'B' buying tree
    int captureMode = 0;   // 2 mouse, 1 hotkey: only for reports
};

// The start-of-recording exchange with the Evidence server and the two
// reply handlers of the Evidence channel. The handlers are registered on
// the view's Evidence dispatch table for as long as this object lives.
class EvidenceExchange {
public:
    EvidenceExchange(net::Connections& connections, net::MessageIo& io, net::ErrorSink& errors, ui::StatusLine& status);
    ~EvidenceExchange();
    EvidenceExchange(const EvidenceExchange&) = delete;
    EvidenceExchange& operator=(const EvidenceExchange&) = delete;

    // The capture component's callbacks, written into the block only by a
    // reply that was read in full.
    void setCallbacks(CaptureErrorCallback onError, CaptureProgressCallback onProgress);

    // The folder the capture component writes into; a recording whose file
    // names would not fit the evidence library's path field is refused
    // before anything is sent.
    void setEvidenceFolder(std::filesystem::path folder) { m_folder = std::move(folder); }

    // Asks whether the member may record the trade and with which
    // parameters. 0 with `out` filled (prefix included, callbacks
    // installed); a connection, send or receive result; 9999 after an error
    // reply; 2023 when no usable parameters arrived (a reply of another
    // type, or one its handler refused), so a capture never starts with a
    // block left over from an earlier reply or without its callbacks; 3012
    // for a serial that cannot name the recording's files.
    int startExchange(const StartRequest& request, StartParams& out);

    // Reply handlers. ResEvidenceInfo fills the current block;
    // ResEvidence checks the acknowledgement.
    int ResEvidenceInfo(std::string_view body);
    int ResEvidence(std::string_view body);

    // The block and flag the last parameters reply left.
    const StartParams& lastReply() const { return m_reply; }
    bool replyAccepted() const { return m_accepted; }
    bool lastAckOk() const { return m_ackOk; }

private:
    net::Connections& m_connections;
    net::MessageIo& m_io;
    net::ErrorSink& m_errors;
    ui::StatusLine& m_status;
    std::filesystem::path m_folder;
    CaptureErrorCallback m_onError = nullptr;
    CaptureProgressCallback m_onProgress = nullptr;
    StartParams m_reply;
    bool m_accepted = false;
    bool m_ackOk = false;
};

// The acknowledgement check on its own: the evidence upload runs it on its
// own connection. 0, 2300, 2075, 2067 or 2077 (reported where the rules say).
int checkEvidenceOk(std::string_view body, net::ErrorSink& errors);

// Reads a recording-parameters body into `out` (cleared first). 0 or the
// handler's code; nothing but `out` is touched.
int readEvidenceInfo(std::string_view body, net::ErrorSink& errors, StartParams& out);

// Whether a serial can name the files of a recording in `folder`: plain
// digits that fit the prefix field, and the longest file name within the
// evidence library's path field.
bool recordingNamesFit(const std::filesystem::path& folder, std::string_view serial);

} // namespace brimlo::recording
