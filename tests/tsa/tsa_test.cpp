/*
 * Tests the time stamp authority against the quillsafe client and OpenSSL. A fixture starts an
 * authority on a fresh data folder at port 0 and clears quillsafe's trust anchors after each test.
 * stampOnce asks for one token through the TSP client and copies the token, request, serial, time
 * and policy before the library buffers are freed. The tests cover the keys and certificates made
 * on first start, token fields and signatures, verification by the openssl command and by
 * QSF_TSP_DecodeResponse, answers to malformed transport frames, and the standalone program run
 * until SIGTERM.
 */
#include "test_helpers.h"

#include <brimlo/tsa/time_stamp_authority.h>
#include <csignal>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>
#include <quillsafe/quillsafe.h>
#include <sys/wait.h>

using namespace brimlo::testing;
using brimlo::tsa::TimeStampAuthority;

namespace {

// rc stays -1 when no connection could be made.
struct Stamp {
    int rc = -1;
    Bytes token;
    std::string genTime, policy;
    Bytes serial, request;
};

Stamp stampOnce(int port, const Bytes& data) {
    Stamp s;
    int sock = QSF_Socket_Client("127.0.0.1", port);
    if (sock < 0)
        return s;
    QSF_BIN d{static_cast<int32_t>(data.size()), const_cast<unsigned char*>(data.data())};
    QSF_BIN token{0, nullptr}, request{0, nullptr}, response{0, nullptr};
    QSF_TSP_TSTInfo info{};
    const int zero = 0;
    s.rc = QSF_TSP_Client(&info, &request, &token, &response, sock, &d, &zero);
    QSF_Socket_Close(sock);
    // Copied into owned vectors first, because the library buffers are reset below.
    s.token.assign(token.data, token.data + token.length);
    s.request.assign(request.data, request.data + request.length);
    s.serial.assign(info.serial.data, info.serial.data + info.serial.length);
    s.genTime = info.genTime;
    s.policy = info.policy;
    QSF_BIN_Reset(&token);
    QSF_BIN_Reset(&request);
    QSF_BIN_Reset(&response);
    QSF_TSP_TSTInfo_Reset(&info);
    return s;
}

// Returns null when the file is missing or holds no PEM certificate; the caller frees the result
// with X509_free.
X509* loadCert(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return nullptr;
    X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return c;
}

class TsaTest : public ::testing::Test {
protected:
    // Port 0 lets the system choose; tests read it back with tsa->port().
    void SetUp() override {
        std::string error;
        tsa = TimeStampAuthority::start(dir.file("data"), "127.0.0.1", 0, &error);
        ASSERT_TRUE(tsa) << error;
    }
    // The trust anchors are set without any handle, so they are cleared here to keep one test's
    // anchors out of the next.
    void TearDown() override { QSF_TSP_SetTrustAnchors(nullptr); }
    TempDir dir;
    std::unique_ptr<TimeStampAuthority> tsa;
};

TEST_F(TsaTest, FirstStartCreatesACaAndACriticalTimeStampingCertificate) {
    for (const char* name : {"ca.key.pem", "ca.cert.pem", "tsa.key.pem", "tsa.cert.pem"})
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / name)) << name;
    X509* ca = loadCert(tsa->caCertPath());
    X509* cert = loadCert(tsa->tsaCertPath());
    ASSERT_TRUE(ca && cert);
    // The time-stamping certificate must be issued by the generated CA, carry the time-stamping
    // extended key usage marked critical, and the CA must itself be a CA.
    EXPECT_EQ(X509_check_issued(ca, cert), X509_V_OK);
    EXPECT_TRUE(X509_get_extension_flags(cert) & EXFLAG_XKUSAGE);
    EXPECT_TRUE(X509_get_extended_key_usage(cert) & XKU_TIMESTAMP);
    int idx = X509_get_ext_by_NID(cert, NID_ext_key_usage, -1);
    ASSERT_GE(idx, 0);
    EXPECT_EQ(X509_EXTENSION_get_critical(X509_get_ext(cert, idx)), 1);
    EXPECT_EQ(X509_check_ca(ca), 1);
    X509_free(ca);
    X509_free(cert);

    // A second start on the same folder keeps the same authority.
    Bytes before = readFile(tsa->caCertPath());
    // The first authority is stopped before a second one starts on the same folder; equal CA bytes
    // afterwards show the keys were reused, not made again.
    tsa->stop();
    std::string error;
    auto again = TimeStampAuthority::start(dir.file("data"), "127.0.0.1", 0, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(readFile(again->caCertPath()), before);
}

