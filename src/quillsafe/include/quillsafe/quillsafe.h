/* quillsafe: the crypto-support layer of Brimlo (buffers, one heap, files, sockets,
 * hashing, encryption and RFC 3161 time-stamps) over OpenSSL 3 and POSIX.
 *
 * Every function returns 0 for success and a negative QSF_ERR_* value for failure
 * unless its comment says otherwise. Memory handed across this interface always
 * comes from the one heap below, so a block allocated by one library may be freed
 * by another. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define QSF_API __attribute__((visibility("default")))
#else
#define QSF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    QSF_OK = 0,
    QSF_ERR_ARGUMENT = -1,
    QSF_ERR_MEMORY = -2,
    QSF_ERR_IO = -3,
    QSF_ERR_NOT_FOUND = -4,
    QSF_ERR_ACCESS = -5,
    QSF_ERR_CRYPTO = -6,
    QSF_ERR_CLOSED = -7,
    QSF_ERR_PROTOCOL = -8,
    QSF_ERR_TOO_LARGE = -9,
    QSF_ERR_STATUS = -10,
    QSF_ERR_MISMATCH = -11,
    QSF_ERR_CONNECT = -12
};

/* ---- Byte buffer ---- */
typedef struct QSF_BIN {
    int32_t length;
    unsigned char* data;
} QSF_BIN;

QSF_API QSF_BIN* QSF_BIN_New(void);
QSF_API void QSF_BIN_Free(QSF_BIN* bin);
QSF_API void QSF_BIN_Reset(QSF_BIN* bin);
QSF_API int QSF_BIN_Copy(QSF_BIN* dst, const QSF_BIN* src);
/* Replaces the contents of bin with a copy of n bytes. */
QSF_API int QSF_BIN_Set(QSF_BIN* bin, const void* bytes, size_t n);

/* ---- The one heap ---- */
QSF_API void* QSF_malloc(size_t n);
QSF_API void* QSF_calloc(size_t count, size_t size);
QSF_API void* QSF_realloc(void* p, size_t n);
QSF_API void QSF_free(void* p);

/* ---- Files ---- */
#define QSF_FILE_READ 0x8000

/* Whole files up to 2 GiB - 1 (the buffer length is an int32). */
QSF_API int QSF_File_ReadBin(QSF_BIN* bin, const char* path);
QSF_API int QSF_File_WriteBin(const char* path, const QSF_BIN* bin);
/* Opens for reading (flags QSF_FILE_READ); returns a handle or -1. */
QSF_API int QSF_File_Open(const char* path, int flags);
/* Like QSF_File_Open, with the reason of a failure in *error (QSF_ERR_NOT_FOUND, QSF_ERR_ACCESS, QSF_ERR_IO). */
QSF_API int QSF_File_OpenEx(const char* path, int flags, int* error);
/* Creates or truncates a file for writing; refuses to follow a symbolic link. Handle or -1. */
QSF_API int QSF_File_Create(const char* path);
/* Creates a new private file whose name is pathTemplate with its trailing "XXXXXX" replaced. Handle or -1. */
QSF_API int QSF_File_CreateTemp(char* pathTemplate);
/* Reads up to n bytes; returns the count (0 at the end) or -1. Interrupted calls are repeated. */
QSF_API int QSF_File_Read(int handle, void* buffer, int n);
/* Reads exactly n bytes at offset; 0 or a negative error (a short file is QSF_ERR_IO). */
QSF_API int QSF_File_ReadAt(int handle, void* buffer, int n, int64_t offset);
/* Writes all n bytes or fails. */
QSF_API int QSF_File_Write(int handle, const void* buffer, int n);
/* Size in bytes of an open regular file, or a negative error. */
QSF_API int64_t QSF_File_Size(int handle);
QSF_API int QSF_File_Close(int handle);
QSF_API int QSF_File_Rename(const char* from, const char* to);
QSF_API int QSF_File_Remove(const char* path);

/* ---- Sockets ---- */
QSF_API int QSF_Socket_Initialize(void);
/* Connected TCP socket to a dotted IPv4 address, negative on failure. The connect waits at most
 * 5 seconds and the socket gives up on a peer that stays silent for 30 seconds. */
QSF_API int QSF_Socket_Client(const char* address, int port);
/* All n bytes or failure; interrupted calls are repeated and a closed peer never raises SIGPIPE. */
QSF_API int QSF_Socket_SendAll(int socket, const void* buffer, int n);
/* All n bytes or failure (QSF_ERR_CLOSED when the peer closed first). */
QSF_API int QSF_Socket_RecvAll(int socket, void* buffer, int n);
QSF_API int QSF_Socket_Close(int socket);
QSF_API uint32_t QSF_Socket_htonl(uint32_t v);
QSF_API uint32_t QSF_Socket_ntohl(uint32_t v);

