#pragma once

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brimlo::sim {

// One JSON line per received frame and per error report, so that tests and
// people can see exactly what a client sent. Safe to use from every
// connection thread. Without a path nothing is written.
class Journal {
public:
    bool open(const std::string& path, std::string* error);
    bool enabled() const { return m_out.is_open(); }

    // A frame as it arrived; the body is CP949 on the wire and written as UTF-8.
    void frame(std::uint64_t connection, std::string_view channel, int type, std::string_view cp949Body);
    // An error report (0xF1 from the client) with its fields read.
    void errorReport(std::uint64_t connection, std::string_view channel, std::string_view cp949Body);
    // Something the connection sent that could not be taken as a frame.
    void rejected(std::uint64_t connection, std::string_view channel, int code, std::string_view reason);
    // A remark of the simulator itself (for example an authentication code it sent).
    void note(std::uint64_t connection, std::string_view channel, std::string_view what, const nlohmann::json& data);

private:
    void write(nlohmann::json line);
    std::mutex m_mutex;
    std::ofstream m_out;
};

} // namespace brimlo::sim
