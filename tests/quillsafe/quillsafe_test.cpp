/*
 * Checks the quillsafe C library against outside references. Hashes are compared with fixed
 * SHA-256 digests, and ciphertext is decrypted by a reference AES-128-CBC. Buffer helpers, file
 * access, socket send and receive, and the time-stamp client are also tested. Outputs land in
 * QSF_BIN buffers that BinOwner frees, while view lends a test vector to the API without copying
 * it. The time-stamp cases run a FakeServer that records the request and answers with one fixed
 * reply; the test then checks that the client refused it and sent a well-formed request.
 */
#include "test_helpers.h"

#include <csignal>
#include <cstring>
#include <openssl/ts.h>
#include <quillsafe/quillsafe.h>
#include <sys/stat.h>

using namespace brimlo::testing;

namespace {

// Holds a library-filled output buffer and releases it with QSF_BIN_Reset when the test scope
// ends.
struct BinOwner {
    QSF_BIN bin{0, nullptr};
    ~BinOwner() { QSF_BIN_Reset(&bin); }
    Bytes bytes() const { return Bytes(bin.data, bin.data + bin.length); }
};

// The result borrows b's storage, so it must not outlive b and must never be reset or freed. An
// empty vector may have no data pointer, so a static byte stands in to keep the pointer non-null
// with length 0.
QSF_BIN view(const Bytes& b) {
    static unsigned char empty = 0;
    return QSF_BIN{static_cast<int32_t>(b.size()), b.empty() ? &empty : const_cast<unsigned char*>(b.data())};
}

// Passed unchanged to every encrypt and decrypt call. RefusesBadInputs shows that changing its
// last element to 3 makes encryption fail.
const int32_t kRecord[5] = {0, 1, 0, 0, 2};

TEST(QuillsafeHash, MatchesReferenceDigestsForBothAlgorithms) {
    struct Case {
        std::string input;
        const char* sha256;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto& c : cases) {
        Bytes in = bytesOf(c.input);
        QSF_BIN v = view(in);
        BinOwner full, cut;
        ASSERT_EQ(QSF_CSP_Hash(&full.bin, &v, QSF_HASH_SHA256), QSF_OK);
        ASSERT_EQ(QSF_CSP_Hash(&cut.bin, &v, QSF_HASH_SHA256_128), QSF_OK);
        EXPECT_EQ(hex(full.bytes()), c.sha256) << c.input;
        // The 128-bit variant must equal the first 16 bytes of the full digest, which are its
        // first 32 hex characters.
        EXPECT_EQ(hex(cut.bytes()), std::string(c.sha256).substr(0, 32)) << c.input;
    }
}

TEST(QuillsafeHash, StreamingEqualsOneShotAndUnknownAlgorithmFails) {
    Bytes data = patternBytes(100000, 7);
    QSF_HASH_CTX* ctx = QSF_CSP_HashNew(QSF_HASH_SHA256_128);
    ASSERT_NE(ctx, nullptr);
    // Feeds 100000 bytes in 9999-byte steps: ten full chunks cover 99990 bytes, and an eleventh
    // chunk of 10 bytes covers the rest.
    for (size_t pos = 0; pos < data.size(); pos += 9999)
        ASSERT_EQ(QSF_CSP_HashUpdate(ctx, data.data() + pos, std::min<size_t>(9999, data.size() - pos)), QSF_OK);
    BinOwner streamed;
    ASSERT_EQ(QSF_CSP_HashFinal(ctx, &streamed.bin), QSF_OK);
    QSF_CSP_HashFree(ctx);
    EXPECT_EQ(streamed.bytes(), sha256_16(data));

    QSF_BIN v = view(data);
    BinOwner out;
    // The numeric ids 1 for the one-shot hash and 4 for HashNew are not accepted algorithms.
    EXPECT_NE(QSF_CSP_Hash(&out.bin, &v, 1), QSF_OK);
    EXPECT_EQ(QSF_CSP_HashNew(4), nullptr);
}

TEST(QuillsafeCipher, EncryptsWithIvInFrontAndRoundTrips) {
    Bytes key = sha256_16(bytesOf("kim"));
    QSF_BIN k = view(key);
    for (size_t n : {0, 1, 15, 16, 17, 494}) {
        Bytes plain = patternBytes(n, static_cast<unsigned>(n));
        QSF_BIN p = view(plain);
        BinOwner enc1, enc2, dec;
        ASSERT_EQ(QSF_CSP_Encrypt(&enc1.bin, &p, &k, QSF_CIPHER_AES128_CBC, kRecord), QSF_OK);
        ASSERT_EQ(QSF_CSP_Encrypt(&enc2.bin, &p, &k, QSF_CIPHER_AES128_CBC, kRecord), QSF_OK);
        // Padding always adds at least one byte, so a whole block is added when n is a multiple of
        // 16. Traced: n=0 gives 16+16=32, n=16 gives 16+32=48, and n=494 gives 16+31*16=512.
        EXPECT_EQ(static_cast<size_t>(enc1.bin.length), 16 + (n / 16 + 1) * 16);
        EXPECT_NE(enc1.bytes(), enc2.bytes()) << "a fresh IV every time";
        // The reference cipher reads our output: IV first, then the ciphertext.
        Bytes e = enc1.bytes();
        bool ok = false;
        Bytes ref = aes128Cbc(false, key, Bytes(e.begin(), e.begin() + 16), Bytes(e.begin() + 16, e.end()), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(ref, plain);
        ASSERT_EQ(QSF_CSP_Decrypt(&dec.bin, &enc1.bin, &k, QSF_CIPHER_AES128_CBC, kRecord), QSF_OK);
        EXPECT_EQ(dec.bytes(), plain);
    }
}

TEST(QuillsafeCipher, RefusesBadInputs) {
    Bytes key(16, 1), other(16, 2), shortKey(15, 1);
    Bytes plain = bytesOf("info block");
    QSF_BIN k = view(key), o = view(other), sk = view(shortKey), p = view(plain);
    BinOwner enc;
    // 8 is accepted as the cipher id here, and 7 is refused below.
    ASSERT_EQ(QSF_CSP_Encrypt(&enc.bin, &p, &k, 8, kRecord), QSF_OK);
    Bytes cipher = enc.bytes();
    const int32_t badRecord[5] = {0, 1, 0, 0, 3};
    BinOwner out;
    EXPECT_NE(QSF_CSP_Encrypt(&out.bin, &p, &sk, 8, kRecord), QSF_OK);
    EXPECT_NE(QSF_CSP_Encrypt(&out.bin, &p, &k, 7, kRecord), QSF_OK);
    EXPECT_NE(QSF_CSP_Encrypt(&out.bin, &p, &k, 8, badRecord), QSF_OK);
    // For this 10-byte plain text the ciphertext is 32 bytes, so the cuts are 0 (nothing), 16 (the
    // IV alone) and 31 (a short last block).
    for (size_t cut : {size_t{0}, size_t{16}, cipher.size() - 1}) {
        Bytes c(cipher.begin(), cipher.begin() + static_cast<long>(cut));
        QSF_BIN cv = view(c);
        EXPECT_NE(QSF_CSP_Decrypt(&out.bin, &cv, &k, 8, kRecord), QSF_OK) << cut;
    }
    // A wrong key either breaks the padding or yields other bytes, never the plain text.
    BinOwner wrong;
    if (QSF_CSP_Decrypt(&wrong.bin, &enc.bin, &o, 8, kRecord) == QSF_OK)
        EXPECT_NE(wrong.bytes(), plain);
}

// Copy must give b its own buffer, so changing a's byte leaves b unchanged. Reset must leave a
// empty with a null data pointer.
TEST(QuillsafeBin, CopyIsIndependentAndHeapIsShared) {
    QSF_BIN* a = QSF_BIN_New();
    QSF_BIN* b = QSF_BIN_New();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(QSF_BIN_Set(a, "abc", 3), QSF_OK);
    ASSERT_EQ(QSF_BIN_Copy(b, a), QSF_OK);
    a->data[0] = 'x';
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->data), 3), "abc");
    QSF_BIN_Reset(a);
    EXPECT_EQ(a->length, 0);
    EXPECT_EQ(a->data, nullptr);
    QSF_BIN_Free(a);
    QSF_BIN_Free(b);

    auto* zeroed = static_cast<unsigned char*>(QSF_calloc(64, 4));
    ASSERT_NE(zeroed, nullptr);
    // calloc(64, 4) yields 256 bytes, and all of them must be zero.
    EXPECT_EQ(std::count(zeroed, zeroed + 256, 0), 256);
    zeroed = static_cast<unsigned char*>(QSF_realloc(zeroed, 1024));
    ASSERT_NE(zeroed, nullptr);
    QSF_free(zeroed);
    void* none = QSF_malloc(0);
    EXPECT_NE(none, nullptr) << "zero bytes still give a block to free";
    QSF_free(none);
}

