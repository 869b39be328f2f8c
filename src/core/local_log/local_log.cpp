/*
 * Appends time-stamped lines to the support log and rotates it by size. write does all the work:
 * it creates missing folders, builds the line, asks rotateIfFull whether that line would pass the
 * limit, and then opens, checks and appends with raw POSIX calls, so no failure reaches the
 * caller.
 */
#include "local_log/local_log.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace brimlo::local_log {

namespace {

std::string localTime() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    char buf[32] = {};
    // If the time cannot be converted, the line still gets a stamp of the same width.
    if (!localtime_r(&now, &tm) || std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm) == 0)
        return "0000-00-00 00:00:00";
    return buf;
}

// Every missing level 0700: the log tells what the member did and when.
bool makeFolders(const fs::path& dir) {
    if (dir.empty())
        return false;
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return true;
    // Parents are made first, so folders are created top down. An empty parent ends the recursion
    // with failure, and EEXIST counts as success.
    if (!makeFolders(dir.parent_path()))
        return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string withIndex(const fs::path& file, int i) {
    return file.string() + "." + std::to_string(i);
}

} // namespace

LocalLog::LocalLog(fs::path file, std::uintmax_t maxBytes, int files)
    : m_file(std::move(file)), m_maxBytes(maxBytes), m_files(files < 1 ? 1 : files) {}

fs::path LocalLog::defaultPath() {
    // The base-directory rules: a relative XDG_STATE_HOME is ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return fs::path(state) / "Brimlo" / "brimlo.log";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return fs::path(home) / ".local" / "state" / "Brimlo" / "brimlo.log";
    return {};
}

void LocalLog::rotateIfFull(std::uintmax_t adding) noexcept {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(m_file, ec);
    // An empty file is never rotated, so a single oversized line still lands. Example: with a
    // limit of 1048576, a size of 1048500 and 100 more bytes, the total is 1048600 and the file
    // rotates.
    if (ec || size == 0 || size + adding <= m_maxBytes)
        return;
    // With one file there is no older copy to keep, so the log is simply removed.
    if (m_files == 1) {
        fs::remove(m_file, ec);
        return;
    }
    // brimlo.log -> .1 -> .2 ...; the oldest falls off the end.
    fs::remove(withIndex(m_file, m_files - 1), ec);
    // The oldest copy is removed first and the renames run downward, so no rename overwrites a
    // copy not yet moved.
    for (int i = m_files - 2; i >= 1; --i)
        fs::rename(withIndex(m_file, i), withIndex(m_file, i + 1), ec);
    fs::rename(m_file, withIndex(m_file, 1), ec);
}

bool LocalLog::write(std::string_view line) noexcept {
    try {
        if (m_file.empty() || !makeFolders(m_file.parent_path()))
            return false;
        std::string text = (m_clock ? m_clock() : localTime()) + " ";
        text.reserve(text.size() + line.size() + 1);
        for (char c : line)
            text += (c == '\n' || c == '\r') ? ' ' : c;
        text += '\n';
        rotateIfFull(text.size());
        // O_NOFOLLOW refuses a symbolic link in place of the log.
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        // A file someone made wider than ours is narrowed before it holds
        // anything of ours.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ((st.st_mode & 077) && ::fchmod(fd, 0600) != 0)) {
            ::close(fd);
            return false;
        }
        const char* p = text.data();
        std::size_t left = text.size();
        bool ok = true;
        // write may take only part of the buffer, so the loop goes on. EINTR retries; an error or
        // a zero-byte write gives up.
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::close(fd);
        return ok;
    } catch (...) {
        // Out of memory while building the line: the line is lost, nothing else.
        return false;
    }
}

} // namespace brimlo::local_log
