#include "base/evidence_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace brimlo::base {

namespace {

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// One folder level with mode 0700; an existing folder is accepted as it is,
// since parents such as ~/.local/share belong to the desktop, not to us.
bool makeFolder(const std::filesystem::path& p, std::string& error) {
    if (::mkdir(p.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    error = "cannot create " + p.string() + ": " + std::strerror(errno);
    return false;
}

} // namespace

EvidenceFolder evidenceFolderPath() {
    std::filesystem::path root;
    if (const char* windir = nonEmptyEnv("windir")) {
        root = windir;
        // A relative root would move with the working folder, and the program
        // and the component could then disagree about where the files are.
        if (!root.is_absolute())
            return {{}, "windir is not an absolute path: " + root.string()};
    } else if (const char* data = nonEmptyEnv("XDG_DATA_HOME"); data && data[0] == '/') {
        // The base-directory rules say a relative XDG_DATA_HOME is ignored.
        root = std::filesystem::path(data) / "Brimlo";
    } else if (const char* home = nonEmptyEnv("HOME"); home && home[0] == '/') {
        root = std::filesystem::path(home) / ".local" / "share" / "Brimlo";
    } else {
        return {{}, "neither windir, XDG_DATA_HOME nor HOME names a folder"};
    }
    return {root.lexically_normal() / "EvidenceFile", {}};
}

EvidenceFolder ensureEvidenceFolder() {
    EvidenceFolder folder = evidenceFolderPath();
    if (!folder)
        return folder;
    std::string error;
    std::filesystem::path built;
    for (const auto& part : folder.path) {
        built /= part;
        if (built == built.root_path())
            continue;
        if (!makeFolder(built, error))
            return {{}, error};
    }
    struct stat st {};
    if (::lstat(folder.path.c_str(), &st) != 0)
        return {{}, "cannot read " + folder.path.string() + ": " + std::strerror(errno)};
    // A link or a file in its place could send the recordings somewhere else.
    if (!S_ISDIR(st.st_mode))
        return {{}, folder.path.string() + " is not a folder"};
    if (st.st_uid != ::geteuid())
        return {{}, folder.path.string() + " belongs to another user"};
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.path.c_str(), 0700) != 0)
        return {{}, "cannot restrict " + folder.path.string() + ": " + std::strerror(errno)};
    return folder;
}

} // namespace brimlo::base
