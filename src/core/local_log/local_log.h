#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace brimlo::local_log {

// The support log on the member's own machine: error reports and logins
// with their time, for when the server that normally receives the reports
// is the very thing that cannot be reached.
//
// Writing never disturbs the program: every failure (no folder, a full
// disk, a file we may not open) is swallowed and the line is lost. The file
// is made 0600 in a folder made 0700; at the size limit it is rotated to
// .1 and .2, so the log and two older files are kept.
class LocalLog {
public:
    static constexpr std::uintmax_t kDefaultMaxBytes = 1024 * 1024;
    static constexpr int kDefaultFiles = 3;

    explicit LocalLog(std::filesystem::path file, std::uintmax_t maxBytes = kDefaultMaxBytes,
                      int files = kDefaultFiles);

    // $XDG_STATE_HOME/Brimlo/brimlo.log, else ~/.local/state/Brimlo/brimlo.log;
    // empty when neither can be named.
    static std::filesystem::path defaultPath();

    // One line (UTF-8; line breaks inside become spaces) after the local
    // time. Returns whether it reached the file, for tests; callers ignore it.
    bool write(std::string_view line) noexcept;

    // Replaces the clock ("YYYY-MM-DD HH:MM:SS"), for tests.
    void setClock(std::function<std::string()> clock) { m_clock = std::move(clock); }

    const std::filesystem::path& path() const { return m_file; }

private:
    void rotateIfFull(std::uintmax_t adding) noexcept;

    std::filesystem::path m_file;
    std::uintmax_t m_maxBytes;
    int m_files;
    std::function<std::string()> m_clock;
};

} // namespace brimlo::local_log