TEST(QuillsafeFile, ReadsWritesAndNamesTheReasonOfAFailure) {
    TempDir dir;
    Bytes data = patternBytes(70000, 3);
    QSF_BIN v = view(data);
    ASSERT_EQ(QSF_File_WriteBin(dir.file("a.bin").c_str(), &v), QSF_OK);
    BinOwner back;
    ASSERT_EQ(QSF_File_ReadBin(&back.bin, dir.file("a.bin").c_str()), QSF_OK);
    EXPECT_EQ(back.bytes(), data);
    EXPECT_EQ(readFile(dir.file("a.bin")), data);

    // back still holds the earlier 70000 bytes, and the check further down requires that this
    // failing read leaves them in place.
    EXPECT_EQ(QSF_File_ReadBin(&back.bin, dir.file("missing").c_str()), QSF_ERR_NOT_FOUND);
    EXPECT_EQ(QSF_File_Open(dir.path().c_str(), QSF_FILE_READ), -1) << "a folder is not a file";
    EXPECT_EQ(back.bytes(), data) << "a failed read leaves the buffer as it was";
    // Root ignores permission bits, so the access failure can only be provoked for an ordinary
    // user.
    if (::geteuid() != 0) {
        ::chmod(dir.file("a.bin").c_str(), 0);
        int err = 0;
        EXPECT_EQ(QSF_File_OpenEx(dir.file("a.bin").c_str(), QSF_FILE_READ, &err), -1);
        EXPECT_EQ(err, QSF_ERR_ACCESS);
    }
}

