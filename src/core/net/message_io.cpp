/*
 * Frames, sends and receives the messages of the Agent, Evidence and Business channels, and hands
 * each received body to the handler registered for its type. A frame is a five-byte header (type,
 * major version 1, minor version 0, total length high byte, then low byte), followed by the body
 * and kEndMarkSize bytes of 0xFF. Sends go through sendFrame, which refuses an oversized body
 * rather than cutting it. Receives go through receiveFrame, which checks the header and reads the
 * rest into the same buffer. Failures worth reporting go to the ErrorSink.
 */
#include "net/message_io.h"
#include "base/codes.h"

#include "text/cp949.h"

#include <cstring>

namespace brimlo::net {

std::size_t writeFrame(char* out, int type, std::string_view body) {
    // The length counts the header and the end mark; example: a total of 300 is written as the
    // bytes 1 and 44, that is 1*256+44.
    const std::size_t total = body.size() + kHeaderSize + kEndMarkSize;
    out[0] = static_cast<char>(type);
    out[1] = 0x01;
    out[2] = 0x00;
    out[3] = static_cast<char>(total / 256);
    out[4] = static_cast<char>(total % 256);
    if (!body.empty())
        std::memcpy(out + kHeaderSize, body.data(), body.size());
    // The end mark is written even after an empty body, so every frame ends with it.
    std::memset(out + kHeaderSize + body.size(), 0xFF, kEndMarkSize);
    return total;
}

std::string buildFrame(int type, std::string_view body) {
    // An oversized body gives an empty string, never a cut frame.
    if (body.size() > kMaxSendBody)
        return {};
    std::string frame(body.size() + kHeaderSize + kEndMarkSize, '\0');
    writeFrame(frame.data(), type, body);
    return frame;
}

namespace {
// The error-reply handler returns the codes of the replies it has read and
// shown; anything else is the reader's code for a body it could not read.
bool errorReplyWasRead(int result) {
    return result == code::WrongId || result == code::WrongPassword || result == code::ForcedLogout;
}
} // namespace

std::string receivedText(const RecvBuffer& buffer) {
    // The text stops at the first NUL or at the buffer end; receiveFrame zero-fills the buffer, so
    // this falls right after the bytes that were received.
    std::string s(buffer.data(), strnlen(buffer.data(), buffer.size()));
    // At most kEndMarkSize trailing 0xFF bytes are removed, which strips the end mark.
    for (std::size_t i = 0; i < kEndMarkSize && !s.empty() && static_cast<unsigned char>(s.back()) == 0xFF; ++i)
        s.pop_back();
    return s;
}

void DispatchTable::set(int type, std::string name, Handler handler) {
    // The type is cut to one byte, so -1 and 255 share a slot; setting a type again replaces its
    // entry.
    m_entries[static_cast<std::uint8_t>(type)] = Entry{std::move(name), std::move(handler)};
}

void DispatchTable::clear(int type) {
    m_entries[static_cast<std::uint8_t>(type)] = Entry{};
}

const DispatchTable::Entry* DispatchTable::find(int type) const {
    const Entry& e = m_entries[static_cast<std::uint8_t>(type)];
    // A cleared or never-set slot has no handler and counts as missing.
    return e.handler ? &e : nullptr;
}

MessageIo::MessageIo(Connections& connections, ErrorSink& errors) : m_connections(connections), m_errors(errors) {}

int MessageIo::sendFrame(int socket, int type, std::string_view body, const char* op) {
    // The report gives a sent length of 0 and the length the whole frame would have had.
    if (body.size() > kMaxSendBody) {
        // The frame buffer cannot hold it; sending part of a request would
        // be worse than sending none.
        std::string t = text::format("%s: failure in send. send len=[%d], original len=[%d]", op, 0,
                                     static_cast<int>(body.size() + kHeaderSize + kEndMarkSize));
        m_errors.SendError(code::SendIncomplete, t);
        return code::SendIncomplete;
    }
    // Framing on the stack keeps the hot path free of allocations.
    char frame[kFrameBuffer];
    const std::size_t total = writeFrame(frame, type, body);

    int sent = SendAll(socket, frame, total);
    // Time-outs and socket errors are returned without a report; only a short send is reported.
    if (sent < 0)
        return lastErrorWasTimeout() ? code::Timeout : code::SocketError;
    if (static_cast<std::size_t>(sent) != total) {
        std::string t =
            text::format("%s: failure in send. send len=[%d], original len=[%d]", op, sent, static_cast<int>(total));
        m_errors.SendError(code::SendIncomplete, t);
        return code::SendIncomplete;
    }
    return 0;
}

int MessageIo::SendMsg(int type, std::string_view body) {
    // Only the two Evidence upload types use the Evidence socket; every other type, known or not,
    // goes to the Agent socket.
    int socket = (type == msg::EvidenceStart || type == msg::EvidenceFile) ? m_connections.evidenceSocket
                                                                           : m_connections.agentSocket;
    return sendFrame(socket, type, body, "SendMsg");
}

bool isBusinessRequestType(int type) {
    switch (type) {
    case msg::EventRequest:
    case msg::AutoReg:
    case msg::Search:
    case msg::DetailSearch:
    case msg::FavSearch:
    case msg::ServiceTime:
    case msg::SendNote:
    case msg::Decision:
    case msg::AuthCode:
    case msg::InputAuthCode:
    case msg::UnderTaking:
    case msg::Transfer:
    case msg::Complaint:
    case msg::Error:
        return true;
    default:
        return false;
    }
}

int MessageIo::BusinessSendMsg(int socket, int type, std::string_view body) {
    // A type missing from the Business list is sent as type 0 rather than refused.
    return sendFrame(socket, isBusinessRequestType(type) ? type : 0, body, "BusinessSendMsg");
}

int MessageIo::receiveFrame(const char* op, int socket, RecvBuffer& buffer, int& type, int& bodyLength, bool& endMark,
                            bool upperHexInVersion) {
    // Zero-filling lets receivedText find where the bytes read below end.
    buffer.fill(0);
    unsigned char* b = reinterpret_cast<unsigned char*>(buffer.data());
    const ReceiveLimit limit = m_connections.receiveLimit(socket);
    // Results are handled as -1 for a time-out, 0 or -2 for a closed or failed socket (returned
    // unreported), and otherwise the count of bytes read.
    int n = ReceiveExact(socket, b, kHeaderSize, limit);
    if (n == -1) {
        m_errors.SendError(code::Timeout,
                           text::format("%s: failure in recv. WSAGetLastError()=[%d]", op, lastSocketError()));
        return code::Timeout;
    }
    if (n == 0 || n == -2)
        return code::SocketError;
    if (n != static_cast<int>(kHeaderSize)) {
        m_errors.SendError(code::HeaderIncomplete,
                           text::format("%s: failure in recv. WSAGetLastError()=[%d]", op, lastSocketError()));
        return code::HeaderIncomplete;
    }
    type = b[0];
    // Example: length bytes 0x01 and 0x2C give 300, of which 295 follow the header.
    int frameLength = b[3] * 256 + b[4];
    if (b[1] != 0x01) {
        // upperHexInVersion only changes the case of the received byte in the report; the Agent
        // channel passes false, while Business and Evidence pass true.
        m_errors.SendError(2001, text::format(upperHexInVersion
                                                  ? "%s: Major version mismatch. origin version=[%02x], msg[1]=[%02X]"
                                                  : "%s: Major version mismatch. origin version=[%02x], msg[1]=[%02x]",
                                              op, 1, b[1]));
        return 2001;
    }
    if (b[2] != 0x00) {
        m_errors.SendError(2002, text::format(upperHexInVersion
                                                  ? "%s: Minor version mismatch. origin version=[%02x], msg[2]=[%02X]"
                                                  : "%s: Minor version mismatch. origin version=[%02x], msg[2]=[%02x]",
                                              op, 0, b[2]));
        return 2002;
    }
    int want = frameLength - static_cast<int>(kHeaderSize);
    // A length that does not reach past the header is returned as a socket error with no report.
    if (want <= 0)
        return code::SocketError; // nothing to receive: the peer sent no usable frame
    if (want > static_cast<int>(kFrameBuffer)) {
        // The buffer takes 4096 bytes after the header; a longer frame is
        // refused before a byte of it is read.
        m_errors.SendError(code::FrameIncomplete,
                           text::format("%s: failure in recv. frame len=[%d] exceeds buffer len=[%d]", op, frameLength,
                                        static_cast<int>(kFrameBuffer + kHeaderSize)));
        return code::FrameIncomplete;
    }
    // The rest is read from offset 0, over the header, so the body starts at buffer.data(); both
    // reads use one limit and therefore one deadline.
    n = ReceiveExact(socket, b, static_cast<std::size_t>(want), limit);
    if (n == -1) {
        m_errors.SendError(code::Timeout,
                           text::format("%s: failure in recv. WSAGetLastError()=[%d]", op, lastSocketError()));
        return code::Timeout;
    }
    if (n == 0 || n == -2)
        return code::SocketError;
    if (n != want) {
        m_errors.SendError(code::FrameIncomplete,
                           text::format("%s: failure in recv. WSAGetLastError()=[%d]", op, lastSocketError()));
        return code::FrameIncomplete;
    }
    if (n < static_cast<int>(kEndMarkSize)) {
        // Shorter than an end mark: there is no body to hand to a handler.
        m_errors.SendError(
            code::FrameIncomplete,
            text::format("%s: failure in recv. frame len=[%d] is shorter than a frame", op, frameLength));
        return code::FrameIncomplete;
    }
    // The last kEndMarkSize bytes are taken as the end mark. A frame whose tail is not all 0xFF is
    // still dispatched, without those bytes, and only tells the caller that more frames follow.
    bodyLength = n - static_cast<int>(kEndMarkSize);
    endMark = true;
    for (int i = bodyLength; i < n; ++i)
        if (b[i] != 0xFF)
            endMark = false;
    return 0;
}

int MessageIo::receiveDispatch(Channel channel, int socket, RecvBuffer& buffer) {
    // Agent and Business share this loop; the channel chooses the operation name in reports, the
    // handler-failure code and the dispatch table.
    const bool agent = channel == Channel::Agent;
    const char* op = agent ? "RecvAgentMsg" : "BusinessRecvMsg";
    const int failCode = agent ? code::AgentHandlerFailed : code::BusinessHandlerFailed;
    DispatchTable& table = agent ? m_agent : m_business;

    // A frame without the end mark is followed by further frames until one
    // carries it; a failure ends the receive at once so it is never hidden.
    for (;;) {
        int type = 0, bodyLength = 0;
        bool endMark = false;
        int rc = receiveFrame(op, socket, buffer, type, bodyLength, endMark, !agent);
        if (rc != 0)
            return rc;
        std::string_view body(buffer.data(), static_cast<std::size_t>(bodyLength));

        const DispatchTable::Entry* entry = table.find(type);
        int result;
        if (!entry) {
            // Unknown to this channel: not dispatched, and the byte count
            // makes every caller treat it as a failure.
            return bodyLength + static_cast<int>(kEndMarkSize);
        }
        // A kind left by an earlier reply must not run a cycle for this one.
        m_businessKind = 0;
        // The body view stays valid only until the next receiveFrame refills the buffer.
        result = entry->handler(body);
        // An Error reply ends the receive whatever its end mark. A result of 0 means the reply was
        // shown and becomes ErrorReplyShown, a code the handler has read passes through
        // unreported, and any other result is reported.
        if (type == msg::Error) {
            if (result == 0)
                return code::ErrorReplyShown;
            if (!errorReplyWasRead(result))
                m_errors.SendError(failCode, text::format("%s: failure in %s. ret=[%d], msg=[%.*s]", op,
                                                          entry->name.c_str(), result, bodyLength, buffer.data()));
            return result;
        }
        if (result != 0) {
            m_errors.SendError(failCode, text::format("%s: failure in %s. ret=[%d], msg=[%.*s]", op,
                                                      entry->name.c_str(), result, bodyLength, buffer.data()));
            return result;
        }
        // Only a successful EndCycle on Agent or SearchResult on Business sets m_cycleComplete;
        // nothing in this loop clears it.
        if (agent && type == msg::EndCycle)
            m_cycleComplete = true;
        if (!agent && type == msg::SearchResult)
            m_cycleComplete = true;
        if (!agent && type == msg::BusinessOk) {
            int kind = m_businessKind;
            m_businessKind = 0;
            // Only kinds 1, 3, 4 and 5 set while this reply's handler ran start a cycle, and only
            // when m_runCycleNow is set; the kind is cleared first so the cycle cannot act on it
            // again.
            if ((kind == 1 || kind == 3 || kind == 4 || kind == 5) && m_runCycleNow) {
                // The server has accepted the action: that is the result of
                // this receive. A cycle that fails here has shown its own
                // notice, as every cycle does; it is reported, and must not
                // turn an accepted payment into a communication error.
                const std::string replied(body);
                // replied is copied before the cycle runs, so the report quotes this reply
                // whatever the cycle does with the buffer.
                const int cycle = m_runCycleNow();
                if (cycle != 0) {
                    m_errors.SendError(code::BusinessHandlerFailed,
                                       text::format("BusinessRecvMsg: failure in ReqCycle. ret=[%d], msg=[%s]", cycle,
                                                    replied.c_str()));
                }
            }
        }
        // Without the end mark the loop reads the next frame; result is 0 at this point.
        if (endMark)
            return result;
    }
}

int MessageIo::RecvAgentMsg(RecvBuffer& buffer) {
    // Agent replies always come from the stored Agent socket, while Business replies come from the
    // socket the caller passes.
    return receiveDispatch(Channel::Agent, m_connections.agentSocket, buffer);
}

int MessageIo::BusinessRecvMsg(int socket, RecvBuffer& buffer) {
    return receiveDispatch(Channel::Business, socket, buffer);
}

// Reads a single frame and does not look at the end mark; handler failures other than on an Error
// reply are reported but still return 0.
int MessageIo::RecvEvidenceMsg(RecvBuffer& buffer) {
    int type = 0, bodyLength = 0;
    bool endMark = false;
    int rc = receiveFrame("RecvEvidenceMsg", m_connections.evidenceSocket, buffer, type, bodyLength, endMark, true);
    if (rc != 0)
        return rc;
    std::string_view body(buffer.data(), static_cast<std::size_t>(bodyLength));
    const DispatchTable::Entry* entry = m_evidence.find(type);
    if (type == msg::Error) {
        // An Error frame with no registered handler still counts as shown.
        if (!entry)
            return code::ErrorReplyShown;
        int r = entry->handler(body);
        if (r == 0)
            return code::ErrorReplyShown;
        if (!errorReplyWasRead(r))
            m_errors.SendError(code::EvidenceHandlerFailed,
                               text::format("RecvEvidenceMsg: failure in %s. ret=[%d], msg=[%.*s]", entry->name.c_str(),
                                            r, bodyLength, buffer.data()));
        return r;
    }
    // Types other than EvidenceInfo and EvidenceResult are dropped even when a handler is
    // registered for them.
    if (type != msg::EvidenceInfo && type != msg::EvidenceResult)
        return 0; // the Evidence channel ignores what it does not know
    if (!entry)
        return 0;
    int r = entry->handler(body);
    if (r != 0) {
        m_errors.SendError(code::EvidenceHandlerFailed,
                           text::format("RecvEvidenceMsg: failure in %s. ret=[%d], msg=[%.*s]", entry->name.c_str(), r,
                                        bodyLength, buffer.data()));
    }
    return 0;
}

} // namespace brimlo::net
