/*
 * Builds RFC 3161 time-stamp requests, exchanges them with a time-stamp authority over a connected
 * socket and checks tokens against the requests they answer, using OpenSSL's TS API. buildRequest
 * makes each request, and toBin turns OpenSSL objects into DER held in QSF_BIN. fillInfo copies
 * the serial, imprint, time and policy out of a token. QSF_TSP_Client frames the request with a
 * big-endian length word and a flag byte, reads one framed reply and checks it.
 * QSF_TSP_DecodeResponse repeats the check later from stored DER and can add a signature check
 * against the PEM path kept under g_anchorMutex.
 */
#include "internal.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rand.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <string>

using brimlo::quillsafe::fail;

namespace {

// RFC 3161 TCP transport flags.
constexpr unsigned char kFlagRequest = 0x00;
constexpr unsigned char kFlagFinalResponse = 0x05;
constexpr unsigned char kFlagError = 0x06;

// Guards g_anchorPath, which SetTrustAnchors writes and DecodeResponse copies from any thread. An
// empty string means that no anchors are set.
std::mutex g_anchorMutex;
std::string g_anchorPath;

// Adapts an OpenSSL free function to unique_ptr, so every object held below is released on each
// early return.
template <typename T, void (*F)(T*)> struct Deleter {
    void operator()(T* p) const { F(p); }
};
using ReqPtr = std::unique_ptr<TS_REQ, Deleter<TS_REQ, TS_REQ_free>>;
using RespPtr = std::unique_ptr<TS_RESP, Deleter<TS_RESP, TS_RESP_free>>;
using VerifyPtr = std::unique_ptr<TS_VERIFY_CTX, Deleter<TS_VERIFY_CTX, TS_VERIFY_CTX_free>>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using TstPtr = std::unique_ptr<TS_TST_INFO, Deleter<TS_TST_INFO, TS_TST_INFO_free>>;
using ImprintPtr = std::unique_ptr<TS_MSG_IMPRINT, Deleter<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free>>;
using AlgorPtr = std::unique_ptr<X509_ALGOR, Deleter<X509_ALGOR, X509_ALGOR_free>>;
using IntPtr = std::unique_ptr<ASN1_INTEGER, Deleter<ASN1_INTEGER, ASN1_INTEGER_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

// Owns a QSF_BIN and frees it on scope exit. Setting bin back to {0, nullptr} hands the buffer
// elsewhere without freeing it.
struct BinGuard {
    QSF_BIN bin{0, nullptr};
    ~BinGuard() { QSF_BIN_Reset(&bin); }
};

// Version 1, a SHA-256 imprint, certReq true, and a nonce when one is asked for.
ReqPtr buildRequest(const unsigned char* digest, bool withNonce) {
    ReqPtr req(TS_REQ_new());
    ImprintPtr imprint(TS_MSG_IMPRINT_new());
    AlgorPtr algor(X509_ALGOR_new());
    if (!req || !imprint || !algor || TS_REQ_set_version(req.get(), 1) != 1)
        return nullptr;
    // X509_ALGOR_set0 takes the object from OBJ_nid2obj, while the TS setters store copies, so
    // imprint, algor and nonce are still freed by their own pointers here. digest must hold 32
    // bytes.
    if (X509_ALGOR_set0(algor.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr) != 1 ||
        TS_MSG_IMPRINT_set_algo(imprint.get(), algor.get()) != 1 ||
        TS_MSG_IMPRINT_set_msg(imprint.get(), const_cast<unsigned char*>(digest), 32) != 1 ||
        TS_REQ_set_msg_imprint(req.get(), imprint.get()) != 1 || TS_REQ_set_cert_req(req.get(), 1) != 1)
        return nullptr;
    if (withNonce) {
        BnPtr bn(BN_new());
        // The 64 random bits have no forced top bit, so the nonce may encode in fewer than 8
        // bytes. A fresh value for each request lets the reply be matched to it.
        if (!bn || BN_rand(bn.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1)
            return nullptr;
        IntPtr nonce(BN_to_ASN1_INTEGER(bn.get(), nullptr));
        if (!nonce || TS_REQ_set_nonce(req.get(), nonce.get()) != 1)
            return nullptr;
    }
    return req;
}

// I2d allocates the DER itself when given a NULL pointer. The DER is copied into the library heap
// so callers release it with QSF_free, and OpenSSL's block is freed whether or not the copy
// succeeds.
template <typename T, int (*I2d)(const T*, unsigned char**)> int toBin(QSF_BIN* out, const T* obj) {
    unsigned char* der = nullptr;
    int len = I2d(obj, &der);
    if (len <= 0)
        return fail(QSF_ERR_CRYPTO);
    int rc = QSF_BIN_Set(out, der, static_cast<size_t>(len));
    OPENSSL_free(der);
    return rc;
}

int i2dReq(const TS_REQ* r, unsigned char** p) {
    return i2d_TS_REQ(r, p);
}
int i2dPkcs7(const PKCS7* r, unsigned char** p) {
    return i2d_PKCS7(r, p);
}

void fillInfo(QSF_TSP_TSTInfo* info, const TS_TST_INFO* tst) {
    if (info == nullptr || tst == nullptr)
        return;
    // Earlier contents are cleared first, so a field the token lacks is left empty rather than
    // stale.
    QSF_TSP_TSTInfo_Reset(info);
    // OpenSSL's TS_TST_INFO getters take a non-const pointer; nothing is changed through it.
    auto* mutableTst = const_cast<TS_TST_INFO*>(tst);
    if (const ASN1_INTEGER* serial = TS_TST_INFO_get_serial(mutableTst)) {
        BnPtr bn(ASN1_INTEGER_to_BN(serial, nullptr));
        if (bn) {
            // The serial is stored as unsigned big-endian bytes: serial 258 gives 01 02. A zero
            // serial gives n of 0 and an empty serial buffer.
            int n = BN_num_bytes(bn.get());
            auto* bytes = static_cast<unsigned char*>(QSF_malloc(static_cast<size_t>(n)));
            if (bytes != nullptr) {
                BN_bn2bin(bn.get(), bytes);
                QSF_BIN_Set(&info->serial, bytes, static_cast<size_t>(n));
                QSF_free(bytes);
            }
        }
    }
    if (TS_MSG_IMPRINT* mi = TS_TST_INFO_get_msg_imprint(mutableTst)) {
        const ASN1_OCTET_STRING* msg = TS_MSG_IMPRINT_get_msg(mi);
        QSF_BIN_Set(&info->imprint, ASN1_STRING_get0_data(msg), static_cast<size_t>(ASN1_STRING_length(msg)));
    }
    if (const ASN1_GENERALIZEDTIME* t = TS_TST_INFO_get_time(mutableTst)) {
        // A time text longer than 31 characters is cut, so genTime always ends with a NUL.
        size_t n = std::min(static_cast<size_t>(ASN1_STRING_length(t)), sizeof info->genTime - 1);
        std::memcpy(info->genTime, ASN1_STRING_get0_data(t), n);
        info->genTime[n] = '\0';
    }
    if (ASN1_OBJECT* policy = TS_TST_INFO_get_policy_id(mutableTst))
        OBJ_obj2txt(info->policy, sizeof info->policy, policy, 1);
}

int sha256(const QSF_BIN* data, unsigned char out[32]) {
    unsigned int len = 0;
    if (EVP_Digest(data->data, static_cast<size_t>(data->length), out, &len, EVP_sha256(), nullptr) != 1 || len != 32)
        return fail(QSF_ERR_CRYPTO);
    return QSF_OK;
}

bool validBin(const QSF_BIN* b) {
    // A NULL data pointer is accepted only for an empty buffer, so hashing and DER parsing never
    // read through NULL.
    return b != nullptr && b->length >= 0 && (b->data != nullptr || b->length == 0);
}

} // namespace

extern "C" {

void QSF_TSP_TSTInfo_Reset(QSF_TSP_TSTInfo* info) {
    if (info == nullptr)
        return;
    QSF_BIN_Reset(&info->serial);
    QSF_BIN_Reset(&info->imprint);
    std::memset(info->genTime, 0, sizeof info->genTime);
    std::memset(info->policy, 0, sizeof info->policy);
}

int QSF_TSP_SetTrustAnchors(const char* pemPath) {
    std::lock_guard lock(g_anchorMutex);
    // Only the path is stored. The file is opened at each option-1 verification, so edits to it
    // take effect without calling this again.
    g_anchorPath = pemPath != nullptr ? pemPath : "";
    return QSF_OK;
}

int QSF_TSP_EncodeRequest(QSF_BIN* request, const QSF_TSP_SOURCE* source) {
    if (request == nullptr || source == nullptr || source->algorithm != QSF_TSP_IMPRINT_SHA256 ||
        source->hash.length != 32 || source->hash.data == nullptr)
        return fail(QSF_ERR_ARGUMENT);
    // The request has no nonce, so QSF_TSP_DecodeResponse later checks only the version and
    // imprint of tokens answering it.
    ReqPtr req = buildRequest(source->hash.data, false);
    if (!req)
        return fail(QSF_ERR_CRYPTO);
    return toBin<TS_REQ, i2dReq>(request, req.get());
}

int QSF_TSP_Client(QSF_TSP_TSTInfo* info, QSF_BIN* request, QSF_BIN* token, QSF_BIN* response, int socket,
                   const QSF_BIN* data, const int* options) {
    // info, request and response may be NULL; only the token output is required.
    if (token == nullptr || socket < 0 || !validBin(data) || (options != nullptr && *options != 0))
        return fail(QSF_ERR_ARGUMENT);
    unsigned char digest[32];
    if (int rc = sha256(data, digest); rc != QSF_OK)
        return rc;
    ReqPtr req = buildRequest(digest, true);
    if (!req)
        return fail(QSF_ERR_CRYPTO);
    BinGuard reqDer;
    if (int rc = toBin<TS_REQ, i2dReq>(&reqDer.bin, req.get()); rc != QSF_OK)
        return rc;

    // Length word counts the flag byte and the message.
    unsigned char head[5];
    // For a 300-byte DER request the frame is 00 00 01 2D, then the flag byte, then the 300 bytes.
    uint32_t len = QSF_Socket_htonl(static_cast<uint32_t>(reqDer.bin.length) + 1);
    std::memcpy(head, &len, 4);
    head[4] = kFlagRequest;
    if (QSF_Socket_SendAll(socket, head, 5) != QSF_OK ||
        QSF_Socket_SendAll(socket, reqDer.bin.data, reqDer.bin.length) != QSF_OK)
        return fail(QSF_ERR_IO);

    if (QSF_Socket_RecvAll(socket, head, 5) != QSF_OK)
        return fail(QSF_ERR_IO);
    std::memcpy(&len, head, 4);
    uint32_t total = QSF_Socket_ntohl(len);
    // A length of 0 would leave no room even for the flag byte, and subtracting 1 from it would
    // wrap.
    if (total == 0)
        return fail(QSF_ERR_PROTOCOL);
    uint32_t bodyLength = total - 1;
    // The 1 MiB cap bounds the allocation and keeps the body within the int32 length of a QSF_BIN.
    // A total of 1201 gives a 1200-byte body.
    if (bodyLength > QSF_TSP_MAX_REPLY)
        return fail(QSF_ERR_TOO_LARGE);
    if (head[4] != kFlagFinalResponse && head[4] != kFlagError)
        return fail(QSF_ERR_PROTOCOL);
    BinGuard body;
    // A zero-length body still gets a one-byte block from QSF_malloc, so this check only catches
    // real exhaustion. Such a body then fails to parse.
    body.bin.data = static_cast<unsigned char*>(QSF_malloc(bodyLength));
    if (body.bin.data == nullptr)
        return fail(QSF_ERR_MEMORY);
    body.bin.length = static_cast<int32_t>(bodyLength);
    if (QSF_Socket_RecvAll(socket, body.bin.data, body.bin.length) != QSF_OK)
        return fail(QSF_ERR_IO);
    // The body of an error frame is read off the socket and discarded before the refusal is
    // reported.
    if (head[4] == kFlagError)
        return fail(QSF_ERR_STATUS);

    const unsigned char* p = body.bin.data;
    RespPtr resp(d2i_TS_RESP(nullptr, &p, body.bin.length));
    // Trailing bytes after the TimeStampResp are refused just like a parse failure.
    if (!resp || p != body.bin.data + body.bin.length)
        return fail(QSF_ERR_PROTOCOL);
    // ASN1_INTEGER_get gives -1 when the status cannot be read, and that fails the test below as a
    // refusal.
    long status = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(resp.get())));
    if (status != TS_STATUS_GRANTED && status != TS_STATUS_GRANTED_WITH_MODS)
        return fail(QSF_ERR_STATUS);
    PKCS7* tok = TS_RESP_get_token(resp.get());
    if (tok == nullptr)
        return fail(QSF_ERR_PROTOCOL);
    // The context takes its expected imprint and nonce from the request just sent.
    VerifyPtr verify(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr));
    if (!verify)
        return fail(QSF_ERR_CRYPTO);
    // These flags replace the context's defaults, so the token's signature is not verified here.
    // Only the version, imprint and nonce are compared.
    TS_VERIFY_CTX_set_flags(verify.get(), TS_VFY_VERSION | TS_VFY_IMPRINT | TS_VFY_NONCE);
    if (TS_RESP_verify_response(verify.get(), resp.get()) != 1)
        return fail(QSF_ERR_MISMATCH);

    // The token is encoded before any output is written, so a failure here leaves response,
    // request and token untouched.
    BinGuard tokenDer;
    if (int rc = toBin<PKCS7, i2dPkcs7>(&tokenDer.bin, tok); rc != QSF_OK)
        return rc;
    if (response != nullptr && QSF_BIN_Set(response, body.bin.data, static_cast<size_t>(body.bin.length)) != QSF_OK)
        return fail(QSF_ERR_MEMORY);
    if (request != nullptr && QSF_BIN_Copy(request, &reqDer.bin) != QSF_OK)
        return fail(QSF_ERR_MEMORY);
    fillInfo(info, TS_RESP_get_tst_info(resp.get()));
    // The token is handed over last. Its previous buffer is freed, the new one is moved in, and
    // the guard is emptied so it does not free what the caller now owns.
    QSF_BIN_Reset(token);
    *token = tokenDer.bin;
    tokenDer.bin = QSF_BIN{0, nullptr};
    return QSF_OK;
}

