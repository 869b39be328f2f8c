#pragma once

#include "support/scoped_env.h"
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
