/*
 * Tests the evidence library end to end through its C exports: sealing a record and files into an
 * evidence file, checking the user digest, uploading the file over a socket and receiving it on
 * the other side. A local time-stamp authority shared by the suite signs tokens while sealing.
 * parse reads a file by offsets alone, so its layout is checked apart from the library: length
 * word, 16-byte digest, length plus encrypted info (IV, then AES-128-CBC), a files block with its
 * own length word, and a length-prefixed DER token. Trust anchors a test sets are cleared after
 * it.
 */
#include "test_helpers.h"

#include <brimlo/tsa/time_stamp_authority.h>
#include <cstring>
#include <evidence/evidence.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace brimlo::testing;
using brimlo::tsa::TimeStampAuthority;

namespace {

// The info block of serial 1234, seller kim, member kim, time 0, byte by byte.
const Bytes kInfo59 = {0x02, 0, 0,    0, 4, 0x00, 0x00, 0x04, 0xD2, 0x01, 0,    0, 0, 3, 'k', 'i',  'm', 0x01, 0, 0,
                       0,    0, 0x01, 0, 0, 0,    3,    'k',  'i',  'm',  0x01, 0, 0, 0, 0,   0x01, 0,   0,    0, 0,
                       0x01, 0, 0,    0, 0, 0x01, 0,    0,    0,    0,    0x03, 0, 0, 0, 4,   0,    0,   0,    0};

// Value-initialised, so every field not set here is zero; this record seals to the info bytes of
// kInfo59.
EvidenceRecord kimRecord() {
    EvidenceRecord r{};
    r.serial = 1234;
    std::strcpy(r.sellerId, "kim");
    std::strcpy(r.userId, "kim");
    r.sealTime = 0;
    return r;
}

// A list allocated the way the messenger does it: zero-filled nodes from the shared heap.
struct FileList {
    // An empty list keeps head null; tail always points at the null slot the next add fills.
    EvidenceFileNode* head = nullptr;
    EvidenceFileNode** tail = &head;
    // Frees through the library, as the messenger must; a test that frees the list itself nulls
    // head first.
    ~FileList() { TRQ_EVI_FreeData(head); }
    void add(int kind, const std::string& path) {
        // QSF_calloc zero-fills, so the new node's next is null; snprintf cuts a path longer than
        // the field.
        auto* n = static_cast<EvidenceFileNode*>(QSF_calloc(1, sizeof(EvidenceFileNode)));
        n->kind = kind;
        std::snprintf(n->path, sizeof n->path, "%s", path.c_str());
        *tail = n;
        tail = &n->next;
    }
};

// The parts of an evidence file, read by offsets alone.
struct Parsed {
    uint32_t lengthWord = 0;
    Bytes digest, encrypted, filesBlock, token;
    bool ok = false;
};
// Any length that runs past the data leaves ok false, and ok is set only when the token ends
// exactly at the end of the file.
Parsed parse(const Bytes& f) {
    Parsed p;
    if (f.size() < 24)
        return p;
    p.lengthWord = be32(f.data());
    p.digest.assign(f.begin() + 4, f.begin() + 20);
    // E counts the IV and the ciphertext together.
    size_t e = be32(f.data() + 20);
    size_t pos = 24;
    if (pos + e + 4 > f.size())
        return p;
    p.encrypted.assign(f.begin() + 24, f.begin() + static_cast<long>(24 + e));
    pos += e;
    // The files block's first word counts the bytes after it, so the block is that word plus 4; in
    // the first sealing test 55 + 4 = 59.
    size_t fb = be32(f.data() + pos) + 4;
    if (pos + fb + 4 > f.size())
        return p;
    p.filesBlock.assign(f.begin() + static_cast<long>(pos), f.begin() + static_cast<long>(pos + fb));
    pos += fb;
    size_t t = be32(f.data() + pos);
    pos += 4;
    if (pos + t != f.size())
        return p;
    p.token.assign(f.begin() + static_cast<long>(pos), f.end());
    p.ok = true;
    return p;
}
// The first 16 encrypted bytes are the IV and the rest is ciphertext; ok reports the helper's
// success.
Bytes decryptInfo(const Parsed& p, const Bytes& key, bool* ok) {
    return aes128Cbc(false, key, Bytes(p.encrypted.begin(), p.encrypted.begin() + 16),
                     Bytes(p.encrypted.begin() + 16, p.encrypted.end()), ok);
}
// Returns the hashed message inside the token's TSTInfo, or empty when the DER does not parse as
// PKCS#7.
Bytes tokenImprint(const Bytes& token) {
    const unsigned char* p = token.data();
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(token.size()));
    if (p7 == nullptr)
        return {};
    TS_TST_INFO* tst = PKCS7_to_TS_TST_INFO(p7);
    Bytes out;
    if (tst != nullptr) {
        const ASN1_OCTET_STRING* m = TS_MSG_IMPRINT_get_msg(TS_TST_INFO_get_msg_imprint(tst));
        out.assign(ASN1_STRING_get0_data(m), ASN1_STRING_get0_data(m) + ASN1_STRING_length(m));
    }
    TS_TST_INFO_free(tst);
    PKCS7_free(p7);
    return out;
}

