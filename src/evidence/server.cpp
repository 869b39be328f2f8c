/*
 * Receives one evidence upload over a socket and gives the caller its decoded record, the list of
 * files written to disk and the timestamp token. serve reads a 20-byte head whose bytes 4 to 19
 * key the AES-128-CBC decryption of the info block, then parses and digests that block and asks
 * getDir for a directory. receiveFiles then streams each file through receiveFile. The 16-byte
 * digests of the info block and of the first file make a 32-byte stamp, and the received token is
 * checked against that stamp's SHA-256. serveChecked clears the outputs first and turns a failed
 * allocation into EVI_ERR_MEMORY.
 */
#include "format.h"

#include <cstdio>
#include <memory>
#include <new>

namespace brimlo::evidence {
namespace {

using HashPtr = std::unique_ptr<QSF_HASH_CTX, void (*)(QSF_HASH_CTX*)>;

// Reads exactly four bytes and decodes them with get32; a short or failed read leaves value
// untouched.
bool recvWord(int socket, uint32_t& value) {
    unsigned char b[4];
    if (QSF_Socket_RecvAll(socket, b, 4) != QSF_OK)
        return false;
    value = get32(b);
    return true;
}

// Streams one recorded file from the socket to disk; the first file's digest is kept.
int receiveFile(int socket, const char* path, uint32_t length, unsigned char* buffer, QSF_BIN* digest) {
    FileHandle out(QSF_File_Create(path));
    if (out.fd < 0)
        return EVI_ERR_WRITE;
    // The deleter is set even while the pointer is empty, so only files that get a digest pay for
    // a hash context.
    HashPtr ctx(nullptr, QSF_CSP_HashFree);
    if (digest != nullptr) {
        ctx.reset(QSF_CSP_HashNew(QSF_HASH_SHA256_128));
        if (!ctx)
            return EVI_ERR_HASH;
    }
    int rc = EVI_OK;
    // The file is read in chunks of at most kIoChunk bytes: with a chunk of 4 and a length of 10
    // it reads 4, 4 and then 2. The first error ends the loop.
    for (uint32_t left = length; left > 0 && rc == EVI_OK;) {
        int n = static_cast<int>(std::min<uint32_t>(left, kIoChunk));
        if (QSF_Socket_RecvAll(socket, buffer, n) != QSF_OK)
            rc = EVI_ERR_RECV;
        else if (ctx && QSF_CSP_HashUpdate(ctx.get(), buffer, static_cast<size_t>(n)) != QSF_OK)
            rc = EVI_ERR_HASH;
        else if (QSF_File_Write(out.fd, buffer, n) != QSF_OK)
            rc = EVI_ERR_WRITE;
        left -= static_cast<uint32_t>(n);
    }
    // A failed close still fails a transfer that was otherwise fine, but it never hides an earlier
    // error code.
    if (out.close() != QSF_OK && rc == EVI_OK)
        rc = EVI_ERR_WRITE;
    // The digest is only written when the whole file arrived and was stored.
    if (rc == EVI_OK && ctx && QSF_CSP_HashFinal(ctx.get(), digest) != QSF_OK)
        rc = EVI_ERR_HASH;
    if (rc != EVI_OK)
        QSF_File_Remove(path); // never leave a truncated recording behind
    return rc;
}

// Owns the chain until release(); on any early return the destructor frees every node appended so
// far.
struct NodeList {
    EvidenceFileNode* head = nullptr;
    EvidenceFileNode* tail = nullptr;
    ~NodeList() { TRQ_EVI_FreeData(head); }
    EvidenceFileNode* release() {
        EvidenceFileNode* h = head;
        head = tail = nullptr;
        return h;
    }
};

int receiveFiles(int socket, const char* dir, NodeList& list, QSF_BIN* firstDigest) {
    unsigned char header[12];
    if (QSF_Socket_RecvAll(socket, header, 12) != QSF_OK)
        return EVI_ERR_RECV;
    // The announced size counts the two count words plus every length word and file body, so
    // consumed starts at 8.
    const uint64_t announced = get32(header);
    const uint32_t videos = get32(header + 4);
    const uint32_t stills = get32(header + 8);
    // Counts are checked before anything is created; every file costs at least its length word.
    if (videos > kMaxFilesPerKind || stills > kMaxFilesPerKind || videos + stills == 0 ||
        announced < 8 + 4ull * (videos + stills))
        return EVI_ERR_RECV;
    uint64_t consumed = 8;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kIoChunk]);
    for (uint32_t j = 0; j < videos + stills; ++j) {
        // calloc zeroes the node, so its next pointer is already null when it becomes the tail.
        auto* node = static_cast<EvidenceFileNode*>(QSF_calloc(1, sizeof(EvidenceFileNode)));
        if (node == nullptr)
            return EVI_ERR_MEMORY;
        (list.tail != nullptr ? list.tail->next : list.head) = node;
        list.tail = node;
        const bool video = j < videos;
        node->kind = video ? EVI_KIND_VIDEO : EVI_KIND_STILL;
        // Videos and stills are each numbered from 0: with 2 videos and 1 still, the names are
        // mov_0, mov_1 and still_0.
        int n = video ? std::snprintf(node->path, sizeof node->path, "%s/mov_%u.avi", dir, j)
                      : std::snprintf(node->path, sizeof node->path, "%s/still_%u.avi", dir, j - videos);
        if (n < 0 || static_cast<size_t>(n) >= sizeof node->path)
            return EVI_ERR_WRITE;
        uint32_t length = 0;
        if (!recvWord(socket, length))
            return EVI_ERR_RECV;
        consumed += 4 + uint64_t{length};
        // A file may not reach past the block it belongs to.
        if (consumed > announced)
            return EVI_ERR_RECV;
        // Only the first file (j == 0) is hashed, into firstDigest.
        if (int rc = receiveFile(socket, node->path, length, buffer.get(), j == 0 ? firstDigest : nullptr);
            rc != EVI_OK)
            return rc;
    }
    // Trailing bytes are refused too: one file of length 100 needs announced = 8 + 4 + 100 = 112.
    return consumed == announced ? EVI_OK : EVI_ERR_RECV;
}