/* ---- Trace ---- */
QSF_API int QSF_Trace_Initialize(void);
/* Prints the library's last error of this thread (and OpenSSL's queue) to stderr. */
QSF_API void QSF_Trace_PrintError(void);
/* Text for a QSF_ERR_* code; the second argument is reserved and must be 0. */
QSF_API const char* QSF_IO_GetErrorReason(int code, int reserved);

/* ---- Hashing ---- */
#define QSF_HASH_SHA256_128 2 /* SHA-256 cut to its first 16 bytes */
#define QSF_HASH_SHA256 3

QSF_API int QSF_CSP_Hash(QSF_BIN* out, const QSF_BIN* in, int algorithm);

/* Incremental form of QSF_CSP_Hash, for data that is not held in memory at once. */
typedef struct QSF_HASH_CTX QSF_HASH_CTX;
QSF_API QSF_HASH_CTX* QSF_CSP_HashNew(int algorithm);
QSF_API int QSF_CSP_HashUpdate(QSF_HASH_CTX* ctx, const void* data, size_t n);
QSF_API int QSF_CSP_HashFinal(QSF_HASH_CTX* ctx, QSF_BIN* out);
QSF_API void QSF_CSP_HashFree(QSF_HASH_CTX* ctx);

/* ---- Encryption ---- */
#define QSF_CIPHER_AES128_CBC 8 /* key of 16 bytes; out = random IV (16) || ciphertext, PKCS#7 padding */

/* record: five int32; algorithm 8 takes {0, 1, 0, 0, 2}. */
QSF_API int QSF_CSP_Encrypt(QSF_BIN* out, const QSF_BIN* in, const QSF_BIN* key, int algorithm, const int32_t* record);
QSF_API int QSF_CSP_Decrypt(QSF_BIN* out, const QSF_BIN* in, const QSF_BIN* key, int algorithm, const int32_t* record);

/* ---- RFC 3161 time-stamps ---- */
#define QSF_TSP_IMPRINT_SHA256 2 /* a source whose hash is a SHA-256 digest */
#define QSF_TSP_MAX_REPLY (1024 * 1024)

/* What a token says, filled by QSF_TSP_Client and QSF_TSP_DecodeResponse. */
typedef struct QSF_TSP_TSTInfo {
    QSF_BIN serial;   /* serial number, big-endian magnitude */
    QSF_BIN imprint;  /* hashed message of the message imprint */
    char genTime[32]; /* GeneralizedTime text, e.g. "20240101120000.123Z" */
    char policy[96];  /* policy OID in dotted form */
} QSF_TSP_TSTInfo;

typedef struct QSF_TSP_SOURCE {
    int32_t algorithm; /* QSF_TSP_IMPRINT_SHA256 */
    QSF_BIN hash;
} QSF_TSP_SOURCE;

/* Runs one time-stamp exchange over a connected socket: a request with the SHA-256 imprint of data,
 * certReq true and a random nonce. token receives the DER TimeStampToken; request receives the DER
 * request and response the DER TimeStampResp (both may be NULL). The reply is accepted only with a
 * granted status, the same nonce and the same imprint. options points to an int32 that must be 0. */
QSF_API int QSF_TSP_Client(QSF_TSP_TSTInfo* info, QSF_BIN* request, QSF_BIN* token, QSF_BIN* response, int socket,
                           const QSF_BIN* data, const int* options);
QSF_API int QSF_TSP_EncodeRequest(QSF_BIN* request, const QSF_TSP_SOURCE* source);
/* 0 when token (a DER TimeStampToken) answers request: option 0 checks the imprint (and the nonce when
 * the request has one); option 1 also verifies the signature and the signer's chain against the
 * trust anchors set with QSF_TSP_SetTrustAnchors. reserved may be NULL. */
QSF_API int QSF_TSP_DecodeResponse(QSF_TSP_TSTInfo* info, QSF_BIN* reserved, const QSF_BIN* token,
                                   const QSF_BIN* request, int option);
/* Trust anchors for option 1: a PEM file of CA certificates, read at every verification. NULL clears. */
QSF_API int QSF_TSP_SetTrustAnchors(const char* pemPath);
QSF_API void QSF_TSP_TSTInfo_Reset(QSF_TSP_TSTInfo* info);

#ifdef __cplusplus
}
#endif
