#include "evidence_receiver.h"

#include <evidence/evidence.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace brimlo::sim {

std::string folderNameFor(const std::string& cp949Id) {
    bool dotsOnly = cp949Id.find_first_not_of('.') == std::string::npos;
    std::string out;
    for (unsigned char c : cp949Id) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || (c == '.' && !dotsOnly);
        if (keep) {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out.empty() ? "%" : out;
}

namespace {

// The library's directory callback carries no context of its own; each
// upload runs on its connection's thread, so the thread holds it.
struct UploadContext {
    const EvidenceTicket* ticket;
    std::filesystem::path base;
    std::filesystem::path made;
    std::string reason;
};
thread_local UploadContext* t_upload = nullptr;

std::string field(const char (&text)[EVI_TEXT_SIZE]) {
    return std::string(text, strnlen(text, EVI_TEXT_SIZE));
}

int giveDirectory(const EvidenceRecord* record, char* dir) {
    UploadContext* u = t_upload;
    if (!u || !record || !dir)
        return 1;
    if (field(record->userId) != u->ticket->cp949User) {
        u->reason = "the evidence was sealed by another member";
        return 1;
    }
    if (field(record->sellerId) != u->ticket->cp949User && field(record->buyerId) != u->ticket->cp949User) {
        u->reason = "the member is neither the seller nor the buyer in the evidence";
        return 1;
    }
    if (record->serial != u->ticket->serial) {
        u->reason = "the evidence belongs to trade " + std::to_string(record->serial) + ", not to the announced " +
                    std::to_string(u->ticket->serial);
        return 1;
    }
    std::filesystem::path parent =
        u->base / "evidence" / folderNameFor(u->ticket->cp949User) / std::to_string(u->ticket->serial);
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
        u->reason = "cannot create " + parent.string() + ": " + ec.message();
        return 1;
    }
    // create_directory reports whether it made the folder, so two uploads
    // of the same trade at once still get a folder each.
    for (int n = 1; n < 100000; ++n) {
        std::filesystem::path candidate = parent / std::to_string(n);
        if (!std::filesystem::create_directory(candidate, ec)) {
            if (ec) {
                u->reason = "cannot create " + candidate.string() + ": " + ec.message();
                return 1;
            }
            continue;
        }
        std::string text = candidate.string();
        // Room for "/still_NNNNN.avi" behind the folder in the library's 256-byte names.
        if (text.size() + 24 >= EVI_PATH_SIZE) {
            std::filesystem::remove(candidate, ec);
            u->reason = "the data folder's path is too long for evidence files";
            return 1;
        }
        std::memcpy(dir, text.c_str(), text.size() + 1);
        u->made = candidate;
        return 0;
    }
    u->reason = "too many recordings of this trade";
    return 1;
}

} // namespace

ReceivedEvidence receiveEvidence(int fd, const EvidenceTicket& ticket, const std::filesystem::path& dataDir,
                                 int verifyOption) {
    ReceivedEvidence out;
    UploadContext context{&ticket, dataDir, {}, {}};
    t_upload = &context;
    EvidenceRecord record{};
    EvidenceFileNode* files = nullptr;
    QSF_BIN* token = nullptr;
    unsigned char stampInput[32] = {};
    out.code = TRQ_EVI_ServerStamp(fd, giveDirectory, &record, &files, &token, verifyOption, stampInput);
    t_upload = nullptr;

    for (EvidenceFileNode* n = files; n; n = n->next)
        out.files.push_back(std::filesystem::path(n->path).filename().string());
    TRQ_EVI_FreeData(files);
    out.dir = context.made;
    // The time-stamp token (a DER TimeStampToken, not a whole reply) and
    // what it stamped beside the recording, so outside tools can check it
    // without the library; the stamped bytes include the digest of the
    // decrypted identification block, which is not kept (openssl ts -verify
    // -token_in -in token.tsr -data stamp-input.bin -CAfile <tsa>/ca.cert.pem).
    if (out.code == EVI_OK && token && token->data && !out.dir.empty()) {
        std::ofstream tsr(out.dir / "token.tsr", std::ios::binary);
        tsr.write(reinterpret_cast<const char*>(token->data), token->length);
        std::ofstream input(out.dir / "stamp-input.bin", std::ios::binary);
        input.write(reinterpret_cast<const char*>(stampInput), sizeof stampInput);
    }
    if (token)
        QSF_BIN_Free(token);
    out.sellerId = field(record.sellerId);
    out.buyerId = field(record.buyerId);
    out.userId = field(record.userId);
    out.sealTime = record.sealTime;
    if (out.code != EVI_OK) {
        switch (out.code) {
        case EVI_ERR_REFUSED:
            out.reason = context.reason.empty() ? "refused" : context.reason;
            break;
        case EVI_ERR_RECV:
            out.reason = "the upload ended early or announced an impossible length";
            break;
        case EVI_ERR_DECRYPT:
        case EVI_ERR_INFO:
            out.reason = "the identification block cannot be read";
            break;
        case EVI_ERR_TOKEN:
            out.reason = "the time stamp does not match the evidence";
            break;
        case EVI_ERR_WRITE:
            out.reason = "a recorded file cannot be written";
            break;
        default:
            out.reason = "the evidence library failed";
        }
        // Half an upload is no evidence: nothing of it stays to be mistaken for some.
        if (!context.made.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(context.made, ec);
        }
        out.files.clear();
    }
    return out;
}

} // namespace brimlo::sim
