#include "base/install_layout.h"

#include "base/evidence_folder.h"

#include <system_error>

namespace fs = std::filesystem;

namespace brimlo::base {

namespace {

std::string withSlash(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

} // namespace

InstallLayout findInstallLayout(const fs::path& exeDir, const fs::path& dataDir) {
    InstallLayout layout;
    const fs::path prefix = exeDir / "..";
    const fs::path shared = prefix / "share" / "brimlo";
    // The pictures decide: a prefix without them is no installation of ours
    // (a build tree's parent may well have a share/ of its own).
    if (exeDir.filename() == "bin" && isFolder(shared / "Images")) {
        layout.installed = true;
        layout.resourceDir = withSlash(shared);
        layout.libraryDir = withSlash(prefix / "lib" / "brimlo");
        layout.updateDir = dataDir.empty() ? layout.resourceDir : withSlash(dataDir);
        return layout;
    }
    layout.resourceDir = withSlash(exeDir);
    layout.libraryDir = layout.resourceDir;
    layout.updateDir = layout.resourceDir;
    return layout;
}

fs::path memberDataDir() {
    EvidenceFolder f = evidenceFolderPath();
    return f ? f.path.parent_path() : fs::path{};
}

} // namespace brimlo::base
