#pragma once

#include "marketplace.h"

#include <filesystem>
#include <string>
#include <vector>

namespace brimlo::sim {

struct ReceivedEvidence {
    int code = 0;                   // 0, or the evidence library's result code
    std::string reason;             // why it failed, in words
    std::filesystem::path dir;      // where the files went (removed again on failure)
    std::vector<std::string> files; // their names, in stream order
    std::string sellerId, buyerId, userId;
    long long sealTime = 0;
};

// Receives one evidence upload from a connection whose evidence-file request
// was accepted. The recorded files go to a fresh folder
// <dataDir>/evidence/<member>/<serial>/<n>, so a second recording of the
// same trade never overwrites the first. An upload sealed for another member
// or another trade is refused before any file is written; a failed upload
// leaves no folder behind. verifyOption is handed to the time-stamp check.
ReceivedEvidence receiveEvidence(int fd, const EvidenceTicket& ticket, const std::filesystem::path& dataDir,
                                 int verifyOption);

// The member ID as a single safe folder name: letters, digits, '-', '_' and
// '.' stay, every other byte becomes %XX, and a name made of dots only is
// escaped whole.
std::string folderNameFor(const std::string& cp949Id);

} // namespace brimlo::sim