TEST_F(TsaTest, TokensCarryPolicyMillisecondsRandomSerialsAndSha256Signatures) {
    // Two requests over the same data must still get different serials, each at least 8 bytes
    // long.
    Stamp a = stampOnce(tsa->port(), bytesOf("first"));
    Stamp b = stampOnce(tsa->port(), bytesOf("first"));
    ASSERT_EQ(a.rc, QSF_OK);
    ASSERT_EQ(b.rc, QSF_OK);
    EXPECT_EQ(a.policy, brimlo::tsa::kPolicyOid);
    EXPECT_NE(a.serial, b.serial);
    EXPECT_GE(a.serial.size(), 8u);
    // GeneralizedTime with a fraction: YYYYMMDDhhmmss.fffZ (trailing zeros of the fraction are dropped).
    EXPECT_EQ(a.genTime.size() >= 15 && a.genTime.back() == 'Z', true) << a.genTime;

    const unsigned char* p = a.token.data();
    // The token is parsed as PKCS7 signed data; d2i moves p past what it read.
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(a.token.size()));
    ASSERT_NE(p7, nullptr);
    STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(p7);
    ASSERT_EQ(sk_PKCS7_SIGNER_INFO_num(infos), 1);
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(infos, 0);
    X509_ALGOR* digestAlg = nullptr;
    PKCS7_SIGNER_INFO_get0_algs(si, nullptr, &digestAlg, nullptr);
    EXPECT_EQ(OBJ_obj2nid(digestAlg->algorithm), NID_sha256);
    // The signer must carry signingCertificateV2 and not the older signingCertificate attribute.
    EXPECT_NE(PKCS7_get_signed_attribute(si, NID_id_smime_aa_signingCertificateV2), nullptr);
    EXPECT_EQ(PKCS7_get_signed_attribute(si, NID_id_smime_aa_signingCertificate), nullptr);
    TS_TST_INFO* tst = PKCS7_to_TS_TST_INFO(p7);
    ASSERT_NE(tst, nullptr);
    const ASN1_GENERALIZEDTIME* t = TS_TST_INFO_get_time(tst);
    std::string text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(t)), ASN1_STRING_length(t));
    // Precision of three digits: at most three fraction digits, never more.
    auto dot = text.find('.');
    // The count is the characters after the dot minus the final Z; for a time ending in ".123Z" it
    // is 5 - 2 = 3.
    if (dot != std::string::npos)
        EXPECT_LE(text.size() - dot - 2, 3u) << text;
    TS_TST_INFO_free(tst);
    PKCS7_free(p7);
}

TEST_F(TsaTest, OutsideOpensslVerifiesTheTokenAndRefusesOtherData) {
    Bytes data = bytesOf("evidence stamp input");
    Stamp s = stampOnce(tsa->port(), data);
    ASSERT_EQ(s.rc, QSF_OK);
    writeFile(dir.file("token.der"), s.token);
    writeFile(dir.file("data.bin"), data);
    writeFile(dir.file("other.bin"), bytesOf("something else"));
    std::string out;
    // A check outside quillsafe; -token_in says the input is a bare token rather than a whole
    // response.
    std::string base = "openssl ts -verify -in " + dir.file("token.der") + " -token_in -CAfile " + tsa->caCertPath();
    EXPECT_EQ(runCommand(base + " -data " + dir.file("data.bin"), &out), 0) << out;
    EXPECT_NE(out.find("Verification: OK"), std::string::npos) << out;
    // The same token checked against other data must make the command fail.
    EXPECT_NE(runCommand(base + " -data " + dir.file("other.bin"), &out), 0) << out;
}

