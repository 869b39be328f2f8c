#pragma once

#include "base/exchange_gate.h"
#include "net/connections.h"
#include "net/error_sink.h"

#include <functional>
#include <string>

namespace brimlo::net {

// Sends error reports to the server: one Business connection per report,
// closed right after sending; no reply is read.
class ErrorReporter : public ErrorSink {
public:
    // `userId` gives the member's ID (CP949), or before the first login the
    // ID stored in the settings.
    ErrorReporter(Connections& connections, std::function<std::string()> userId,
                  std::function<std::string()> clock = {}, base::ExchangeGate* gate = nullptr);

    int SendError(int code) override;
    int SendError(int code, std::string_view cp949Text) override;

    // Reports that could not be delivered; kept only as a count for the
    // debug build's diagnostics.
    int lostReports() const { return m_lost; }

private:
    Connections& m_connections;
    std::function<std::string()> m_userId;
    std::function<std::string()> m_clock;
    base::ExchangeGate* m_gate = nullptr;
    int m_lost = 0;
    bool m_sending = false;
};

} // namespace brimlo::net
