#pragma once

#include "base/exchange_gate.h"
#include "net/connections.h"
#include "net/error_sink.h"
#include "net/message_io.h"
#include "ui/status_line.h"

#include <functional>
#include <optional>
#include <string>

namespace brimlo::business {

// The notice every Business sender gives when the exchange failed.
inline constexpr const char* kCommErrorText = "서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요";

// A status-line notice: kind, sound id, UTF-8 text.
struct Notice {
    int kind = 0;
    int soundId = 0;
    std::string text;
};

inline Notice commErrorNotice() {
    return {3, 107, kCommErrorText};
}

// One Business request as its sender describes it. The sender formats the
// body; the exchange does the rest and the failure handling every sender
// shares, with the sender's own code, text and notices.
struct BusinessRequest {
    int type = 0;     // request type byte
    std::string body; // CP949 tag-value body
    // The sender's name at the front of its failure text, as in
    // "<operation>: failure in <failedIn>. ret=[%d], <dataLabel>=[%s]".
    std::string operation;
    std::string failedIn = "BusinessRecvMsg";
    std::string dataLabel = "data";
    // The sender's error-report code for a failed receive (above 1004 only).
    int reportCode = 0;
    // Shown when no server answers; none for senders that stay quiet.
    std::optional<Notice> noServer = commErrorNotice();
    // Shown when the request could not be sent.
    std::optional<Notice> sendFailed;
    // Shown after any other failed receive (the server's own error replies
    // excepted: they have been shown).
    std::optional<Notice> receiveFailed = commErrorNotice();
    // Shown before receiveFailed when the failure was one worth reporting
    // (above 1004), for senders that tell those apart.
    std::optional<Notice> reportedFailure;
    // More bytes for the same connection after the request frame and before
    // the reply (a registration's pictures); 0 or the send failure, which
    // ends the exchange like a failed request.
    std::function<int(int socket)> afterSend;
    // Multi-record replies: the handlers raise this flag with the last
    // record; the exchange receives until then. Null: one reply.
    bool* done = nullptr;
    // Single replies: reads what follows the reply on the same connection
    // (a detail's pictures) once the reply was handled; its result becomes
    // the exchange's.
    std::function<int(int socket)> afterReply;
};

// The Business exchange every sender uses: connect with fail-over, send one
// request, receive its reply or replies, close; the whole of it holds the
// view's exchange gate, and the connection is closed on every path.
class BusinessExchange {
public:
    BusinessExchange(net::Connections& connections, net::MessageIo& io, net::ErrorSink& errors, ui::StatusLine& status,
                     base::ExchangeGate* gate);

    // Returns 0 once the replies were handled, 1001 when no server answered,
    // the send failure, or the receive's result (9999, 9001, 3001, 3002 when
    // the server's error reply has been shown; anything else a failure,
    // already reported and told as the request says).
    int exchange(const BusinessRequest& request);

    // The text the last receive left in the buffer (for a sender's own
    // failure texts).
    const std::string& lastReceived() const { return m_lastReceived; }

private:
    void handleReceiveFailure(const BusinessRequest& request, int rc, const net::RecvBuffer& buffer);
    void notify(const std::optional<Notice>& notice);

    net::Connections& m_connections;
    net::MessageIo& m_io;
    net::ErrorSink& m_errors;
    ui::StatusLine& m_status;
    base::ExchangeGate* m_gate;
    std::string m_lastReceived;
};

// An error reply the handler has read and shown: the sender adds nothing.
bool errorReplyShown(int rc);

} // namespace brimlo::business
