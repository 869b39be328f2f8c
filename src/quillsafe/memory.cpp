/*
 * Keeps a per-thread record of the last failure code and provides the single heap and the QSF_BIN
 * lifecycle that every other part of the library allocates through. Failing functions return
 * through fail, which stores the code for QSF_Trace_PrintError and hands it back to the caller.
 * Only later failures overwrite the record; a success never clears it.
 */
#include "internal.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace brimlo::quillsafe {
namespace {
thread_local int t_lastError = QSF_OK;
}
int fail(int code) {
    t_lastError = code;
    return code;
}
int lastError() {
    return t_lastError;
}
} // namespace brimlo::quillsafe

using brimlo::quillsafe::fail;

extern "C" {

// Zero-sized requests still give a unique pointer so that NULL always means "out of memory".
void* QSF_malloc(size_t n) {
    return std::malloc(n == 0 ? 1 : n);
}
void* QSF_calloc(size_t count, size_t size) {
    // Each zero dimension is raised to 1 on its own, so calloc(0, 8) allocates 8 bytes rather than
    // returning NULL.
    return std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
}
void* QSF_realloc(void* p, size_t n) {
    // Raising 0 to 1 keeps realloc from freeing p and returning NULL, which callers would read as
    // out of memory.
    return std::realloc(p, n == 0 ? 1 : n);
}
void QSF_free(void* p) {
    std::free(p);
}

QSF_BIN* QSF_BIN_New(void) {
    // The zeroed block starts as an empty buffer: length 0 and data NULL.
    return static_cast<QSF_BIN*>(QSF_calloc(1, sizeof(QSF_BIN)));
}

void QSF_BIN_Reset(QSF_BIN* bin) {
    if (bin == nullptr)
        return;
    QSF_free(bin->data);
    bin->data = nullptr;
    bin->length = 0;
}

void QSF_BIN_Free(QSF_BIN* bin) {
    QSF_BIN_Reset(bin);
    QSF_free(bin);
}

int QSF_BIN_Set(QSF_BIN* bin, const void* bytes, size_t n) {
    if (bin == nullptr || (bytes == nullptr && n != 0))
        return fail(QSF_ERR_ARGUMENT);
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return fail(QSF_ERR_TOO_LARGE);
    // The new block is filled before the old one is freed, so a failure leaves bin unchanged and
    // bytes may point into bin->data itself. For n of 0, data becomes a one-byte block with length
    // 0.
    auto* data = static_cast<unsigned char*>(QSF_malloc(n));
    if (data == nullptr)
        return fail(QSF_ERR_MEMORY);
    if (n != 0)
        std::memcpy(data, bytes, n);
    QSF_free(bin->data);
    bin->data = data;
    bin->length = static_cast<int32_t>(n);
    return QSF_OK;
}

int QSF_BIN_Copy(QSF_BIN* dst, const QSF_BIN* src) {
    if (dst == nullptr || src == nullptr || src->length < 0)
        return fail(QSF_ERR_ARGUMENT);
    if (dst == src)
        return QSF_OK;
    return QSF_BIN_Set(dst, src->data, static_cast<size_t>(src->length));
}

} // extern "C"