TEST_F(TsaTest, DecodeResponseChecksImprintAndOptionallyTheSignature) {
    Bytes data = bytesOf("abc");
    Stamp s = stampOnce(tsa->port(), data);
    ASSERT_EQ(s.rc, QSF_OK);
    QSF_BIN token{static_cast<int32_t>(s.token.size()), s.token.data()};
    // Builds a request from only a SHA-256 imprint of d, so same and other differ only in their
    // imprint.
    auto requestFor = [](const Bytes& d) {
        Bytes h = sha256(d);
        QSF_TSP_SOURCE src{QSF_TSP_IMPRINT_SHA256, {32, h.data()}};
        QSF_BIN req{0, nullptr};
        EXPECT_EQ(QSF_TSP_EncodeRequest(&req, &src), QSF_OK);
        Bytes out(req.data, req.data + req.length);
        QSF_BIN_Reset(&req);
        return out;
    };
    Bytes same = requestFor(data), other = requestFor(bytesOf("abd"));
    QSF_BIN sameBin{static_cast<int32_t>(same.size()), same.data()};
    QSF_BIN otherBin{static_cast<int32_t>(other.size()), other.data()};
    // With 0 as the last argument only the imprint is compared. With 1 the signature is checked
    // too, which must fail while no anchors are set.
    EXPECT_EQ(QSF_TSP_DecodeResponse(nullptr, nullptr, &token, &sameBin, 0), QSF_OK);
    EXPECT_EQ(QSF_TSP_DecodeResponse(nullptr, nullptr, &token, &otherBin, 0), QSF_ERR_MISMATCH);
    EXPECT_NE(QSF_TSP_DecodeResponse(nullptr, nullptr, &token, &sameBin, 1), QSF_OK) << "no anchors yet";

    ASSERT_EQ(QSF_TSP_SetTrustAnchors(tsa->caCertPath().c_str()), QSF_OK);
    EXPECT_EQ(QSF_TSP_DecodeResponse(nullptr, nullptr, &token, &sameBin, 1), QSF_OK);
    EXPECT_EQ(QSF_TSP_DecodeResponse(nullptr, nullptr, &token, &otherBin, 1), QSF_ERR_MISMATCH);

    // Another authority's CA does not vouch for this token.
    TempDir otherDir;
    std::string error;
    auto stranger = TimeStampAuthority::start(otherDir.file("data"), "127.0.0.1", 0, &error);
    ASSERT_TRUE(stranger) << error;
    ASSERT_EQ(QSF_TSP_SetTrustAnchors(stranger->caCertPath().c_str()), QSF_OK);
    // A signature check against an unrelated CA is expected to return the same MISMATCH code as a
    // wrong imprint.
    EXPECT_EQ(QSF_TSP_DecodeResponse(nullptr, nullptr, &token, &sameBin, 1), QSF_ERR_MISMATCH);

    // A token with one flipped byte in its signed content is refused with the signature check.
    ASSERT_EQ(QSF_TSP_SetTrustAnchors(tsa->caCertPath().c_str()), QSF_OK);
    Bytes broken = s.token;
    broken[broken.size() - 10] ^= 0x01;
    QSF_BIN brokenBin{static_cast<int32_t>(broken.size()), broken.data()};
    EXPECT_NE(QSF_TSP_DecodeResponse(nullptr, nullptr, &brokenBin, &sameBin, 1), QSF_OK);
}

struct RawCase {
    const char* name;
    Bytes sent;
    unsigned char flag;
};

// Each case goes out on a fresh connection. The reply's first four bytes give a big-endian length
// that counts the flag byte at index 4, hence the body read is one byte shorter. For flag 0x05 the
// body must parse as a TS response with rejection status.
TEST_F(TsaTest, AnswersBrokenTransportFramesWithAnErrorOrARejection) {
    const RawCase cases[] = {
        {"oversized", Bytes{0x00, 0x20, 0x00, 0x00, 0x00}, 0x06},
        {"zero length", Bytes{0, 0, 0, 0}, 0x06},
        {"wrong flag", Bytes{0, 0, 0, 2, 0x02, 0x30}, 0x06},
        {"not a request", Bytes{0, 0, 0, 3, 0x00, 'x', 'y'}, 0x05},
    };
    for (const auto& c : cases) {
        int sock = QSF_Socket_Client("127.0.0.1", tsa->port());
        ASSERT_GE(sock, 0);
        ASSERT_TRUE(sendAllRaw(sock, c.sent));
        Bytes head, body;
        ASSERT_TRUE(recvExact(sock, head, 5)) << c.name;
        EXPECT_EQ(head[4], c.flag) << c.name;
        ASSERT_TRUE(recvExact(sock, body, be32(head.data()) - 1)) << c.name;
        if (c.flag == 0x05) {
            const unsigned char* p = body.data();
            TS_RESP* resp = d2i_TS_RESP(nullptr, &p, static_cast<long>(body.size()));
            ASSERT_NE(resp, nullptr);
            EXPECT_EQ(ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(resp))), TS_STATUS_REJECTION);
            TS_RESP_free(resp);
        }
        QSF_Socket_Close(sock);
    }
}

// Runs the built program with port 0 and reads the first line it prints. The port follows the
// line's last colon. After SIGTERM the program must exit with status 0, and its certificate must
// be in the given data folder.
TEST(TsaProgram, ServesAloneUntilTerminated) {
    TempDir dir;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child sends its stdout into the pipe. If exec fails it exits with 127, so the parent's
    // fgets meets end of stream and the assertion fails.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(BRIMLO_TSA_PROGRAM, "brimlo-tsa", "--port", "0", "--data-dir", dir.file("d").c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::string text(line);
    auto colon = text.rfind(':');
    ASSERT_NE(colon, std::string::npos) << text;
    // Digits after the last colon; a line ending in ":40123" gives 40123.
    int port = std::atoi(text.c_str() + colon + 1);
    ASSERT_GT(port, 0) << text;
    EXPECT_EQ(stampOnce(port, bytesOf("alone")).rc, QSF_OK);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fclose(f);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "d" / "tsa.cert.pem"));
}

} // namespace
