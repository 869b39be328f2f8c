/*
 * Encodes and decodes the info block as nine type-length-value items, each a type byte and a
 * 4-byte big-endian length: a 0x02 serial, seven 0x01 text fields in record order, then a 0x03
 * seal time. digest16 hashes a byte range into the 16-byte digests the encoder uses. The C exports
 * free file lists and check the user digest that the encoder writes at bytes 4 to 19 of an
 * evidence file, just after the total length word.
 */
#include "format.h"

namespace brimlo::evidence {

std::vector<unsigned char> serializeInfoBlock(const EvidenceRecord& record) {
    std::vector<unsigned char> out;
    out.reserve(kMaxInfoBlock);
    // With all seven texts empty the block is 9 + 7 * 5 + 9 = 53 bytes; each text adds its own
    // length, at most 63.
    out.push_back(0x02);
    append32(out, 4);
    append32(out, static_cast<uint32_t>(record.serial));
    for (int i = 0; i < kTextFields; ++i) {
        const char* field = textField(record, i);
        size_t len = textLength(field);
        out.push_back(0x01);
        append32(out, static_cast<uint32_t>(len));
        out.insert(out.end(), field, field + len);
    }
    out.push_back(0x03);
    append32(out, 4);
    append32(out, static_cast<uint32_t>(record.sealTime));
    return out;
}

bool parseInfoBlock(const unsigned char* data, size_t size, EvidenceRecord& record) {
    EvidenceRecord r;
    // Decoding goes into a zeroed copy, so every text of at most 63 bytes stays terminated, and
    // the caller's record is written only after the whole block checks out.
    std::memset(&r, 0, sizeof r);
    size_t pos = 0;
    auto item = [&](unsigned char type, uint32_t& length) {
        // pos never passes size, so size - pos cannot wrap. An item is accepted only when its
        // header fits, its type matches and its declared length fits in what is left.
        if (size - pos < 5 || data[pos] != type)
            return false;
        length = get32(data + pos + 1);
        pos += 5;
        return length <= size - pos;
    };
    uint32_t len = 0;
    if (!item(0x02, len) || len != 4)
        return false;
    r.serial = static_cast<int32_t>(get32(data + pos));
    pos += 4;
    for (int i = 0; i < kTextFields; ++i) {
        if (!item(0x01, len) || len > kMaxText)
            return false;
        std::memcpy(textField(r, i), data + pos, len);
        pos += len;
    }
    if (!item(0x03, len) || len != 4)
        return false;
    r.sealTime = static_cast<int32_t>(get32(data + pos));
    pos += 4;
    // Trailing bytes make the block invalid.
    if (pos != size)
        return false;
    record = r;
    return true;
}

int digest16(const void* data, size_t n, QSF_BIN* out) {
    // The hash input carries an int32 length, so larger ranges are refused.
    if (n > static_cast<size_t>(INT32_MAX))
        return QSF_ERR_TOO_LARGE;
    QSF_BIN in{static_cast<int32_t>(n), static_cast<unsigned char*>(const_cast<void*>(data))};
    static const unsigned char empty = 0;
    // A null pointer is swapped for a static byte, so the hash is never handed null.
    if (in.data == nullptr)
        in.data = const_cast<unsigned char*>(&empty);
    return QSF_CSP_Hash(out, &in, QSF_HASH_SHA256_128);
}

} // namespace brimlo::evidence

extern "C" {

int TRQ_EVI_FreeData(EvidenceFileNode* files) {
    while (files != nullptr) {
        // next is read before the node is freed.
        EvidenceFileNode* next = files->next;
        QSF_free(files);
        files = next;
    }
    return EVI_OK;
}

int TRQ_EVI_Decode_Evi(void) {
    return EVI_OK;
}

int TRQ_EVI_IsMatched(const char* userId, const char* path) {
    using namespace brimlo::evidence;
    if (userId == nullptr || path == nullptr)
        return EVI_ERR_ARGUMENT;
    Bin digest;
    if (digest16(userId, std::strlen(userId), digest.get()) != QSF_OK || digest.bin.length != 16)
        return EVI_ERR_HASH;
    FileHandle file(QSF_File_Open(path, QSF_FILE_READ));
    if (file.fd < 0)
        return EVI_ERR_READ;
    unsigned char head[20];
    int got = 0;
    // The loop rides over short reads. A file that ends before 20 bytes counts as sealed for
    // another user rather than as a read error.
    while (got < 20) {
        int n = QSF_File_Read(file.fd, head + got, 20 - got);
        if (n < 0)
            return EVI_ERR_READ;
        if (n == 0)
            return EVI_ERR_USER_MISMATCH; // too short to carry a digest
        got += n;
    }
    // Bytes 0 to 3 are the length word and bytes 4 to 19 the user digest.
    return std::memcmp(head + 4, digest.bin.data, 16) == 0 ? EVI_OK : EVI_ERR_USER_MISMATCH;
}

} // extern "C"
