#pragma once

#include <filesystem>
#include <string>

namespace brimlo::base {

// Where the program's files are, found from the executable's own folder so
// that the build tree, an installed prefix and a prefix moved elsewhere all
// work without any path built in.
//
// Installed: bin/brimlo, the libraries and modules in lib/brimlo/, the
// sounds, pictures and pages in share/brimlo/. Build tree: all of it next to
// the executable.
struct InstallLayout {
    // Holds Sound/, Images/ and HTML/; ends in '/'.
    std::string resourceDir;
    // The shared libraries, lazily loaded modules and the updater; ends in '/'.
    std::string libraryDir;
    // Where the updater downloads and the next start picks the download up;
    // ends in '/'. The resource folder in the build tree; in an installed
    // prefix, which belongs to the package manager and is often read-only,
    // the member's data folder, where the marketplace lists also look for
    // the catalogues the updater brings.
    std::string updateDir;
    bool installed = false;
};

// `exeDir` is the executable's folder; `dataDir` the member's data folder
// (an empty one leaves the update folder at the resource folder).
InstallLayout findInstallLayout(const std::filesystem::path& exeDir, const std::filesystem::path& dataDir);

// The member's data folder: the evidence folder's root, without touching
// the disk. Empty when it cannot be named.
std::filesystem::path memberDataDir();

} // namespace brimlo::base