class EvidenceTest : public ::testing::Test {
protected:
    // One authority serves the whole suite; it is asked for port 0, and seal then uses the port it
    // reports.
    static void SetUpTestSuite() {
        s_tsaDir = new TempDir;
        std::string error;
        s_tsa = TimeStampAuthority::start(s_tsaDir->file("tsa"), "127.0.0.1", 0, &error).release();
        ASSERT_NE(s_tsa, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete s_tsa;
        delete s_tsaDir;
        s_tsa = nullptr;
        s_tsaDir = nullptr;
    }
    // Clears trust anchors so a test that set them for option 1 leaves no effect on the next.
    void TearDown() override { QSF_TSP_SetTrustAnchors(nullptr); }

    std::string input(const std::string& name, const Bytes& content) {
        writeFile(dir.file(name), content);
        return dir.file(name);
    }
    // A negative port means the suite's authority; a test may pass another port to reach a fake or
    // closed one.
    int seal(const EvidenceRecord& r, const FileList& list, const std::string& out, int port = -1) {
        return TRQ_EVI_Encode_Evi(&r, list.head, "127.0.0.1", port < 0 ? s_tsa->port() : port, out.c_str());
    }

    static TempDir* s_tsaDir;
    static TimeStampAuthority* s_tsa;
    TempDir dir;
};
TempDir* EvidenceTest::s_tsaDir = nullptr;
TimeStampAuthority* EvidenceTest::s_tsa = nullptr;

TEST_F(EvidenceTest, SealedFileCarriesTheInfoBlockFilesBlockAndAVerifiableToken) {
    const Bytes v1 = patternBytes(10, 1), v2 = patternBytes(20, 2), s1 = patternBytes(5, 3);
    FileList list;
    list.add(EVI_KIND_VIDEO, input("v1.avi", v1));
    list.add(EVI_KIND_VIDEO, input("v2.avi", v2));
    list.add(EVI_KIND_STILL, input("s1.avi", s1));
    ASSERT_EQ(seal(kimRecord(), list, dir.file("out.dat")), EVI_OK);

    Bytes file = readFile(dir.file("out.dat"));
    Parsed p = parse(file);
    ASSERT_TRUE(p.ok);
    // The length word counts every byte after itself.
    EXPECT_EQ(p.lengthWord, file.size() - 4);
    // The 16-byte SHA-256 of the user id is both the stored digest and the AES key.
    const Bytes key = sha256_16(bytesOf("kim"));
    EXPECT_EQ(p.digest, key);
    bool ok = false;
    EXPECT_EQ(decryptInfo(p, key, &ok), kInfo59);
    EXPECT_TRUE(ok);

    // Block length 55, then 2 videos and 1 still, then each file as its length and bytes in list
    // order: 12 + (4 + 10) + (4 + 20) + (4 + 5) = 59.
    Bytes expectedBlock = {0, 0, 0, 55, 0, 0, 0, 2, 0, 0, 0, 1};
    for (const Bytes* b : {&v1, &v2, &s1}) {
        appendBe32(expectedBlock, static_cast<uint32_t>(b->size()));
        append(expectedBlock, *b);
    }
    EXPECT_EQ(expectedBlock.size(), 59u);
    EXPECT_EQ(p.filesBlock, expectedBlock);

    // The token stamps SHA-256 of (info digest, first-file digest), and an outside verifier agrees.
    Bytes stamp = sha256_16(kInfo59);
    // The stamp input is 32 bytes, the truncated digest of the plain info block and then that of
    // the first file; the token holds the SHA-256 of it.
    append(stamp, sha256_16(v1));
    EXPECT_EQ(tokenImprint(p.token), sha256(stamp));
    writeFile(dir.file("token.der"), p.token);
    writeFile(dir.file("stamp.bin"), stamp);
    std::string out;
    // openssl ts -verify checks both the imprint against stamp.bin and the signature against the
    // authority's CA.
    EXPECT_EQ(runCommand("openssl ts -verify -in " + dir.file("token.der") + " -token_in -data " +
                             dir.file("stamp.bin") + " -CAfile " + s_tsa->caCertPath(),
                         &out),
              0)
        << out;
    EXPECT_NE(out.find("Verification: OK"), std::string::npos) << out;
    // The inputs are never changed, and nothing but the evidence file was added.
    EXPECT_EQ(readFile(dir.file("v1.avi")), v1);
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"out.dat", "s1.avi", "stamp.bin", "token.der", "v1.avi", "v2.avi"}));
}

