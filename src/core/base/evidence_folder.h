#pragma once

#include <filesystem>
#include <string>

namespace brimlo::base {

// Where recordings wait to be sealed: the capture component writes into it and
// the program seals, uploads and clears it, so both must agree on one place.
// The root is $windir when set (kept for installations that point it
// somewhere on purpose), else $XDG_DATA_HOME/Brimlo, else
// ~/.local/share/Brimlo; the folder is EvidenceFile/ below it.
struct EvidenceFolder {
    std::filesystem::path path; // empty when it could not be named or made
    std::string error;          // why, when path is empty
    explicit operator bool() const { return !path.empty(); }
};

// Names the folder without touching the disk.
EvidenceFolder evidenceFolderPath();

// Names the folder and makes sure it exists as a real folder (not a link)
// that only this user can enter: it is created with mode 0700 and an
// existing one is narrowed to 0700, as screen recordings of trades hold the
// counterpart's contact data.
EvidenceFolder ensureEvidenceFolder();

} // namespace brimlo::base
