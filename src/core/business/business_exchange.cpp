#include "business/business_exchange.h"

#include "base/codes.h"
#include "text/cp949.h"

namespace brimlo::business {

bool errorReplyShown(int rc) {
    // 3001 and 3002 come back from an error reply whose dialog and status
    // the member has already seen, exactly like 9999: a report and a
    // "communication error" on top would only tell a wrong story.
    return rc == code::ErrorReplyShown || rc == code::ForcedLogout || rc == code::WrongId || rc == code::WrongPassword;
}

BusinessExchange::BusinessExchange(net::Connections& connections, net::MessageIo& io, net::ErrorSink& errors,
                                   ui::StatusLine& status, base::ExchangeGate* gate)
    : m_connections(connections), m_io(io), m_errors(errors), m_status(status), m_gate(gate) {}

namespace {
// Closes the exchange's connection and lowers the done flag however the
// exchange ends.
class ExchangeEnd {
public:
    ExchangeEnd(net::Connections& connections, bool* done) : m_connections(connections), m_done(done) {}
    ~ExchangeEnd() {
        if (socket >= 0)
            m_connections.CloseBusinessServer(socket);
        if (m_done)
            *m_done = false;
    }
    ExchangeEnd(const ExchangeEnd&) = delete;
    ExchangeEnd& operator=(const ExchangeEnd&) = delete;
    int socket = -1;

private:
    net::Connections& m_connections;
    bool* m_done;
};
} // namespace

int BusinessExchange::exchange(const BusinessRequest& request) {
    base::ExchangeScope scope(m_gate);
    ExchangeEnd end(m_connections, request.done);
    m_lastReceived.clear();

    if (m_connections.ConnectBusinessWithRetry(end.socket) != 0) {
        notify(request.noServer);
        return code::ConnectFailed;
    }
    if (int rc = m_io.BusinessSendMsg(end.socket, request.type, request.body); rc != 0) {
        notify(request.sendFailed);
        return rc;
    }
    if (request.afterSend) {
        if (int rc = request.afterSend(end.socket); rc != 0) {
            notify(request.sendFailed);
            return rc;
        }
    }

    net::RecvBuffer buffer;
    int rc = 0;
    if (request.done) {
        *request.done = false;
        // Each record comes in a frame of its own; an error reply or any
        // failure ends the loop, keeping the records already handled.
        do {
            rc = m_io.BusinessRecvMsg(end.socket, buffer);
        } while (rc == 0 && !*request.done);
    } else {
        rc = m_io.BusinessRecvMsg(end.socket, buffer);
        if (rc == 0 && request.afterReply)
            rc = request.afterReply(end.socket);
    }
    m_lastReceived = net::receivedText(buffer);
    if (rc != 0)
        handleReceiveFailure(request, rc, buffer);
    return rc;
}

void BusinessExchange::handleReceiveFailure(const BusinessRequest& request, int rc, const net::RecvBuffer&) {
    if (errorReplyShown(rc))
        return;
    // Socket failures up to 1004 say nothing the server could use.
    if (rc > code::SocketError && request.reportCode != 0) {
        m_errors.SendError(request.reportCode, text::format("%s: failure in %s. ret=[%d], %s=[%s]",
                                                            request.operation.c_str(), request.failedIn.c_str(), rc,
                                                            request.dataLabel.c_str(), m_lastReceived.c_str()));
    }
    if (rc > code::SocketError)
        notify(request.reportedFailure);
    notify(request.receiveFailed);
}

void BusinessExchange::notify(const std::optional<Notice>& notice) {
    if (notice)
        m_status.ShowStatus(notice->kind, notice->soundId, notice->text);
}

} // namespace brimlo::business
