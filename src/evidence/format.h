#pragma once

#include "evidence/evidence.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace brimlo::evidence {

// Every integer of the evidence file is a 32-bit unsigned big-endian word.
inline void put32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
inline uint32_t get32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline void append32(std::vector<unsigned char>& out, uint32_t v) {
    unsigned char b[4];
    put32(b, v);
    out.insert(out.end(), b, b + 4);
}

constexpr int kTextFields = 7;
constexpr size_t kMaxText = EVI_TEXT_SIZE - 1;
// Serial and time items of 9 bytes each, seven text items of at most 5 + 63 bytes.
constexpr size_t kMaxInfoBlock = 9 + kTextFields * (5 + kMaxText) + 9;
// The encrypted block is an IV and the padded info block; anything larger is a broken stream.
constexpr uint32_t kMaxEncryptedInfo = 1024;
constexpr uint32_t kMaxToken = 1024 * 1024;
constexpr uint32_t kMaxFilesPerKind = 65536;
constexpr int kIoChunk = 256 * 1024;
constexpr int kUploadPiece = 4096;
constexpr int32_t kCipherRecord[5] = {0, 1, 0, 0, 2};

// The seven text fields in record order.
inline const char* textField(const EvidenceRecord& r, int i) {
    const char* fields[kTextFields] = {r.sellerId, r.buyerId, r.userId, r.text4, r.text5, r.text6, r.text7};
    return fields[i];
}
inline char* textField(EvidenceRecord& r, int i) {
    char* fields[kTextFields] = {r.sellerId, r.buyerId, r.userId, r.text4, r.text5, r.text6, r.text7};
    return fields[i];
}

// A field is read up to its terminator but never past 63 bytes: an unterminated field is cut.
inline size_t textLength(const char* field) {
    return strnlen(field, kMaxText);
}

std::vector<unsigned char> serializeInfoBlock(const EvidenceRecord& record);
// Strict decoder: nine items in the fixed order with fixed lengths and nothing after them.
bool parseInfoBlock(const unsigned char* data, size_t size, EvidenceRecord& record);

// Hash algorithm 2 of a byte range; QSF result.
int digest16(const void* data, size_t n, QSF_BIN* out);

// Owns a QSF_BIN on the stack.
struct Bin {
    QSF_BIN bin{0, nullptr};
    Bin() = default;
    Bin(const Bin&) = delete;
    Bin& operator=(const Bin&) = delete;
    ~Bin() { QSF_BIN_Reset(&bin); }
    QSF_BIN* get() { return &bin; }
};

// Closes a quillsafe file handle when it goes out of scope.
struct FileHandle {
    int fd = -1;
    explicit FileHandle(int f = -1) : fd(f) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close(); }
    int close() {
        int rc = QSF_OK;
        if (fd >= 0)
            rc = QSF_File_Close(fd);
        fd = -1;
        return rc;
    }
};

} // namespace brimlo::evidence
