#include "local_log/report_log.h"

#include "local_log/redaction.h"
#include "net/error_catalogue.h"
#include "text/cp949.h"

namespace brimlo::local_log {

ReportLog::ReportLog(net::ErrorSink& inner, LocalLog& log, std::function<std::vector<std::string>()> secrets)
    : m_inner(inner), m_log(log), m_secrets(std::move(secrets)) {}

void ReportLog::writeCp949(const std::string& cp949Line) {
    try {
        std::string line = text::fromCp949(redact(cp949Line, m_secrets ? m_secrets() : std::vector<std::string>{}));
        // Received bytes may hold anything; the log keeps one line per entry
        // and no terminal controls.
        for (char& c : line)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                c = '?';
        m_log.write(line);
    } catch (...) {
        // The log is a help, never a reason for a report to be lost.
    }
}

int ReportLog::SendError(int code) {
    writeCp949("report " + std::to_string(code) + ": " + text::toCp949(net::ErrorText(code)));
    return m_inner.SendError(code);
}

int ReportLog::SendError(int code, std::string_view cp949Text) {
    writeCp949("report " + std::to_string(code) + ": " + std::string(cp949Text));
    return m_inner.SendError(code, cp949Text);
}

void ReportLog::session(bool loggedIn, std::string_view cp949UserId) {
    writeCp949(std::string(loggedIn ? "login" : "logout") + " ID=" + std::string(cp949UserId));
}

} // namespace brimlo::local_log