int serve(int socket, int (*getDir)(const EvidenceRecord*, char*), EvidenceRecord* record, EvidenceFileNode** files,
          QSF_BIN** token, int verifyOption, unsigned char* stampInput) {
    // Head bytes 4 to 19 become the AES-128 key; the encrypted length word follows the head.
    unsigned char head[20];
    uint32_t encryptedLength = 0;
    if (QSF_Socket_RecvAll(socket, head, 20) != QSF_OK || !recvWord(socket, encryptedLength))
        return EVI_ERR_RECV;
    if (encryptedLength > kMaxEncryptedInfo)
        return EVI_ERR_RECV;
    Bin encrypted, key, plain;
    if (QSF_BIN_Set(key.get(), head + 4, 16) != QSF_OK)
        return EVI_ERR_MEMORY;
    encrypted.bin.data = static_cast<unsigned char*>(QSF_malloc(encryptedLength));
    if (encrypted.bin.data == nullptr)
        return EVI_ERR_MEMORY;
    encrypted.bin.length = static_cast<int32_t>(encryptedLength);
    if (QSF_Socket_RecvAll(socket, encrypted.bin.data, static_cast<int>(encryptedLength)) != QSF_OK)
        return EVI_ERR_RECV;
    if (QSF_CSP_Decrypt(plain.get(), encrypted.get(), key.get(), QSF_CIPHER_AES128_CBC, kCipherRecord) != QSF_OK)
        return EVI_ERR_DECRYPT;
    EvidenceRecord decoded;
    if (!parseInfoBlock(plain.bin.data, static_cast<size_t>(plain.bin.length), decoded))
        return EVI_ERR_INFO;
    *record = decoded;
    Bin infoDigest;
    if (digest16(plain.bin.data, static_cast<size_t>(plain.bin.length), infoDigest.get()) != QSF_OK)
        return EVI_ERR_HASH;

    char dir[EVI_PATH_SIZE] = {};
    if (getDir(record, dir) != 0)
        return EVI_ERR_REFUSED;
    // A directory that is not terminated or empty cannot name a place to write to.
    if (std::memchr(dir, '\0', sizeof dir) == nullptr || dir[0] == '\0')
        return EVI_ERR_REFUSED;

    NodeList list;
    Bin firstDigest;
    if (int rc = receiveFiles(socket, dir, list, firstDigest.get()); rc != EVI_OK)
        return rc;
    *files = list.release();

    uint32_t tokenLength = 0;
    if (!recvWord(socket, tokenLength) || tokenLength > kMaxToken)
        return EVI_ERR_RECV;
    QSF_BIN* received = QSF_BIN_New();
    if (received == nullptr)
        return EVI_ERR_MEMORY;
    received->data = static_cast<unsigned char*>(QSF_malloc(tokenLength));
    if (received->data == nullptr) {
        QSF_BIN_Free(received);
        return EVI_ERR_MEMORY;
    }
    received->length = static_cast<int32_t>(tokenLength);
    if (QSF_Socket_RecvAll(socket, received->data, received->length) != QSF_OK) {
        QSF_BIN_Free(received);
        return EVI_ERR_RECV;
    }
    *token = received;

    unsigned char stamp[32];
    // The stamp is the info block's digest followed by the first file's digest, 16 bytes each.
    std::memcpy(stamp, infoDigest.bin.data, 16);
    std::memcpy(stamp + 16, firstDigest.bin.data, 16);
    // Handed out before the check, so a refused token can be examined too.
    if (stampInput != nullptr)
        std::memcpy(stampInput, stamp, sizeof stamp);
    QSF_BIN stampBin{32, stamp};
    QSF_TSP_SOURCE source{QSF_TSP_IMPRINT_SHA256, {0, nullptr}};
    if (QSF_CSP_Hash(&source.hash, &stampBin, QSF_HASH_SHA256) != QSF_OK)
        return EVI_ERR_HASH;
    Bin request;
    int rc = QSF_TSP_EncodeRequest(request.get(), &source);
    QSF_BIN_Reset(&source.hash);
    if (rc != QSF_OK)
        return EVI_ERR_HASH;
    QSF_TSP_TSTInfo info{};
    // The token is decoded against a request built from the same imprint, using the caller's
    // verifyOption; any failure becomes EVI_ERR_TOKEN.
    rc = QSF_TSP_DecodeResponse(&info, nullptr, received, request.get(), verifyOption);
    QSF_TSP_TSTInfo_Reset(&info);
    return rc == QSF_OK ? EVI_OK : EVI_ERR_TOKEN;
}

} // namespace
} // namespace brimlo::evidence

