/*
 * Writes one JSON object per line to a file opened in append mode, each stamped with local time to
 * the millisecond, the connection id and the channel name. The public methods each build a line
 * for one kind of event and pass it to write(), which serialises it and appends it under the
 * mutex. When open() was never called or failed, every method returns without doing anything.
 */
#include "journal.h"

#include "base/clock.h"
#include "text/cp949.h"
#include "wire.h"

#include <chrono>
#include <cstdio>

namespace brimlo::sim {

namespace {

// Milliseconds are taken from the same clock reading as the seconds, so the fraction always
// belongs to the printed second; the time is local, via localtime_r.
std::string isoNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
    return buf;
}

std::string hexType(int type) {
    char buf[8];
    // Only the low byte is shown, so 0x1F1 prints as "0xF1".
    std::snprintf(buf, sizeof buf, "0x%02X", type & 0xFF);
    return buf;
}

} // namespace

bool Journal::open(const std::string& path, std::string* error) {
    // Append mode keeps the lines of earlier runs; binary stops any newline translation.
    m_out.open(path, std::ios::app | std::ios::binary);
    if (!m_out) {
        if (error)
            *error = "cannot open journal " + path;
        return false;
    }
    return true;
}

void Journal::write(nlohmann::json line) {
    if (!m_out.is_open())
        return;
    // Received bytes may be anything; replace what is not UTF-8 rather than
    // lose the line.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(m_mutex);
    m_out << text << '\n';
    // Flushed after each line, so a reader following the file, or a run that is killed, sees only
    // whole lines.
    m_out.flush();
}

void Journal::frame(std::uint64_t connection, std::string_view channel, int type, std::string_view cp949Body) {
    if (!enabled())
        return;
    write({{"time", isoNow()},
           {"connection", connection},
           {"channel", channel},
           {"event", "frame"},
           {"type", hexType(type)},
           {"body", text::fromCp949(cp949Body)}});
}

void Journal::errorReport(std::uint64_t connection, std::string_view channel, std::string_view cp949Body) {
    if (!enabled())
        return;
    nlohmann::json line{{"time", isoNow()},        {"connection", connection}, {"channel", channel},
                        {"event", "error-report"}, {"type", hexType(0xF1)},    {"body", text::fromCp949(cp949Body)}};
    // If the body lacks these tags in order, the line is still written, with the raw body only and
    // no parsed fields.
    if (auto fields = parseRequest(cp949Body, {"UserID", "Code", "ErrorDate", "Desc"})) {
        line["userId"] = text::fromCp949((*fields)[0]);
        // atoi turns a non-numeric code into 0 rather than failing.
        line["code"] = std::atoi((*fields)[1].c_str());
        line["errorDate"] = (*fields)[2];
        line["desc"] = text::fromCp949((*fields)[3]);
    }
    write(std::move(line));
}

void Journal::rejected(std::uint64_t connection, std::string_view channel, int code, std::string_view reason) {
    if (!enabled())
        return;
    write({{"time", isoNow()},
           {"connection", connection},
           {"channel", channel},
           {"event", "rejected"},
           {"code", code},
           {"reason", reason}});
}

void Journal::note(std::uint64_t connection, std::string_view channel, std::string_view what,
                   const nlohmann::json& data) {
    if (!enabled())
        return;
    write({{"time", isoNow()}, {"connection", connection}, {"channel", channel}, {"event", what}, {"data", data}});
}

} // namespace brimlo::sim
