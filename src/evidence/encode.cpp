#include "format.h"

#include <memory>
#include <new>
#include <string>

namespace brimlo::evidence {
namespace {

struct Entry {
    const char* path;
    int32_t kind;
    uint32_t size;
};

// The whole evidence file must stay below 2 GiB: the uploader reports its progress in int32.
constexpr uint64_t kMaxEvidenceFile = INT32_MAX;

int openForReading(const char* path, FileHandle& file, int64_t& size) {
    if (std::memchr(path, '\0', EVI_PATH_SIZE) == nullptr)
        return EVI_ERR_READ;
    file.fd = QSF_File_Open(path, QSF_FILE_READ);
    if (file.fd < 0)
        return EVI_ERR_READ;
    size = QSF_File_Size(file.fd);
    return size < 0 ? EVI_ERR_READ : EVI_OK;
}

// Streams one whole file through the hash without keeping it.
int hashFile(const Entry& entry, unsigned char* buffer, QSF_BIN* out) {
    FileHandle file;
    int64_t size = 0;
    if (int rc = openForReading(entry.path, file, size); rc != EVI_OK)
        return rc;
    std::unique_ptr<QSF_HASH_CTX, void (*)(QSF_HASH_CTX*)> ctx(QSF_CSP_HashNew(QSF_HASH_SHA256_128), QSF_CSP_HashFree);
    if (!ctx)
        return EVI_ERR_HASH;
    uint64_t total = 0;
    for (;;) {
        int n = QSF_File_Read(file.fd, buffer, kIoChunk);
        if (n < 0)
            return EVI_ERR_READ;
        if (n == 0)
            break;
        total += static_cast<uint64_t>(n);
        if (QSF_CSP_HashUpdate(ctx.get(), buffer, static_cast<size_t>(n)) != QSF_OK)
            return EVI_ERR_HASH;
    }
    if (total != entry.size)
        return EVI_ERR_READ; // the file changed under us
    return QSF_CSP_HashFinal(ctx.get(), out) == QSF_OK ? EVI_OK : EVI_ERR_HASH;
}

int obtainToken(const char* address, int port, const QSF_BIN& stampInput, QSF_BIN* token) {
    if (QSF_Socket_Initialize() != QSF_OK)
        return EVI_ERR_HASH;
    int sock = QSF_Socket_Client(address, port);
    if (sock < 0)
        return EVI_ERR_TSA;
    QSF_TSP_TSTInfo info{};
    Bin request, response;
    const int zero = 0;
    int rc = QSF_TSP_Client(&info, request.get(), token, response.get(), sock, &stampInput, &zero);
    QSF_TSP_TSTInfo_Reset(&info);
    QSF_Socket_Close(sock);
    return rc == QSF_OK ? EVI_OK : EVI_ERR_TSA;
}

// Copies one recorded file into the evidence file behind its length word. The first file is
// hashed again on the way so that the bytes sealed are exactly the bytes stamped.
int copyFile(const Entry& entry, int out, unsigned char* buffer, const QSF_BIN* expectedDigest) {
    FileHandle file;
    int64_t size = 0;
    if (int rc = openForReading(entry.path, file, size); rc != EVI_OK)
        return rc;
    if (static_cast<uint64_t>(size) != entry.size)
        return EVI_ERR_READ;
    std::unique_ptr<QSF_HASH_CTX, void (*)(QSF_HASH_CTX*)> ctx(nullptr, QSF_CSP_HashFree);
    if (expectedDigest != nullptr) {
        ctx.reset(QSF_CSP_HashNew(QSF_HASH_SHA256_128));
        if (!ctx)
            return EVI_ERR_HASH;
    }
    unsigned char word[4];
    put32(word, entry.size);
    if (QSF_File_Write(out, word, 4) != QSF_OK)
        return EVI_ERR_WRITE;
    uint64_t left = entry.size;
    while (left > 0) {
        int want = static_cast<int>(std::min<uint64_t>(left, kIoChunk));
        int n = QSF_File_Read(file.fd, buffer, want);
        if (n <= 0)
            return EVI_ERR_READ;
        if (ctx && QSF_CSP_HashUpdate(ctx.get(), buffer, static_cast<size_t>(n)) != QSF_OK)
            return EVI_ERR_HASH;
        if (QSF_File_Write(out, buffer, n) != QSF_OK)
            return EVI_ERR_WRITE;
        left -= static_cast<uint64_t>(n);
    }
    if (ctx) {
        Bin again;
        if (QSF_CSP_HashFinal(ctx.get(), again.get()) != QSF_OK)
            return EVI_ERR_HASH;
        if (std::memcmp(again.bin.data, expectedDigest->data, 16) != 0)
            return EVI_ERR_READ; // the first file changed after it was stamped
    }
    return EVI_OK;
}

// The temporary file beside the target, removed unless it was renamed into place.
struct TempFile {
    std::string path;
    FileHandle file;
    bool keep = false;
    ~TempFile() {
        file.close();
        if (!path.empty() && !keep)
            QSF_File_Remove(path.c_str());
    }
};

int encode(const EvidenceRecord& record, const EvidenceFileNode* files, const char* tsaAddress, int tsaPort,
           const char* outPath) {
    // Info block and its digest.
    std::vector<unsigned char> info = serializeInfoBlock(record);
    Bin infoDigest;
    if (digest16(info.data(), info.size(), infoDigest.get()) != QSF_OK)
        return EVI_ERR_HASH;

    // Check every node in list order before anything expensive happens, so the first bad node
    // decides the result and no time stamp is spent on a list that cannot be sealed.
    std::vector<Entry> entries;
    uint32_t videos = 0, stills = 0;
    uint64_t filesBlock = 12;
    for (const EvidenceFileNode* node = files; node != nullptr; node = node->next) {
        if (node->kind != EVI_KIND_VIDEO && node->kind != EVI_KIND_STILL)
            return EVI_ERR_KIND;
        FileHandle file;
        int64_t size = 0;
        if (int rc = openForReading(node->path, file, size); rc != EVI_OK)
            return rc;
        filesBlock += 4 + static_cast<uint64_t>(size);
        if (filesBlock > kMaxEvidenceFile)
            return EVI_ERR_WRITE; // cannot be carried by the format's length words
        (node->kind == EVI_KIND_VIDEO ? videos : stills)++;
        entries.push_back(Entry{node->path, node->kind, static_cast<uint32_t>(size)});
    }

    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kIoChunk]);
    Bin firstDigest;
    if (int rc = hashFile(entries.front(), buffer.get(), firstDigest.get()); rc != EVI_OK)
        return rc;

