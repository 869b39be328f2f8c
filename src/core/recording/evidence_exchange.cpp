/*
 * Runs the start-of-recording exchange with the Evidence server and reads its two replies.
 * startExchange checks that the serial can name the files, connects, sends the tag body and
 * receives. The receive dispatches to ResEvidenceInfo or ResEvidence, which the constructor
 * registers. ResEvidenceInfo leaves its block in m_reply and its verdict in m_accepted, and
 * startExchange reads both after the receive returns, so it clears them before receiving.
 * readEvidenceInfo and checkEvidenceOk stand on their own so the handlers and the upload share the
 * same parsing.
 */
#include "recording/evidence_exchange.h"

#include "base/codes.h"
#include "recording/evidence_layouts.h"
#include "text/cp949.h"

#include <evidence/evidence.h>

#include <algorithm>
#include <cstring>

namespace brimlo::recording {

namespace {

constexpr int kStatusKind = 5;
constexpr int kBadStillFlag = 2060;
constexpr int kBadOldDataFlag = 2061;
constexpr int kWrongAck = 2067;
constexpr int kBadParameters = 2023;
constexpr int kSealFailed = 3012;
constexpr int kForcedLogoutReport = 7004;
constexpr int kStartRecvFailed = 2183;

// The server's yes/no fields: "0" means yes, "1" means no, nothing else.
int yesNo(std::string_view value) {
    if (value == "0")
        return 1;
    if (value == "1")
        return 0;
    return -1;
}

} // namespace

// Example: serial "1234" in folder "/data" gives "/data/12340000s.avi", 19 characters, which must
// stay below EVI_PATH_SIZE so the terminator fits. An empty serial, one without room for a
// terminator in the prefix field, or one with any non-digit is refused before the path is built.
bool recordingNamesFit(const std::filesystem::path& folder, std::string_view serial) {
    if (serial.empty() || serial.size() >= TRQ_PREFIX_SIZE)
        return false;
    if (!std::all_of(serial.begin(), serial.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // The longest name is a still file "<serial>NNNNs.avi"; the path field
    // keeps a terminator.
    const std::string longest = (folder / (std::string(serial) + "0000s.avi")).string();
    return longest.size() < EVI_PATH_SIZE;
}

int readEvidenceInfo(std::string_view body, net::ErrorSink& errors, StartParams& out) {
    // Cleared first, so a refused body never leaves fields of an earlier reply in `out`.
    out = StartParams{};
    net::TagValues v;
    int rc = net::readTagValueBody(evidenceInfoLayout(), body, errors, v);
    if (rc != 0)
        return rc;
    CaptureParams& p = out.params;
    p.Width = net::toInt(v.value(info::Width));
    p.Height = net::toInt(v.value(info::Height));
    p.iFramePerSecond = net::toInt(v.value(info::FramesPerSecond));
    p.iStillShotPeriod = net::toInt(v.value(info::StillShot));

    // This flag decides whether coordinates are read: server "0" (full size) gives 1, and the
    // coordinate list is then ignored.
    const int fullSize = yesNo(v.value(info::StillFullSize));
    if (fullSize < 0)
        return kBadStillFlag; // the receive reports it
    p.StillFullSize = fullSize;

    // IsOldData is fetched here but converted only at the end, so an empty last value is reported
    // as an unclosed tag before any coordinate is parsed.
    const std::string_view oldData = v.value(info::IsOldData);
    if (oldData.empty()) {
        // The body stopped right after the last tag.
        errors.SendError(code::UnclosedTag, text::formatCp949("ResEvidenceInfo: 마지막 까지 '>'가 나오지 않았다. "
                                                              "DelimiterCount=[%d], Delimiter=[%s]",
                                                              v.recognised(), "IsOldData"));
        return code::UnclosedTag;
    }

    if (fullSize == 0) {
        // Each comma ends a number; the list's last number counts without
        // one too, as a server that writes "10,20,300,400" means four.
        const std::string_view list = v.value(info::StillCoordinates);
        // Trace of "10,20,,400": 10 and 20 fill the first two slots, the empty field between two
        // commas still takes the third, and 400 ends the list without a comma. A trailing comma
        // adds nothing, and numbers after the fourth are never read.
        int stored = 0;
        std::size_t start = 0;
        while (start < list.size() && stored < 4) {
            std::size_t comma = list.find(',', start);
            const std::size_t end = comma == std::string_view::npos ? list.size() : comma;
            const std::string_view number = list.substr(start, end - start);
            // The report quotes at most 32 characters of the refused number, so an overlong field
            // cannot swell the report.
            if (number.size() > kMaxCoordinateChars) {
                errors.SendError(kBadStillFlag,
                                 text::formatCp949("ResEvidenceInfo: StillCoordinates too long. Value=[%.*s]",
                                                   static_cast<int>(std::min<std::size_t>(number.size(), 32)),
                                                   number.data()));
                return kBadStillFlag;
            }
            // A field followed by a comma takes a slot even when empty, so the numbers after it
            // keep their positions.
            if (comma != std::string_view::npos || !number.empty())
                p.StillCoordinates[stored++] = net::toInt(number);
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    }

    const int old = yesNo(oldData);
    if (old < 0)
        return kBadOldDataFlag; // the receive reports it
    // Server "0" (yes) yields old == 1, so oldData is true only for a "0".
    out.oldData = old == 1;
    return 0;
}

// Accepts only the exact text kEvidenceOk. The length is checked first, so body[0] is never read
// on an empty body. Then the opening '<', the first '>' and the tag name are checked in turn.
int checkEvidenceOk(std::string_view body, net::ErrorSink& errors) {
    if (body.size() != kEvidenceOk.size())
        return code::BodyTooLong;
    if (body[0] != '<') {
        errors.SendError(code::NoStartDelimiter,
                         text::format("ResEvidence: Start delimiter mismatch('<'). data[0]=[%02x]",
                                      static_cast<unsigned char>(body[0])));
        return code::NoStartDelimiter;
    }
    const std::size_t close = body.find('>');
    if (close == std::string_view::npos) {
        errors.SendError(code::UnclosedTag,
                         text::formatCp949("ResEvidence: 마지막 까지 '>'가 나오지 않았다. Delimiter=[%s]",
                                           net::printableTag(body.substr(1)).c_str()));
        return code::UnclosedTag;
    }
    // Example: "<Evidence>OK" has the right length, but its tag is "Evidence" and text follows the
    // '>', so it gives kWrongAck.
    if (body.substr(1, close - 1) != "EvidenceOK" || close + 1 != body.size())
        return kWrongAck;
    return 0;
}

EvidenceExchange::EvidenceExchange(net::Connections& connections, net::MessageIo& io, net::ErrorSink& errors,
                                   ui::StatusLine& status)
    : m_connections(connections), m_io(io), m_errors(errors), m_status(status) {
    // The handlers capture `this`, which is why the destructor must clear both entries before the
    // object goes.
    m_io.evidenceHandlers().set(net::msg::EvidenceInfo, "ResEvidenceInfo",
                                [this](std::string_view b) { return ResEvidenceInfo(b); });
    m_io.evidenceHandlers().set(net::msg::EvidenceResult, "ResEvidence",
                                [this](std::string_view b) { return ResEvidence(b); });
}

EvidenceExchange::~EvidenceExchange() {
    m_io.evidenceHandlers().clear(net::msg::EvidenceInfo);
    m_io.evidenceHandlers().clear(net::msg::EvidenceResult);
}

void EvidenceExchange::setCallbacks(CaptureErrorCallback onError, CaptureProgressCallback onProgress) {
    m_onError = onError;
    m_onProgress = onProgress;
}

int EvidenceExchange::ResEvidenceInfo(std::string_view body) {
    // Cleared first: a body this handler refuses leaves m_accepted false, and startExchange turns
    // that into kBadParameters.
    m_accepted = false;
    StartParams read;
    const int rc = readEvidenceInfo(body, m_errors, read);
    // Even a partly read block is kept for lastReply; only m_accepted says whether it counts.
    m_reply = read;
    if (rc != 0)
        return rc;
    // The callbacks go in only after a full read, so no block missing them ever counts as
    // accepted.
    m_reply.params.CB_NotifyError = m_onError;
    m_reply.params.OnCaptureProgress = m_onProgress;
    m_accepted = true;
    return 0;
}

int EvidenceExchange::ResEvidence(std::string_view body) {
    const int rc = checkEvidenceOk(body, m_errors);
    m_ackOk = rc == 0;
    return rc;
}

int EvidenceExchange::startExchange(const StartRequest& request, StartParams& out) {
    // Checked before connecting, so a serial that cannot name the files costs no connection; the
    // report quotes at most 32 of its characters.
    if (!recordingNamesFit(m_folder, request.serial)) {
        m_errors.SendError(kSealFailed,
                           text::formatCp949("CaptureStart: 녹화 파일 이름을 만들 수 없다. Serial#=[%.*s]",
                                             static_cast<int>(std::min<std::size_t>(request.serial.size(), 32)),
                                             request.serial.data()));
        return kSealFailed;
    }

    int rc = m_connections.ConnectWithRetry(net::kEvidence);
    if (rc != 0) {
        m_status.ShowStatus(kStatusKind, 211, "녹화 서버 이상. 잠시 후에 녹화해주세요");
        return rc;
    }
    // evidenceType is written as a single character, 'S' or 'B' as StartRequest describes.
    const std::string body = text::format("<OTP>%s<UserID>%s<Serial#>%s<EvidenceType>%c", request.otp.c_str(),
                                          request.userId.c_str(), request.serial.c_str(), request.evidenceType);
    rc = m_io.SendMsg(net::msg::EvidenceStart, body);
    if (rc != 0) {
        m_status.ShowStatus(kStatusKind, 212, "녹화 서버 통신 이상발생(SEND)");
        // Each path out after the connection opened closes it, so the next exchange connects
        // afresh.
        m_connections.CloseServer(net::kEvidence);
        return rc;
    }

    // Only a reply read in full by this exchange's own receive counts.
    m_accepted = false;
    // Reset before the receive, so a block left by an earlier reply can never pass the check
    // below.
    m_reply = StartParams{};
    net::RecvBuffer buffer{};
    rc = m_io.RecvEvidenceMsg(buffer);
    if (rc != 0) {
        // After an error reply the connection is closed with no status line or report of its own.
        if (rc == code::ErrorReplyShown) {
            m_connections.CloseServer(net::kEvidence);
            return rc;
        }
        // A login from elsewhere: the error reply has already logged the
        // member out; the report says the recording went with it.
        if (rc == code::ForcedLogout)
            m_errors.SendError(kForcedLogoutReport);
        m_status.ShowStatus(kStatusKind, 213, "녹화 서버 통신 이상발생(RECV)");
        m_errors.SendError(kStartRecvFailed,
                           text::format("CaptureStart: failure in RecvEvidenceMsg. ret=[%d], type=[%d], data=[%s]", rc,
                                        request.captureMode, net::receivedText(buffer).c_str()));
        m_connections.CloseServer(net::kEvidence);
        return rc;
    }
    m_connections.CloseServer(net::kEvidence);

    // A reply with F/S 0 and StillShot 0 would capture neither video nor stills, so it is refused
    // like an unaccepted one.
    if (!m_accepted || (m_reply.params.iFramePerSecond == 0 && m_reply.params.iStillShotPeriod == 0)) {
        m_errors.SendError(kBadParameters,
                           text::formatCp949("CaptureStart: 녹화 모듈 설정 오류발생. iFramePerSecond=[%d]. "
                                             "iStillShotPeriod=[%d]",
                                             m_reply.params.iFramePerSecond, m_reply.params.iStillShotPeriod));
        m_status.ShowStatus(kStatusKind, 227, "녹화 모듈 설정 오류발생. 잠시후 다시 녹화해 주세요");
        return kBadParameters;
    }
    out = m_reply;
    // recordingNamesFit already kept the serial shorter than TRQ_PREFIX_SIZE, so the serial and
    // its terminator both fit the prefix field.
    std::memcpy(out.params.FilePrefix, request.serial.data(), request.serial.size());
    out.params.FilePrefix[request.serial.size()] = '\0';
    return 0;
}

} // namespace brimlo::recording