TEST(QuillsafeSocket, SendAllAndRecvAllMoveEveryByte) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    Bytes data = patternBytes(4 << 20, 11);
    // Runs on its own thread so that a send blocked on a full socket buffer is drained by the
    // receive below instead of stalling the test.
    std::thread sender([&] { EXPECT_EQ(QSF_Socket_SendAll(sv[0], data.data(), static_cast<int>(data.size())), 0); });
    Bytes got(data.size());
    EXPECT_EQ(QSF_Socket_RecvAll(sv[1], got.data(), static_cast<int>(got.size())), QSF_OK);
    sender.join();
    EXPECT_EQ(got, data);
    // The peer leaves after 3 of 8 bytes: the receive fails instead of returning a part.
    ASSERT_EQ(::send(sv[0], "abc", 3, 0), 3);
    QSF_Socket_Close(sv[0]);
    unsigned char buf[8];
    EXPECT_EQ(QSF_Socket_RecvAll(sv[1], buf, 8), QSF_ERR_CLOSED);
    // Sending to a closed peer fails without a SIGPIPE ending the process.
    EXPECT_NE(QSF_Socket_SendAll(sv[1], data.data(), 1 << 20), QSF_OK);
    QSF_Socket_Close(sv[1]);
    // Must agree with the system byte-order functions.
    EXPECT_EQ(QSF_Socket_htonl(0x01020304u), htonl(0x01020304u));
    EXPECT_EQ(QSF_Socket_ntohl(htonl(77u)), 77u);
}

