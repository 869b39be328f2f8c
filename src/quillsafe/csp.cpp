/*
 * Wraps OpenSSL's SHA-256 and AES-128-CBC behind the QSF C interface, and records each failure
 * through fail so a caller that only gets null back can still fetch the code with lastError.
 * Hashing runs HashNew, any number of HashUpdate calls, one HashFinal, then HashFree; QSF_CSP_Hash
 * runs that sequence over a single buffer. Encrypt writes a fresh random IV followed by the padded
 * ciphertext, and Decrypt expects exactly that layout.
 */
#include "internal.h"

#include <cstring>
#include <limits>
#include <openssl/evp.h>
#include <openssl/rand.h>

using brimlo::quillsafe::fail;

// Both algorithms run plain SHA-256; algorithm only decides how many digest bytes HashFinal hands
// out.
struct QSF_HASH_CTX {
    EVP_MD_CTX* md;
    int algorithm;
};

namespace {

constexpr int kBlock = 16;

// Accepts only a record whose first five entries are 0, 1, 0, 0 and 2; null or any other record
// makes Encrypt and Decrypt fail with QSF_ERR_ARGUMENT.
bool validRecord(const int32_t* r) {
    return r != nullptr && r[0] == 0 && r[1] == 1 && r[2] == 0 && r[3] == 0 && r[4] == 2;
}

// QSF_HASH_SHA256_128 keeps 16 of SHA-256's 32 bytes; the other accepted algorithm keeps all 32.
size_t digestLength(int algorithm) {
    return algorithm == QSF_HASH_SHA256_128 ? 16 : 32;
}

} // namespace

extern "C" {

QSF_HASH_CTX* QSF_CSP_HashNew(int algorithm) {
    if (algorithm != QSF_HASH_SHA256_128 && algorithm != QSF_HASH_SHA256)
        return fail(QSF_ERR_ARGUMENT), nullptr;
    auto* ctx = static_cast<QSF_HASH_CTX*>(QSF_calloc(1, sizeof(QSF_HASH_CTX)));
    if (ctx == nullptr)
        return fail(QSF_ERR_MEMORY), nullptr;
    ctx->algorithm = algorithm;
    ctx->md = EVP_MD_CTX_new();
    if (ctx->md == nullptr || EVP_DigestInit_ex(ctx->md, EVP_sha256(), nullptr) != 1) {
        // HashFree also handles a context whose md is null, so a half-built context is released
        // the same way as a full one.
        QSF_CSP_HashFree(ctx);
        return fail(QSF_ERR_CRYPTO), nullptr;
    }
    return ctx;
}

int QSF_CSP_HashUpdate(QSF_HASH_CTX* ctx, const void* data, size_t n) {
    if (ctx == nullptr || (data == nullptr && n != 0))
        return fail(QSF_ERR_ARGUMENT);
    if (n != 0 && EVP_DigestUpdate(ctx->md, data, n) != 1)
        return fail(QSF_ERR_CRYPTO);
    return QSF_OK;
}

int QSF_CSP_HashFinal(QSF_HASH_CTX* ctx, QSF_BIN* out) {
    if (ctx == nullptr || out == nullptr)
        return fail(QSF_ERR_ARGUMENT);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // SHA-256 yields 32 bytes; any other length is treated as a library failure rather than copied
    // out.
    if (EVP_DigestFinal_ex(ctx->md, md, &len) != 1 || len != 32)
        return fail(QSF_ERR_CRYPTO);
    // For QSF_HASH_SHA256_128 only md[0..15] reach out: a 32-byte digest becomes its 16-byte
    // prefix.
    return QSF_BIN_Set(out, md, digestLength(ctx->algorithm));
}

void QSF_CSP_HashFree(QSF_HASH_CTX* ctx) {
    if (ctx == nullptr)
        return;
    EVP_MD_CTX_free(ctx->md);
    QSF_free(ctx);
}

int QSF_CSP_Hash(QSF_BIN* out, const QSF_BIN* in, int algorithm) {
    if (out == nullptr || in == nullptr || in->length < 0 || (in->data == nullptr && in->length != 0))
        return fail(QSF_ERR_ARGUMENT);
    QSF_HASH_CTX* ctx = QSF_CSP_HashNew(algorithm);
    // HashNew has already recorded its failure through fail, so that code is returned instead of a
    // new one.
    if (ctx == nullptr)
        return brimlo::quillsafe::lastError();
    int rc = QSF_CSP_HashUpdate(ctx, in->data, static_cast<size_t>(in->length));
    if (rc == QSF_OK)
        rc = QSF_CSP_HashFinal(ctx, out);
    QSF_CSP_HashFree(ctx);
    return rc;
}

int QSF_CSP_Encrypt(QSF_BIN* out, const QSF_BIN* in, const QSF_BIN* key, int algorithm, const int32_t* record) {
    if (out == nullptr || in == nullptr || key == nullptr || in->length < 0 || (in->data == nullptr && in->length) ||
        key->length != kBlock || key->data == nullptr || algorithm != QSF_CIPHER_AES128_CBC || !validRecord(record))
        return fail(QSF_ERR_ARGUMENT);
    // The buffer needs the input plus two blocks (the IV and up to one block of padding), and the
    // result length must still fit QSF_BIN's int32 length.
    if (in->length > std::numeric_limits<int32_t>::max() - 2 * kBlock)
        return fail(QSF_ERR_TOO_LARGE);
    size_t capacity = static_cast<size_t>(in->length) + 2 * kBlock;
    auto* buf = static_cast<unsigned char*>(QSF_malloc(capacity));
    if (buf == nullptr)
        return fail(QSF_ERR_MEMORY);
    int rc = QSF_ERR_CRYPTO;
    int len1 = 0, len2 = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The IV is drawn into buf's first block and used from there, so the output carries it in
    // front: a 20-byte input pads to 32 bytes and yields 16 + 32 = 48.
    if (ctx != nullptr && RAND_bytes(buf, kBlock) == 1 &&
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key->data, buf) == 1 &&
        EVP_EncryptUpdate(ctx, buf + kBlock, &len1, in->data, in->length) == 1 &&
        EVP_EncryptFinal_ex(ctx, buf + kBlock + len1, &len2) == 1) {
        // out's old buffer is released only on success; on any failure out is left as it was.
        QSF_free(out->data);
        out->data = buf;
        out->length = kBlock + len1 + len2;
        buf = nullptr;
        rc = QSF_OK;
    }
    EVP_CIPHER_CTX_free(ctx);
    QSF_free(buf);
    return rc == QSF_OK ? rc : fail(rc);
}

