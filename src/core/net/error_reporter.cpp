/*
 * Delivers one error report per call. It builds a tagged body of user ID, code, date and
 * description, opens a Business connection with fail-over, sends a single Error frame and closes
 * the connection. m_sending keeps a report from starting another, and m_lost counts the reports
 * that were not delivered.
 */
#include "net/error_reporter.h"
#include "base/codes.h"

#include "base/clock.h"
#include "net/error_catalogue.h"
#include "net/message_io.h"
#include "text/cp949.h"

#include <cstdio>
#include <cstdlib>

namespace brimlo::net {

ErrorReporter::ErrorReporter(Connections& connections, std::function<std::string()> userId,
                             std::function<std::string()> clock, base::ExchangeGate* gate)
    : m_connections(connections), m_userId(std::move(userId)), m_clock(std::move(clock)), m_gate(gate) {}

int ErrorReporter::SendError(int code) {
    // The catalogue text is UTF-8 and is converted here, so both overloads send CP949.
    return SendError(code, text::toCp949(ErrorText(code)));
}

int ErrorReporter::SendError(int code, std::string_view cp949Text) {
#ifndef NDEBUG
    if (std::getenv("BRIMLO_ECHO_REPORTS"))
        std::fprintf(stderr, "report %d: %s\n", code, text::fromCp949(cp949Text).c_str());
#endif
    // A report about a failing report would only loop.
    if (m_sending)
        return code::ReportLost;
    // Each return below clears the flag again, so a failed report does not block the next one; a
    // nested call is refused without counting as lost.
    m_sending = true;
    std::string date = m_clock ? m_clock() : base::nowStamp14();
    std::string user = m_userId ? m_userId() : std::string();
    std::string head = "<UserID>" + user + "<Code>" + std::to_string(code) + "<ErrorDate>" + date + "<Desc>";
    // The frame holds 4086 body bytes; a long description (a whole received
    // frame, say) is cut rather than dropping the report.
    std::string body = head;
    // Example: a 60-byte head leaves room for the first 4026 bytes of the description.
    if (head.size() < kMaxSendBody)
        body.append(cp949Text.substr(0, kMaxSendBody - head.size()));
    else
        body.resize(kMaxSendBody);

    // The scope lasts until return, so it covers both the connect and the send.
    base::ExchangeScope exchange(m_gate);
    int socket = -1;
    int rc = m_connections.ConnectBusinessWithRetry(socket);
    if (rc != 0) {
        ++m_lost;
        m_sending = false;
        return rc;
    }
    std::string frame = buildFrame(msg::Error, body);
    int sent = SendAll(socket, frame.data(), frame.size());
    m_connections.CloseBusinessServer(socket);
    m_sending = false;
    if (sent != static_cast<int>(frame.size())) {
        ++m_lost;
        return code::ReportLost;
    }
    return 0;
}

} // namespace brimlo::net