TEST(QuillsafeSocket, ClientFailsOnBadAddressAndClosedPort) {
    EXPECT_LT(QSF_Socket_Client("not-an-address", 80), 0);
    // Port 0 must be refused, and so must a port that closedPort reports as unused.
    EXPECT_LT(QSF_Socket_Client("127.0.0.1", 0), 0);
    EXPECT_LT(QSF_Socket_Client("127.0.0.1", closedPort()), 0);
}

// What the fake authority answers, as raw transport bytes.
struct ReplyCase {
    // Shown instead of the bytes and turned into the test's name suffix.
    const char* name;
    Bytes reply;
    int expected;
    // Test lists and failures show the case by name instead of its bytes.
    friend void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }
};

// Builds a transport frame: a 4-byte big-endian length that counts the flag byte plus the body,
// then the flag and the body. For example, flag 0x06 with "busy" gives 00 00 00 05 06 followed by
// the 4 letters.
Bytes frame(unsigned char flag, const Bytes& body) {
    Bytes out;
    appendBe32(out, static_cast<uint32_t>(body.size() + 1));
    out.push_back(flag);
    append(out, body);
    return out;
}

class TspClientReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(TspClientReply, RefusesEveryReplyThatIsNotAGrantedMatchingToken) {
    const ReplyCase& c = GetParam();
    Bytes request;
    // Reads the 5-byte header (length and flag), then length minus 1 body bytes, because the
    // length includes the flag. It keeps the whole request for the checks below and answers with
    // the case's reply bytes.
    FakeServer server([&](int fd) {
        Bytes head;
        if (!recvExact(fd, head, 5))
            return;
        Bytes body;
        if (!recvExact(fd, body, be32(head.data()) - 1))
            return;
        request = head;
        append(request, body);
        sendAllRaw(fd, c.reply);
    });
    int sock = QSF_Socket_Client("127.0.0.1", server.port());
    ASSERT_GE(sock, 0);
    Bytes data = bytesOf("stamp input");
    QSF_BIN d = view(data);
    BinOwner token;
    QSF_TSP_TSTInfo info{};
    const int zero = 0;
    EXPECT_EQ(QSF_TSP_Client(&info, nullptr, &token.bin, nullptr, sock, &d, &zero), c.expected) << c.name;
    // Whatever the failure, no partial token may be left in the output.
    EXPECT_EQ(token.bin.length, 0);
    QSF_Socket_Close(sock);
    QSF_TSP_TSTInfo_Reset(&info);

    // The request on the wire: length of flag and DER, flag 0, a version 1 request with a
    // SHA-256 imprint of the data, a nonce and certReq.
    ASSERT_GE(request.size(), 5u);
    // The frame's length field excludes its own 4 bytes.
    EXPECT_EQ(be32(request.data()), request.size() - 4);
    EXPECT_EQ(request[4], 0x00);
    const unsigned char* p = request.data() + 5;
    TS_REQ* req = d2i_TS_REQ(nullptr, &p, static_cast<long>(request.size() - 5));
    ASSERT_NE(req, nullptr);
    TS_MSG_IMPRINT* mi = TS_REQ_get_msg_imprint(req);
    const ASN1_OCTET_STRING* msg = TS_MSG_IMPRINT_get_msg(mi);
    EXPECT_EQ(Bytes(ASN1_STRING_get0_data(msg), ASN1_STRING_get0_data(msg) + ASN1_STRING_length(msg)), sha256(data));
    EXPECT_EQ(OBJ_obj2nid(TS_MSG_IMPRINT_get_algo(mi)->algorithm), NID_sha256);
    EXPECT_NE(TS_REQ_get_nonce(req), nullptr);
    EXPECT_EQ(TS_REQ_get_cert_req(req), 1);
    EXPECT_EQ(TS_REQ_get_version(req), 1);
    TS_REQ_free(req);
}