TEST_F(EvidenceTest, StampBindsIdentificationAndFirstFileOnly) {
    // Seals a video and a still and returns the imprint of the resulting token; the name keeps
    // each round's files apart.
    auto imprintOf = [&](const Bytes& first, const Bytes& second, const std::string& name) {
        FileList list;
        list.add(EVI_KIND_VIDEO, input(name + "a", first));
        list.add(EVI_KIND_STILL, input(name + "b", second));
        EXPECT_EQ(seal(kimRecord(), list, dir.file(name + ".dat")), EVI_OK);
        return tokenImprint(parse(readFile(dir.file(name + ".dat"))).token);
    };
    Bytes base = imprintOf(patternBytes(100, 1), patternBytes(50, 2), "one");
    EXPECT_FALSE(base.empty());
    // A second file of other content and length leaves the imprint as it was; a different first
    // file changes it.
    EXPECT_EQ(imprintOf(patternBytes(100, 1), patternBytes(70, 9), "two"), base);
    EXPECT_NE(imprintOf(patternBytes(100, 5), patternBytes(50, 2), "three"), base);
}

TEST_F(EvidenceTest, UnterminatedTextFieldIsCutTo63Bytes) {
    EvidenceRecord r = kimRecord();
    std::memset(r.text4, 'x', sizeof r.text4); // 64 bytes, no terminator
    FileList list;
    list.add(EVI_KIND_VIDEO, input("v.avi", patternBytes(3, 1)));
    ASSERT_EQ(seal(r, list, dir.file("out.dat")), EVI_OK);
    Parsed p = parse(readFile(dir.file("out.dat")));
    bool ok = false;
    Bytes info = decryptInfo(p, sha256_16(bytesOf("kim")), &ok);
    ASSERT_TRUE(ok);
    // kimRecord's empty text4 takes only its length word in the 59 bytes, so 63 kept bytes make
    // the block 59 + 63.
    ASSERT_EQ(info.size(), 59u + 63u);
    // Item 5 (text field 4) sits after serial (9) and three texts (8 + 5 + 8).
    EXPECT_EQ(be32(info.data() + 31), 63u);
    EXPECT_EQ(Bytes(info.begin() + 35, info.begin() + 98), Bytes(63, 'x'));
}