namespace {

int serveChecked(int socket, int (*getDir)(const EvidenceRecord*, char*), EvidenceRecord* record,
                 EvidenceFileNode** files, QSF_BIN** token, int verifyOption, unsigned char* stampInput) {
    if (getDir == nullptr || record == nullptr || files == nullptr || token == nullptr)
        return EVI_ERR_ARGUMENT;
    *files = nullptr;
    *token = nullptr;
    std::memset(record, 0, sizeof *record);
    if (socket < 0)
        return EVI_ERR_RECV;
    // Throwing allocations, such as the copy buffer in receiveFiles, end up here as
    // EVI_ERR_MEMORY.
    try {
        return brimlo::evidence::serve(socket, getDir, record, files, token, verifyOption, stampInput);
    } catch (const std::bad_alloc&) {
        return EVI_ERR_MEMORY;
    }
}

} // namespace

extern "C" int TRQ_EVI_Server(int socket, int (*getDir)(const EvidenceRecord* record, char* dir),
                              EvidenceRecord* record, EvidenceFileNode** files, QSF_BIN** token, int verifyOption) {
    return serveChecked(socket, getDir, record, files, token, verifyOption, nullptr);
}

// Like TRQ_EVI_Server, but also copies the 32-byte stamp into stampInput, which must hold at least
// 32 bytes.
extern "C" int TRQ_EVI_ServerStamp(int socket, int (*getDir)(const EvidenceRecord* record, char* dir),
                                   EvidenceRecord* record, EvidenceFileNode** files, QSF_BIN** token, int verifyOption,
                                   unsigned char* stampInput) {
    return serveChecked(socket, getDir, record, files, token, verifyOption, stampInput);
}
