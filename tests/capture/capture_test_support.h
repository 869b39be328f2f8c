#pragma once

#include "support/temp_dir.h"

#include <trqcapture/trqcapture.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brimlo::test {

// Sets environment variables for one scope and restores them afterwards.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
    }
    ScopedEnv& set(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        return *this;
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A block that starts a recording on any X screen of at least 640 x 480.
inline CaptureParams goodParams(const char* prefix = "4711") {
    CaptureParams p;
    std::memset(&p, 0, sizeof p);
    p.Width = 320;
    p.Height = 240;
    p.iFramePerSecond = 10;
    p.iStillShotPeriod = 10;
    p.StillFullSize = 1;
    std::snprintf(p.FilePrefix, sizeof p.FilePrefix, "%s", prefix);
    return p;
}

// Every file below a folder, by its path relative to the folder.
inline std::set<std::string> filesBelow(const std::filesystem::path& root) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_directory())
            names.insert(std::filesystem::relative(it->path(), root).string());
    return names;
}

} // namespace brimlo::test
