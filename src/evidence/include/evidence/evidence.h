/* evidence: sealing, upload, receiving and matching of Brimlo evidence files.
 *
 * Every export returns 0 for success or one of the EVI_* result codes below.
 *
 * Text fields: each of the seven 64-byte text fields of EvidenceRecord is read up to its
 * terminator, but never beyond 63 bytes. A field that fills all 64 bytes without a terminator
 * is cut to its first 63 bytes when sealed (the receiving side would refuse a longer text),
 * and the member's user ID in field 3 is cut the same way before it is digested.
 *
 * Memory: the list nodes are allocated with QSF_calloc and freed with TRQ_EVI_FreeData; the
 * token returned by TRQ_EVI_Server is freed with QSF_BIN_Free. Both come from the one
 * quillsafe heap, which every program linking this library reaches. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <quillsafe/quillsafe.h>

#if defined(__GNUC__)
#define EVI_API __attribute__((visibility("default")))
#else
#define EVI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    EVI_OK = 0,
    EVI_ERR_ARGUMENT = 5001,      /* a required argument is missing */
    EVI_ERR_HASH = 5002,          /* hashing failed, the socket layer failed, or a file failed to open */
    EVI_ERR_TIMESTAMP = 5003,     /* obtaining the time stamp failed */
    EVI_ERR_MEMORY = 5004,        /* memory allocation failed */
    EVI_ERR_TSA = 5005,           /* the authority was unreachable or the exchange failed */
    EVI_ERR_USER_DIGEST = 5006,   /* computing the user digest failed */
    EVI_ERR_ENCRYPT = 5007,       /* encryption failed */
    EVI_ERR_READ = 5008,          /* reading a file failed */
    EVI_ERR_DECRYPT = 5009,       /* decryption failed */
    EVI_ERR_KIND = 5010,          /* a list node has a kind other than 0 and 1 */
    EVI_ERR_TOKEN = 5012,         /* the time-stamp token does not match the stamp input */
    EVI_ERR_WRITE = 5013,         /* writing a file failed */
    EVI_ERR_ACCESS = 5014,        /* access to a file denied (reported as 5008) */
    EVI_ERR_NOT_FOUND = 5015,     /* a file does not exist (reported as 5008) */
    EVI_ERR_USER_MISMATCH = 5016, /* the evidence file was sealed for another user ID */
    EVI_ERR_SEND = 5017,          /* sending failed */
    EVI_ERR_RECV = 5018,          /* receiving failed, or the stream announced an impossible length */
    EVI_ERR_INFO = 5019,          /* decoding the decrypted info block failed */
    EVI_ERR_REFUSED = 5020        /* the directory callback refused the evidence */
};

#define EVI_KIND_VIDEO 0
#define EVI_KIND_STILL 1
#define EVI_TEXT_SIZE 64
#define EVI_PATH_SIZE 256

typedef struct EvidenceRecord {
    int32_t serial;               /* the trade's serial number */
    char sellerId[EVI_TEXT_SIZE]; /* text field 1: filled when recorded from the selling tree */
    char buyerId[EVI_TEXT_SIZE];  /* text field 2: filled when recorded from the buying tree */
    char userId[EVI_TEXT_SIZE];   /* text field 3: the member who recorded; also the key material */
    char text4[EVI_TEXT_SIZE];    /* text fields 4 to 7: carried, empty when the messenger seals */
    char text5[EVI_TEXT_SIZE];
    char text6[EVI_TEXT_SIZE];
    char text7[EVI_TEXT_SIZE];
    int32_t sealTime; /* seconds since 1970-01-01 00:00 UTC */
} EvidenceRecord;

typedef struct EvidenceFileNode {
    int32_t kind;                  /* EVI_KIND_VIDEO or EVI_KIND_STILL */
    char path[EVI_PATH_SIZE];      /* full path, zero-terminated */
    struct EvidenceFileNode* next; /* next node or NULL */
} EvidenceFileNode;