int QSF_CSP_Decrypt(QSF_BIN* out, const QSF_BIN* in, const QSF_BIN* key, int algorithm, const int32_t* record) {
    if (out == nullptr || in == nullptr || key == nullptr || in->length < 0 || (in->data == nullptr && in->length) ||
        key->length != kBlock || key->data == nullptr || algorithm != QSF_CIPHER_AES128_CBC || !validRecord(record))
        return fail(QSF_ERR_ARGUMENT);
    // The IV and at least one padded block; anything else was not made by QSF_CSP_Encrypt.
    if (in->length < 2 * kBlock || in->length % kBlock != 0)
        return fail(QSF_ERR_CRYPTO);
    // DecryptUpdate may hold back up to one block of output, and in->length, which is the
    // ciphertext plus the IV's block, covers that worst case.
    auto* buf = static_cast<unsigned char*>(QSF_malloc(static_cast<size_t>(in->length)));
    if (buf == nullptr)
        return fail(QSF_ERR_MEMORY);
    int rc = QSF_ERR_CRYPTO;
    int len1 = 0, len2 = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The first 16 bytes are taken as the IV; a wrong key or damaged data shows up as a failed
    // padding check in DecryptFinal and yields QSF_ERR_CRYPTO.
    if (ctx != nullptr && EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key->data, in->data) == 1 &&
        EVP_DecryptUpdate(ctx, buf, &len1, in->data + kBlock, in->length - kBlock) == 1 &&
        EVP_DecryptFinal_ex(ctx, buf + len1, &len2) == 1) {
        QSF_free(out->data);
        out->data = buf;
        out->length = len1 + len2;
        buf = nullptr;
        rc = QSF_OK;
    }
    EVP_CIPHER_CTX_free(ctx);
    // On failure the buffer may hold partly decrypted bytes, so it is wiped before being freed.
    if (buf != nullptr) {
        OPENSSL_cleanse(buf, static_cast<size_t>(in->length));
        QSF_free(buf);
    }
    return rc == QSF_OK ? rc : fail(rc);
}

} // extern "C"