struct ListCase {
    const char* name;
    std::vector<std::pair<int, const char*>> nodes; // kind, file name ("" = missing)
    int expected;
    // Test lists and failures show the case by name instead of its bytes.
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

// Shares the suite's authority and temporary folder with EvidenceTest and runs once per ListCase.
class EncodeListTest : public EvidenceTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(EncodeListTest, FirstBadNodeDecidesAndNoFileIsLeft) {
    const ListCase& c = GetParam();
    FileList list;
    for (auto [kind, name] : c.nodes)
        list.add(kind, *name ? input(name, patternBytes(64, 4)) : dir.file("missing.avi"));
    // No authority listens: a list refused before the exchange never reaches it.
    EXPECT_EQ(seal(kimRecord(), list, dir.file("out.dat"), closedPort()), c.expected);
    // A refused list leaves no evidence file and nothing else: the folder holds exactly the inputs
    // written for named nodes.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.dat")));
    EXPECT_EQ(dir.entries().size(), std::count_if(c.nodes.begin(), c.nodes.end(), [](auto& n) { return *n.second; }));
}

// Kinds 0 and 1 pass while 2 and negatives are refused; nodes are checked in list order, so a
// missing file ahead of a kind 2 node gives the read error, and only a list that passes every
// check reaches the closed port and gets the time-stamp error.
INSTANTIATE_TEST_SUITE_P(Lists, EncodeListTest,
                         ::testing::Values(ListCase{"kind2_after_good", {{0, "a"}, {1, "b"}, {2, "c"}}, EVI_ERR_KIND},
                                           ListCase{"kind2_first", {{2, "a"}, {0, "b"}}, EVI_ERR_KIND},
                                           ListCase{"negative_kind", {{0, "a"}, {-1, "b"}}, EVI_ERR_KIND},
                                           ListCase{"missing_before_kind2", {{0, ""}, {2, "b"}}, EVI_ERR_READ},
                                           ListCase{"missing_later", {{0, "a"}, {1, ""}}, EVI_ERR_READ},
                                           ListCase{"good_list_no_authority", {{0, "a"}, {1, "b"}}, EVI_ERR_TIMESTAMP}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames a reply: a 4-byte big-endian length counting flag and body, then the flag, then the body;
// a 10-byte body gets length 11.
Bytes tsaFrame(unsigned char flag, const Bytes& body) {
    Bytes out;
    appendBe32(out, static_cast<uint32_t>(body.size() + 1));
    out.push_back(flag);
    append(out, body);
    return out;
}

TEST_F(EvidenceTest, FailingAuthorityGives5003AndWritesNothing) {
    // Four failing replies: flag 0x06 with text, two flag 0x05 bodies the library does not accept,
    // and no reply at all.
    const Bytes replies[] = {
        tsaFrame(0x06, bytesOf("overloaded")),
        tsaFrame(0x05, {0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x02}),
        tsaFrame(0x05, bytesOf("garbage")),
        Bytes{},
    };
    std::string previous = dir.file("out.dat");
    // An earlier file under the output name must survive each failed seal unchanged.
    writeFile(previous, bytesOf("an earlier evidence file"));
    for (const Bytes& reply : replies) {
        // Reads one length-prefixed request and then sends the canned reply; an empty reply sends
        // nothing.
        FakeServer fake([&](int fd) {
            Bytes head, body;
            if (recvExact(fd, head, 4) && recvExact(fd, body, be32(head.data())))
                sendAllRaw(fd, reply);
        });
        FileList list;
        list.add(EVI_KIND_VIDEO, input("v.avi", patternBytes(10, 1)));
        EXPECT_EQ(seal(kimRecord(), list, previous, fake.port()), EVI_ERR_TIMESTAMP);
        EXPECT_EQ(readFile(previous), bytesOf("an earlier evidence file"));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.dat", "v.avi"}));
    }
}

// Each null pointer alone gives the argument error; Decode_Evi takes nothing and still returns 0.
TEST_F(EvidenceTest, MissingArgumentsGive5001) {
    EvidenceRecord r = kimRecord();
    FileList list;
    list.add(EVI_KIND_VIDEO, input("v.avi", patternBytes(10, 1)));
    std::string out = dir.file("o.dat");
    EXPECT_EQ(TRQ_EVI_Encode_Evi(nullptr, list.head, "127.0.0.1", 1, out.c_str()), EVI_ERR_ARGUMENT);
    EXPECT_EQ(TRQ_EVI_Encode_Evi(&r, nullptr, "127.0.0.1", 1, out.c_str()), EVI_ERR_ARGUMENT);
    EXPECT_EQ(TRQ_EVI_Encode_Evi(&r, list.head, nullptr, 1, out.c_str()), EVI_ERR_ARGUMENT);
    EXPECT_EQ(TRQ_EVI_Encode_Evi(&r, list.head, "127.0.0.1", 1, nullptr), EVI_ERR_ARGUMENT);
    EXPECT_EQ(TRQ_EVI_Upload_Evi(3, nullptr, nullptr), EVI_ERR_ARGUMENT);
    EXPECT_EQ(TRQ_EVI_IsMatched(nullptr, out.c_str()), EVI_ERR_ARGUMENT);
    EvidenceFileNode* files = nullptr;
    QSF_BIN* token = nullptr;
    EXPECT_EQ(TRQ_EVI_Server(3, nullptr, &r, &files, &token, 0), EVI_ERR_ARGUMENT);
    EXPECT_EQ(TRQ_EVI_Decode_Evi(), 0);
}

TEST_F(EvidenceTest, FailedWriteLeavesNoPartialEvidenceFile) {
    FileList list;
    // 256 KiB of input makes the evidence file pass the 64 KiB limit set in the child.
    list.add(EVI_KIND_VIDEO, input("v.avi", patternBytes(256 * 1024, 1)));
    // Folder that does not exist.
    EXPECT_EQ(seal(kimRecord(), list, dir.file("no/such/out.dat")), EVI_ERR_WRITE);
    // A write that fails half-way: the file-size limit stops it after 64 KiB.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child ignores SIGXFSZ so an over-limit write fails with an error instead of ending the
    // process, and leaves through _exit so no exit handlers or static destructors of the forked
    // test program run.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        int rc = seal(kimRecord(), list, dir.file("out.dat"));
        ::_exit(rc == EVI_ERR_WRITE ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Neither failure leaves a partial or temporary file; only the input remains.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"v.avi"}));
}

TEST_F(EvidenceTest, IsMatchedComparesTheUserDigest) {
    FileList list;
    list.add(EVI_KIND_VIDEO, input("v.avi", patternBytes(10, 1)));
    ASSERT_EQ(seal(kimRecord(), list, dir.file("out.dat")), EVI_OK);
    // 19 bytes are one short of the length word plus the 16-byte digest, which gives a mismatch
    // rather than a read error.
    writeFile(dir.file("short.dat"), Bytes(19, 0));
    struct Case {
        const char* user;
        std::string path;
        int expected;
    } cases[] = {{"kim", dir.file("out.dat"), EVI_OK},
                 {"lee", dir.file("out.dat"), EVI_ERR_USER_MISMATCH},
                 {"ki", dir.file("out.dat"), EVI_ERR_USER_MISMATCH},
                 {"kim", dir.file("missing.dat"), EVI_ERR_READ},
                 {"kim", dir.path().string(), EVI_ERR_READ},
                 {"kim", dir.file("short.dat"), EVI_ERR_USER_MISMATCH}};
    // A prefix of the user ("ki") does not match, and a folder path gives the read error.
    for (const auto& c : cases)
        EXPECT_EQ(TRQ_EVI_IsMatched(c.user, c.path.c_str()), c.expected) << c.user << " " << c.path;
}

// ---- upload ----

std::vector<std::pair<int, int>> g_progress;
// Records each progress call in order; g_progress must be cleared before an upload.
int recordProgress(int total, int sent) {
    g_progress.emplace_back(total, sent);
    return 0;
}

TEST_F(EvidenceTest, UploadSendsTheFileInPiecesAndReportsProgress) {
    // Built by hand: E = 5000, a files block of 4100 more bytes, a token of 10 bytes.
    Bytes f;
    // Length word is the total less 4: 4 + 16 + 4 + 5000 + 4 + 4100 + 4 + 10 = 9142.
    appendBe32(f, 9142 - 4);
    append(f, patternBytes(16, 1));
    appendBe32(f, 5000);
    append(f, patternBytes(5000, 2));
    // The files block holds only pattern bytes; the upload looks at the lengths alone.
    appendBe32(f, 4100);
    append(f, patternBytes(4100, 3));
    appendBe32(f, 10);
    append(f, patternBytes(10, 4));
    ASSERT_EQ(f.size(), 9142u);
    writeFile(dir.file("e.dat"), f);

    auto [client, server] = tcpPair();
    Bytes received;
    // A reader thread drains the server end until the client shuts its writing side, so a large
    // send never waits on an unread socket.
    std::thread reader([&, fd = server] { received = recvUntilClose(fd); });
    g_progress.clear();
    EXPECT_EQ(TRQ_EVI_Upload_Evi(client, dir.file("e.dat").c_str(), recordProgress), EVI_OK);
    ::shutdown(client, SHUT_WR);
    reader.join();
    ::close(client);
    ::close(server);
    EXPECT_EQ(received, f);
    // Each report is (total, bytes sent so far): 4120 = 24 header bytes + 4096, 5024 ends the
    // encrypted part, 9124 = 5024 + 4 + 4096 and 9128 end the files block, and 9142 ends the
    // token; the steps fit pieces of at most 4096 bytes.
    std::vector<std::pair<int, int>> expected = {{9142, 4120}, {9142, 5024}, {9142, 9124}, {9142, 9128}, {9142, 9142}};
    EXPECT_EQ(g_progress, expected);
}

TEST_F(EvidenceTest, UploadRefusesDamagedFilesAndReportsSendFailures) {
    FileList list;
    list.add(EVI_KIND_VIDEO, input("v.avi", patternBytes(4 << 20, 1)));
    ASSERT_EQ(seal(kimRecord(), list, dir.file("out.dat")), EVI_OK);
    Bytes good = readFile(dir.file("out.dat"));
    Bytes badLength = good;
    // Flipping the low bit of the first length word makes it disagree with the file size; cutting
    // one byte shortens the token below its stated length.
    badLength[3] ^= 1;
    Bytes cut(good.begin(), good.end() - 1);
    writeFile(dir.file("badlen.dat"), badLength);
    writeFile(dir.file("cut.dat"), cut);
    for (const std::string& name : {"missing.dat", "badlen.dat", "cut.dat"}) {
        auto [client, server] = tcpPair();
        EXPECT_EQ(TRQ_EVI_Upload_Evi(client, dir.file(name).c_str(), nullptr), EVI_ERR_READ) << name;
        ::close(client);
        // The file is checked before any byte is sent.
        EXPECT_TRUE(recvUntilClose(server).empty()) << "nothing leaves before the file is checked";
        ::close(server);
    }
    auto [client, server] = tcpPair();
    ::close(server);
    // With the peer closed the send fails, and a descriptor of -1 fails the same way.
    EXPECT_EQ(TRQ_EVI_Upload_Evi(client, dir.file("out.dat").c_str(), nullptr), EVI_ERR_SEND);
    ::close(client);
    EXPECT_EQ(TRQ_EVI_Upload_Evi(-1, dir.file("out.dat").c_str(), nullptr), EVI_ERR_SEND);
}

// ---- receiving side ----

std::string g_receiveDir;
// Copies the receiving folder into the library's buffer of EVI_PATH_SIZE bytes, cutting a longer
// path, and returns 0 to accept.
int giveDir(const EvidenceRecord*, char* dir) {
    std::snprintf(dir, EVI_PATH_SIZE, "%s", g_receiveDir.c_str());
    return 0;
}
// A nonzero return refuses the record, and the library then returns its refusal error.
int refuseDir(const EvidenceRecord*, char*) {
    return 7;
}

struct Received {
    int rc = -1;
    EvidenceRecord record{};
    std::vector<std::pair<int, std::string>> files;
    Bytes token;
};

// Feeds raw bytes to the receiving side over loopback TCP, then closes the sending end.
Received receive(const Bytes& stream, int (*getDir)(const EvidenceRecord*, char*) = giveDir, int option = 0) {
    // The writer shuts its sending side after the stream, so the receiving side sees the end of
    // data.
    auto [client, server] = tcpPair();
    std::thread writer([&, fd = client] {
        sendAllRaw(fd, stream);
        ::shutdown(fd, SHUT_WR);
    });
    Received r;
    EvidenceFileNode* files = nullptr;
    QSF_BIN* token = nullptr;
    r.rc = TRQ_EVI_Server(server, getDir, &r.record, &files, &token, option);
    ::close(server); // unblocks a writer stuck behind an early failure
    writer.join();
    ::close(client);
    // Copies names and token before handing both back to the library's free functions.
    for (EvidenceFileNode* n = files; n != nullptr; n = n->next)
        r.files.emplace_back(n->kind, n->path);
    TRQ_EVI_FreeData(files);
    if (token != nullptr)
        r.token.assign(token->data, token->data + token->length);
    QSF_BIN_Free(token);
    return r;
}

TEST_F(EvidenceTest, RoundTripWritesTheRecordedFilesAndAcceptsTheToken) {
    const Bytes v1 = patternBytes(300000, 1), v2 = patternBytes(20, 2), s1 = patternBytes(5, 3);
    FileList list;
    list.add(EVI_KIND_VIDEO, input("v1.avi", v1));
    list.add(EVI_KIND_VIDEO, input("v2.avi", v2));
    list.add(EVI_KIND_STILL, input("s1.avi", s1));
    EvidenceRecord rec = kimRecord();
    // A buyer and a nonzero time make the record comparison cover more than kimRecord's fields.
    std::strcpy(rec.buyerId, "lee");
    rec.sealTime = 1700000000;
    ASSERT_EQ(seal(rec, list, dir.file("out.dat")), EVI_OK);

    // The upload itself is the stream the receiving side reads.
    TempDir store;
    g_receiveDir = store.path().string();
    // Option 1 checks the token's signature and so needs the authority's CA as trust anchor.
    ASSERT_EQ(QSF_TSP_SetTrustAnchors(s_tsa->caCertPath().c_str()), QSF_OK);
    for (int option : {0, 1}) {
        auto [client, server] = tcpPair();
        std::thread uploader(
            [&, fd = client] { EXPECT_EQ(TRQ_EVI_Upload_Evi(fd, dir.file("out.dat").c_str(), nullptr), EVI_OK); });
        EvidenceRecord got{};
        EvidenceFileNode* files = nullptr;
        QSF_BIN* token = nullptr;
        EXPECT_EQ(TRQ_EVI_Server(server, giveDir, &got, &files, &token, option), EVI_OK) << option;
        uploader.join();
        ::close(client);
        ::close(server);
        // The received record must equal the sealed one byte for byte, padding included.
        EXPECT_EQ(std::memcmp(&got, &rec, sizeof rec), 0);
        std::vector<std::pair<int, std::string>> names;
        for (EvidenceFileNode* n = files; n != nullptr; n = n->next)
            names.emplace_back(n->kind, n->path);
        TRQ_EVI_FreeData(files);
        // Videos are saved as mov_N.avi and stills as still_N.avi, numbered from 0 per kind in
        // list order.
        std::vector<std::pair<int, std::string>> expected = {
            {0, g_receiveDir + "/mov_0.avi"}, {0, g_receiveDir + "/mov_1.avi"}, {1, g_receiveDir + "/still_0.avi"}};
        EXPECT_EQ(names, expected);
        EXPECT_EQ(readFile(expected[0].second), v1);
        EXPECT_EQ(readFile(expected[1].second), v2);
        EXPECT_EQ(readFile(expected[2].second), s1);
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(Bytes(token->data, token->data + token->length), parse(readFile(dir.file("out.dat"))).token);
        QSF_BIN_Free(token);
    }
}

// A stream built by hand around an info block, with one video of the given content.
Bytes handStream(const Bytes& info, const Bytes& video, const Bytes& token) {
    // The digest doubles as the key, as in sealed files; the fixed IV makes the encrypted bytes
    // repeatable.
    const Bytes key = sha256_16(bytesOf("kim"));
    const Bytes iv(16, 0x42);
    Bytes enc = iv;
    append(enc, aes128Cbc(true, key, iv, info));
    Bytes s;
    appendBe32(s, 0); // not read by the receiving side
    append(s, key);
    appendBe32(s, static_cast<uint32_t>(enc.size()));
    append(s, enc);
    // Files block word: two count words, one size word and the video, then counts of 1 video and 0
    // stills.
    appendBe32(s, static_cast<uint32_t>(8 + 4 + video.size()));
    appendBe32(s, 1);
    appendBe32(s, 0);
    appendBe32(s, static_cast<uint32_t>(video.size()));
    append(s, video);
    appendBe32(s, static_cast<uint32_t>(token.size()));
    append(s, token);
    return s;
}

TEST_F(EvidenceTest, ReceivingSideRefusesBrokenStreams) {
    FileList list;
    list.add(EVI_KIND_VIDEO, input("v1.avi", patternBytes(9000, 1)));
    list.add(EVI_KIND_STILL, input("s1.avi", patternBytes(50, 2)));
    ASSERT_EQ(seal(kimRecord(), list, dir.file("out.dat")), EVI_OK);
    const Bytes sealed = readFile(dir.file("out.dat"));
    const Parsed p = parse(sealed);
    ASSERT_TRUE(p.ok);
    // Offsets in the sealed file: the files block follows the 24 header bytes and the encrypted
    // part, and the token follows the files block.
    const size_t filesAt = 24 + p.encrypted.size();
    const size_t tokenAt = filesAt + p.filesBlock.size();

    // Flips bits of one byte in a copy; filesAt + 12 + 4 + 9000 + 4 + 10 skips the block head, the
    // first size, the 9000-byte first file and the second size, landing on byte 10 of the second
    // file.
    auto patched = [&](size_t at, unsigned char x) {
        Bytes b = sealed;
        b[at] ^= x;
        return b;
    };
    // Overwrites one big-endian word of a copy, used to make lengths and counts absurd.
    auto withWord = [&](size_t at, uint32_t v) {
        Bytes b = sealed;
        b[at] = static_cast<unsigned char>(v >> 24);
        b[at + 1] = static_cast<unsigned char>(v >> 16);
        b[at + 2] = static_cast<unsigned char>(v >> 8);
        b[at + 3] = static_cast<unsigned char>(v);
        return b;
    };
    Bytes startsWithText = kInfo59;
    startsWithText[0] = 0x01;
    Bytes longText = kInfo59;
    // The first text item's length word ends at offset 13 and its text starts at 14: the three
    // text bytes are cut, then 64 'y' bytes with length 64 are put in, one past the 63 that
    // sealing keeps.
    longText.erase(longText.begin() + 9 + 5, longText.begin() + 9 + 8); // field 1 empty
    longText[9 + 4] = 0;
    {
        Bytes t = longText;
        t[9 + 4] = 64;
        t.insert(t.begin() + 14, 64, 'y');
        longText = t;
    }
    Bytes trailing = kInfo59;
    // One extra byte after the last item.
    trailing.push_back(0);
    // The imprint inside the token: SHA-256 of the stamp input, found by its bytes.
    Bytes stamp = sha256_16(kInfo59);
    append(stamp, sha256_16(patternBytes(9000, 1)));
    const Bytes imprint = sha256(stamp);
    auto found = std::search(sealed.begin() + static_cast<long>(tokenAt), sealed.end(), imprint.begin(), imprint.end());
    ASSERT_NE(found, sealed.end());
    const size_t imprintAt = static_cast<size_t>(found - sealed.begin()) + 5;
    // Header, then an encrypted length of 40 with 40 bytes, which is no whole number of 16-byte
    // blocks; the stream ends there.
    Bytes notBlocks(sealed.begin(), sealed.begin() + 20);
    appendBe32(notBlocks, 40);
    append(notBlocks, patternBytes(40, 9));
    // Ends 20 bytes into the files block: past its 12-byte head and the first size word, 4 bytes
    // into the first file.
    Bytes shortStream(sealed.begin(), sealed.begin() + static_cast<long>(filesAt + 20));

    // filesSet tells whether a file list comes back: failures in the token, after the files are
    // written, still return them. Flipping byte 24 + 20, in the first cipher block, garbles that
    // block of the info under CBC while the padding in the last block stays intact, so decryption
    // succeeds and the info is refused.
    struct Case {
        const char* name;
        Bytes stream;
        int expected;
        bool filesSet;
    } cases[] = {
        {"sealed", sealed, EVI_OK, true},
        {"second file changed", patched(filesAt + 12 + 4 + 9000 + 4 + 10, 0x01), EVI_OK, true},
        {"first file changed", patched(filesAt + 12 + 4 + 100, 0x01), EVI_ERR_TOKEN, true},
        {"token imprint changed", patched(imprintAt, 0x01), EVI_ERR_TOKEN, true},
        {"info starts with a text item", handStream(startsWithText, Bytes(3, 1), Bytes(1, 0)), EVI_ERR_INFO, false},
        {"text of 64 bytes", handStream(longText, Bytes(3, 1), Bytes(1, 0)), EVI_ERR_INFO, false},
        {"byte after the time item", handStream(trailing, Bytes(3, 1), Bytes(1, 0)), EVI_ERR_INFO, false},
        {"hand-built info with foreign token", handStream(kInfo59, Bytes(3, 1), p.token), EVI_ERR_TOKEN, true},
        {"encrypted length absurd", withWord(20, 0xFFFFFFFFu), EVI_ERR_RECV, false},
        {"encrypted block not whole blocks", notBlocks, EVI_ERR_DECRYPT, false},
        {"encrypted block altered", patched(24 + 20, 0x80), EVI_ERR_INFO, false},
        {"stream ends in a file", shortStream, EVI_ERR_RECV, false},
        {"file longer than its block", withWord(filesAt + 12, 0xFFFFFFF0u), EVI_ERR_RECV, false},
        {"absurd file counts", withWord(filesAt + 4, 0x7FFFFFFFu), EVI_ERR_RECV, false},
        {"token length absurd", withWord(tokenAt, 0xFFFFFFFFu), EVI_ERR_RECV, true},
        {"empty stream", Bytes{}, EVI_ERR_RECV, false},
    };
    // Each case gets a fresh folder, and whatever the outcome only received-file names may appear
    // there.
    for (const auto& c : cases) {
        TempDir store;
        g_receiveDir = store.path().string();
        Received r = receive(c.stream);
        EXPECT_EQ(r.rc, c.expected) << c.name;
        EXPECT_EQ(!r.files.empty(), c.filesSet) << c.name;
        for (const auto& entry : store.entries())
            EXPECT_TRUE(entry.starts_with("mov_") || entry.starts_with("still_")) << c.name << ": " << entry;
    }
    // With the signature checked, any change to the signed token is refused.
    {
        TempDir store;
        g_receiveDir = store.path().string();
        ASSERT_EQ(QSF_TSP_SetTrustAnchors(s_tsa->caCertPath().c_str()), QSF_OK);
        EXPECT_EQ(receive(sealed, giveDir, 1).rc, EVI_OK);
        // A byte 30 from the end lies in the token, the file's last part; option 1 refuses the
        // change, while option 0 accepts it because the imprint still matches.
        EXPECT_EQ(receive(patched(sealed.size() - 30, 0x01), giveDir, 1).rc, EVI_ERR_TOKEN);
        EXPECT_EQ(receive(patched(sealed.size() - 30, 0x01), giveDir, 0).rc, EVI_OK)
            << "option 0 checks the imprint only";
    }
    TempDir store;
    g_receiveDir = store.path().string();
    // The callback refuses after the record is decoded, so no file is written.
    Received refused = receive(sealed, refuseDir);
    EXPECT_EQ(refused.rc, EVI_ERR_REFUSED);
    EXPECT_EQ(refused.record.serial, 1234) << "the record is decoded before the callback decides";
    EXPECT_TRUE(store.entries().empty());
}

TEST_F(EvidenceTest, FreeDataReleasesAMessengerBuiltList) {
    FileList list;
    // Five nodes of alternating kinds whose path need not exist: freeing never looks at the files.
    for (int i = 0; i < 5; ++i)
        list.add(i % 2, "/nowhere");
    EXPECT_EQ(TRQ_EVI_FreeData(list.head), 0);
    // Nulls head so the FileList destructor does not free the list again; a null list frees to 0
    // as well.
    list.head = nullptr;
    EXPECT_EQ(TRQ_EVI_FreeData(nullptr), 0);
}

} // namespace