    // Stamp input: info digest, then first-file digest.
    Bin stampInput;
    std::vector<unsigned char> stamp(32);
    std::memcpy(stamp.data(), infoDigest.bin.data, 16);
    std::memcpy(stamp.data() + 16, firstDigest.bin.data, 16);
    if (QSF_BIN_Set(stampInput.get(), stamp.data(), stamp.size()) != QSF_OK)
        return EVI_ERR_MEMORY;

    Bin token;
    if (obtainToken(tsaAddress, tsaPort, stampInput.bin, token.get()) != EVI_OK)
        return EVI_ERR_TIMESTAMP;

    // User digest and the encrypted info block.
    const char* userId = textField(record, 2);
    Bin userDigest;
    if (digest16(userId, textLength(userId), userDigest.get()) != QSF_OK || userDigest.bin.length != 16)
        return EVI_ERR_USER_DIGEST;
    Bin plain, encrypted;
    if (QSF_BIN_Set(plain.get(), info.data(), info.size()) != QSF_OK)
        return EVI_ERR_MEMORY;
    if (QSF_CSP_Encrypt(encrypted.get(), plain.get(), userDigest.get(), QSF_CIPHER_AES128_CBC, kCipherRecord) != QSF_OK)
        return EVI_ERR_ENCRYPT;

    uint64_t total =
        24 + static_cast<uint64_t>(encrypted.bin.length) + filesBlock + 4 + static_cast<uint64_t>(token.bin.length);
    if (total > kMaxEvidenceFile)
        return EVI_ERR_WRITE;

    TempFile temp;
    temp.path = std::string(outPath) + ".XXXXXX";
    temp.file.fd = QSF_File_CreateTemp(temp.path.data());
    if (temp.file.fd < 0) {
        temp.path.clear();
        return EVI_ERR_WRITE;
    }
    const int out = temp.file.fd;

    std::vector<unsigned char> head;
    head.reserve(24 + static_cast<size_t>(encrypted.bin.length) + 12);
    append32(head, static_cast<uint32_t>(total - 4));
    head.insert(head.end(), userDigest.bin.data, userDigest.bin.data + 16);
    append32(head, static_cast<uint32_t>(encrypted.bin.length));
    head.insert(head.end(), encrypted.bin.data, encrypted.bin.data + encrypted.bin.length);
    append32(head, static_cast<uint32_t>(filesBlock - 4));
    append32(head, videos);
    append32(head, stills);
    if (QSF_File_Write(out, head.data(), static_cast<int>(head.size())) != QSF_OK)
        return EVI_ERR_WRITE;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (int rc = copyFile(entries[i], out, buffer.get(), i == 0 ? firstDigest.get() : nullptr); rc != EVI_OK)
            return rc;
    }
    unsigned char word[4];
    put32(word, static_cast<uint32_t>(token.bin.length));
    if (QSF_File_Write(out, word, 4) != QSF_OK || QSF_File_Write(out, token.bin.data, token.bin.length) != QSF_OK)
        return EVI_ERR_WRITE;
    // No fsync: the file is uploaded and deleted right away, and a crash loses the recording
    // either way. The rename still guarantees that a reader never sees a partial file.
    if (temp.file.close() != QSF_OK)
        return EVI_ERR_WRITE;
    if (QSF_File_Rename(temp.path.c_str(), outPath) != QSF_OK)
        return EVI_ERR_WRITE;
    temp.keep = true;
    return EVI_OK;
}

} // namespace
} // namespace brimlo::evidence

extern "C" int TRQ_EVI_Encode_Evi(const EvidenceRecord* record, const EvidenceFileNode* files, const char* tsaAddress,
                                  int tsaPort, const char* outPath) {
    if (record == nullptr || files == nullptr || tsaAddress == nullptr || outPath == nullptr || outPath[0] == '\0')
        return EVI_ERR_ARGUMENT;
    try {
        return brimlo::evidence::encode(*record, files, tsaAddress, tsaPort, outPath);
    } catch (const std::bad_alloc&) {
        return EVI_ERR_MEMORY;
    }
}