// Only the header and the flag are sent and no body follows, so the client must refuse on the
// announced length alone.
Bytes oversizeHeader() {
    Bytes b;
    appendBe32(b, QSF_TSP_MAX_REPLY + 2); // flag plus one byte more than allowed
    b.push_back(0x05);
    return b;
}

// "zero length" announces a frame too short even for its flag. "closed mid-frame" announces 8 body
// bytes but sends only one.
INSTANTIATE_TEST_SUITE_P(
    Replies, TspClientReply,
    ::testing::Values(
        ReplyCase{"error text", frame(0x06, bytesOf("busy")), QSF_ERR_STATUS},
        ReplyCase{"rejection status", frame(0x05, {0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x02}), QSF_ERR_STATUS},
        ReplyCase{"waiting status", frame(0x05, {0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x03}), QSF_ERR_STATUS},
        ReplyCase{"granted without token", frame(0x05, {0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x00}), QSF_ERR_PROTOCOL},
        ReplyCase{"not DER", frame(0x05, bytesOf("hello")), QSF_ERR_PROTOCOL},
        ReplyCase{"poll reply flag", frame(0x03, bytesOf("x")), QSF_ERR_PROTOCOL},
        ReplyCase{"over 1 MiB", oversizeHeader(), QSF_ERR_TOO_LARGE},
        ReplyCase{"zero length", Bytes{0, 0, 0, 0, 5}, QSF_ERR_PROTOCOL},
        ReplyCase{"closed mid-frame", Bytes{0, 0, 0, 9, 5, 0x30}, QSF_ERR_IO}),
    [](const auto& info) {
        // Test names accept only letters, digits and underscores, so "over 1 MiB" becomes
        // "over_1_MiB".
        std::string n = info.param.name;
        std::replace_if(
            n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return n;
    });

TEST(QuillsafeTsp, EncodeRequestTakesOnlyASha256Source) {
    Bytes hash = sha256(bytesOf("x"));
    QSF_TSP_SOURCE good{QSF_TSP_IMPRINT_SHA256, view(hash)};
    BinOwner req;
    ASSERT_EQ(QSF_TSP_EncodeRequest(&req.bin, &good), QSF_OK);
    const unsigned char* p = req.bin.data;
    TS_REQ* parsed = d2i_TS_REQ(nullptr, &p, req.bin.length);
    ASSERT_NE(parsed, nullptr);
    TS_REQ_free(parsed);
    Bytes shortHash(16, 1);
    // Algorithm id 3 is refused, and so is a SHA-256 source of only 16 bytes.
    QSF_TSP_SOURCE wrongAlg{3, view(hash)}, wrongLen{QSF_TSP_IMPRINT_SHA256, view(shortHash)};
    EXPECT_EQ(QSF_TSP_EncodeRequest(&req.bin, &wrongAlg), QSF_ERR_ARGUMENT);
    EXPECT_EQ(QSF_TSP_EncodeRequest(&req.bin, &wrongLen), QSF_ERR_ARGUMENT);
    Bytes junk = bytesOf("junk");
    QSF_BIN j = view(junk);
    // Junk bytes are refused as a response with the last argument set to 0 and with it set to 2.
    EXPECT_NE(QSF_TSP_DecodeResponse(nullptr, nullptr, &j, &req.bin, 0), QSF_OK);
    EXPECT_NE(QSF_TSP_DecodeResponse(nullptr, nullptr, &j, &req.bin, 2), QSF_OK);
}

} // namespace
