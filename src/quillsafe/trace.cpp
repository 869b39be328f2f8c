/*
 * Turns QSF_ERR_* codes into fixed English text and prints the calling thread's last recorded
 * failure to stderr, followed by OpenSSL's own error queue.
 */
#include "internal.h"

#include <cstdio>
#include <openssl/err.h>

extern "C" {

// Nothing needs setting up, so this always returns QSF_OK.
int QSF_Trace_Initialize(void) {
    return QSF_OK;
}

// The strings are static literals and callers must not free them. Codes outside the enum get
// "unknown error".
const char* QSF_IO_GetErrorReason(int code, int /*reserved*/) {
    switch (code) {
    case QSF_OK:
        return "no error";
    case QSF_ERR_ARGUMENT:
        return "invalid argument";
    case QSF_ERR_MEMORY:
        return "out of memory";
    case QSF_ERR_IO:
        return "input/output failure";
    case QSF_ERR_NOT_FOUND:
        return "file not found";
    case QSF_ERR_ACCESS:
        return "access denied";
    case QSF_ERR_CRYPTO:
        return "cryptographic operation failed";
    case QSF_ERR_CLOSED:
        return "connection closed by the peer";
    case QSF_ERR_PROTOCOL:
        return "malformed protocol data";
    case QSF_ERR_TOO_LARGE:
        return "data too large";
    case QSF_ERR_STATUS:
        return "the time-stamp authority refused the request";
    case QSF_ERR_MISMATCH:
        return "the time-stamp token does not answer the request";
    case QSF_ERR_CONNECT:
        return "connection failed";
    default:
        return "unknown error";
    }
}

void QSF_Trace_PrintError(void) {
    // Reads the thread-local code left by fail. With no failure yet in this thread it is QSF_OK
    // and prints "no error (0)".
    int code = brimlo::quillsafe::lastError();
    std::fprintf(stderr, "quillsafe: %s (%d)\n", QSF_IO_GetErrorReason(code, 0), code);
    // This also empties OpenSSL's error queue for the thread, so a second call prints no OpenSSL
    // lines.
    ERR_print_errors_fp(stderr);
}

} // extern "C"
