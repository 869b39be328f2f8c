#pragma once

#include "local_log/local_log.h"
#include "net/error_sink.h"

#include <functional>
#include <string>
#include <vector>

namespace brimlo::local_log {

// Every error report, on its way to wherever reports go, also into the
// local log: code and text, redacted, in UTF-8. Logins and logouts are
// written with the same log (`session`).
class ReportLog : public net::ErrorSink {
public:
    // `secrets` names what must never be written even outside a tag (the
    // password and one-time token of the member logged in); may be empty.
    ReportLog(net::ErrorSink& inner, LocalLog& log, std::function<std::vector<std::string>()> secrets = {});

    int SendError(int code) override;
    int SendError(int code, std::string_view cp949Text) override;

    // "login ID=..." or "logout ID=..." (the ID in CP949).
    void session(bool loggedIn, std::string_view cp949UserId);

private:
    void writeCp949(const std::string& cp949Line);

    net::ErrorSink& m_inner;
    LocalLog& m_log;
    std::function<std::vector<std::string>()> m_secrets;
};

} // namespace brimlo::local_log