#ifdef __cplusplus
#define EVI_STATIC_ASSERT static_assert
#else
#define EVI_STATIC_ASSERT _Static_assert
#endif
EVI_STATIC_ASSERT(sizeof(EvidenceRecord) == 456, "EvidenceRecord is 456 bytes");
EVI_STATIC_ASSERT(offsetof(EvidenceRecord, sellerId) == 4, "text field 1 at 4");
EVI_STATIC_ASSERT(offsetof(EvidenceRecord, buyerId) == 68, "text field 2 at 68");
EVI_STATIC_ASSERT(offsetof(EvidenceRecord, userId) == 132, "text field 3 at 132");
EVI_STATIC_ASSERT(offsetof(EvidenceRecord, text4) == 196, "text field 4 at 196");
EVI_STATIC_ASSERT(offsetof(EvidenceRecord, text7) == 388, "text field 7 at 388");
EVI_STATIC_ASSERT(offsetof(EvidenceRecord, sealTime) == 452, "time at 452");
EVI_STATIC_ASSERT(offsetof(EvidenceFileNode, kind) == 0, "kind at 0");
EVI_STATIC_ASSERT(offsetof(EvidenceFileNode, path) == 4, "path at 4");
EVI_STATIC_ASSERT(offsetof(EvidenceFileNode, next) ==
                      (4 + EVI_PATH_SIZE + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*),
                  "next follows path at the pointer's alignment");
#if defined(__x86_64__)
EVI_STATIC_ASSERT(offsetof(EvidenceFileNode, next) == 264, "next at 264 on x86-64");
#endif

/* clang-format off */
/* Seals the files of the list into the evidence file outPath, with a time stamp from the
 * authority at tsaAddress (dotted IPv4) and tsaPort. The recorded files are streamed, never held
 * in memory; the first file is hashed before the time-stamp exchange. The evidence file is
 * written under a temporary name beside outPath and renamed into place, so no failure leaves a
 * partial evidence file (an earlier file at outPath stays as it was). */
EVI_API int TRQ_EVI_Encode_Evi(const EvidenceRecord *record, const EvidenceFileNode *files, const char *tsaAddress, int tsaPort, const char *outPath);
/* Sends the evidence file at path on a connected stream socket. progress(total, sent) is called
 * after every piece of 4096 bytes of the encrypted info block and of the files block, and once at
 * the end with sent equal to total. 0, 5008 (unreadable or malformed file) or 5017. */
EVI_API int TRQ_EVI_Upload_Evi(int socket, const char *path, int (*progress)(int total, int sent));
/* Frees every node of the list with QSF_free. Always 0. */
EVI_API int TRQ_EVI_FreeData(EvidenceFileNode *files);
/* Receives one evidence stream: fills record, writes the recorded files into the directory that
 * getDir names (mov_N.avi, still_N.avi), sets *files to their list and *token to the received
 * token, and checks the token with QSF_TSP_DecodeResponse and verifyOption. When the result is
 * not 0, *files and *token are set only if they were received, and the caller frees whatever is
 * set. */
EVI_API int TRQ_EVI_Server(int socket, int (*getDir)(const EvidenceRecord *record, char *dir), EvidenceRecord *record, EvidenceFileNode **files, QSF_BIN **token, int verifyOption);
/* TRQ_EVI_Server that also copies the 32 bytes whose SHA-256 the token must carry as its message
 * imprint into stampInput, once the token has arrived (whether or not it then matches), so that
 * an outside tool (openssl ts -verify -data) can check the token on its own. stampInput may be
 * NULL; it is left untouched when the stream ends before the token. Added in 1.1. */
EVI_API int TRQ_EVI_ServerStamp(int socket, int (*getDir)(const EvidenceRecord *record, char *dir), EvidenceRecord *record, EvidenceFileNode **files, QSF_BIN **token, int verifyOption, unsigned char *stampInput);
/* 0 when the evidence file at path was sealed for userId, 5016 when not, 5008 when it cannot be
 * opened, 5002 when hashing fails. */
EVI_API int TRQ_EVI_IsMatched(const char *userId, const char *path);
/* Does nothing; kept for the interface's completeness. Always 0. */
EVI_API int TRQ_EVI_Decode_Evi(void);
/* clang-format on */

#ifdef __cplusplus
}
#endif