int QSF_TSP_DecodeResponse(QSF_TSP_TSTInfo* info, QSF_BIN* /*reserved*/, const QSF_BIN* token, const QSF_BIN* request,
                           int option) {
    if (!validBin(token) || !validBin(request) || (option != 0 && option != 1))
        return fail(QSF_ERR_ARGUMENT);
    const unsigned char* p = request->data;
    // A request that does not parse, or has trailing bytes, is the caller's argument error, while
    // a bad token is reported as QSF_ERR_MISMATCH.
    ReqPtr req(d2i_TS_REQ(nullptr, &p, request->length));
    if (!req || p != request->data + request->length)
        return fail(QSF_ERR_ARGUMENT);
    p = token->data;
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, token->length));
    if (!p7 || p != token->data + token->length)
        return fail(QSF_ERR_MISMATCH);
    // A separate TSTInfo is extracted from the signed data. tst owns it, and it is used only to
    // fill info after verification.
    TstPtr tst(PKCS7_to_TS_TST_INFO(p7.get()));
    if (!tst)
        return fail(QSF_ERR_MISMATCH);

    VerifyPtr verify(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr));
    if (!verify)
        return fail(QSF_ERR_CRYPTO);
    int flags = TS_VFY_VERSION | TS_VFY_IMPRINT;
    // Requests made by QSF_TSP_EncodeRequest carry no nonce, so only tokens for QSF_TSP_Client
    // requests have their nonce compared.
    if (TS_REQ_get_nonce(req.get()) != nullptr)
        flags |= TS_VFY_NONCE;
    if (option == 1) {
        std::string path;
        {
            std::lock_guard lock(g_anchorMutex);
            // The path is copied under the lock and the file is read outside it, so a slow load
            // never blocks SetTrustAnchors.
            path = g_anchorPath;
        }
        // Option 1 with no anchors set fails as a mismatch rather than skipping the signature
        // check.
        if (path.empty())
            return fail(QSF_ERR_MISMATCH);
        X509_STORE* store = X509_STORE_new();
        if (store == nullptr)
            return fail(QSF_ERR_MEMORY);
        if (X509_STORE_load_file(store, path.c_str()) != 1) {
            X509_STORE_free(store);
            return fail(QSF_ERR_MISMATCH);
        }
        TS_VERIFY_CTX_set_store(verify.get(), store); // the context owns it from here
        flags |= TS_VFY_SIGNATURE;
    }
    TS_VERIFY_CTX_set_flags(verify.get(), flags);
    // With option 1 this also checks the signer's certificate chain against the loaded store.
    if (TS_RESP_verify_token(verify.get(), p7.get()) != 1)
        return fail(QSF_ERR_MISMATCH);
    // info is filled only after the token has passed every check.
    fillInfo(info, tst.get());
    return QSF_OK;
}

} // extern "C"
