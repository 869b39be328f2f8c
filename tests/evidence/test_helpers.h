/*
 * Provides self-deleting temporary directories, whole-file reads and writes, repeatable byte
 * patterns, big-endian packing, blocking socket loops and loopback sockets. FakeServer binds a
 * kernel-chosen loopback port and runs its script on a thread of its own against the first
 * accepted connection. The blocking helpers sendAllRaw, recvExact and recvUntilClose work on any
 * descriptor, including the one a script receives. Descriptors returned by tcpPair belong to the
 * caller, while FakeServer closes the one it hands to its script once the script returns.
 */
#pragma once
// Helpers shared by the quillsafe, tsa and evidence tests: temporary folders, files, loopback
// fake servers, and independent OpenSSL computations used as the reference.

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace brimlo::testing {

using Bytes = std::vector<unsigned char>;

// Creates a uniquely named directory under the system temp path on construction and deletes it
// with everything inside when destroyed.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the trailing XXXXXX in place and creates the directory, so tmpl holds
        // the final name only after the call succeeds.
        std::string tmpl = (std::filesystem::temp_directory_path() / "brimlo-evi-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = tmpl;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // Lists only the top level, as bare file names, sorted so tests can compare against a fixed
    // list regardless of directory order.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

// Truncates any existing file; a failed open or write leaves the stream bad and throws with the
// path.
inline void writeFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// A missing or unreadable file yields empty Bytes instead of throwing.
inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Deterministic per seed: the same n and seed always give the same bytes. For seed 0, x starts at
// 1, the first step makes 1103527590, and shifting right by 16 gives 16838, whose low byte is 198.
inline Bytes patternBytes(size_t n, unsigned seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<unsigned char>(x >> 16);
    }
    return b;
}

inline Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Reads four bytes most significant first, so 00 00 01 02 gives 258; appendBe32(out, 258) writes
// those same four bytes back.
inline uint32_t be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline void appendBe32(Bytes& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}
inline void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Reference SHA-256 straight from OpenSSL.
inline Bytes sha256(const Bytes& data) {
    Bytes md(32);
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md.data(), &len, EVP_sha256(), nullptr);
    return md;
}
// Keeps the first 16 of the 32 digest bytes.
inline Bytes sha256_16(const Bytes& data) {
    Bytes md = sha256(data);
    md.resize(16);
    return md;
}

// Reference AES-128-CBC with PKCS#7 padding.
inline Bytes aes128Cbc(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in, bool* ok = nullptr) {
    // Room for one extra padding block: encrypting 20 bytes gives 32, and encrypting exactly 16
    // also gives 32 because padding then adds a whole block. key and iv are read as 16 bytes each.
    Bytes out(in.size() + 32);
    int l1 = 0, l2 = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    bool good = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) == 1 &&
                EVP_CipherUpdate(ctx, out.data(), &l1, in.data(), static_cast<int>(in.size())) == 1 &&
                EVP_CipherFinal_ex(ctx, out.data() + l1, &l2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (ok != nullptr)
        *ok = good;
    // On any failure, including bad padding when decrypting, the result is empty and *ok, if
    // given, is false.
    out.resize(good ? static_cast<size_t>(l1 + l2) : 0);
    return out;
}

// MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE, which
// would end the whole test process; a return of 0 is treated as failure too.
inline bool sendAllRaw(int fd, const Bytes& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
// Returns false if the peer closes or errors before n bytes arrive; out still has size n then,
// with only the first bytes filled.
inline bool recvExact(int fd, Bytes& out, size_t n) {
    out.resize(n);
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::recv(fd, out.data() + done, n - done, 0);
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}
// Stops on end of stream and on error alike, returning whatever arrived before.
inline Bytes recvUntilClose(int fd) {
    Bytes out;
    unsigned char buf[65536];
    for (;;) {
        ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got <= 0)
            break;
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

// A loopback listener on an ephemeral port that runs a script on the first connection it accepts.
class FakeServer {
public:
    explicit FakeServer(std::function<void(int)> script) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // Port 0 in the zeroed address lets the kernel choose a free port, which getsockname then
        // reads back into addr.
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 4) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("cannot listen");
        m_port = ntohs(addr.sin_port);
        // Only one connection is ever accepted and scripted; later connects may queue in the
        // backlog but are never served.
        m_thread = std::thread([this, script = std::move(script)] {
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            script(fd);
            ::close(fd);
        });
    }
    // Shutting the listener down before join lets a thread still blocked in accept return through
    // the fd < 0 path, so destruction does not hang when no client connected.
    ~FakeServer() {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }

private:
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

// A connected pair of loopback TCP sockets.
inline std::pair<int, int> tcpPair() {
    // listen runs before connect so the loopback connect completes at once and the following
    // accept returns that same connection. The caller must close both returned descriptors.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("connect failed");
    int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    return {client, server};
}

// A port on which nothing listens.
inline int closedPort() {
    // Binds to let the kernel pick a free port, then closes without listening, so connecting to
    // the returned port is normally refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Runs a shell command; returns its exit status and fills its combined output.
inline int runCommand(const std::string& command, std::string* output = nullptr) {
    // Appending 2>&1 merges standard error into the captured text, which is read until the
    // command's output ends.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = ::pclose(p);
    if (output != nullptr)
        *output = text;
    // pclose returns a wait status: a normal exit gives its code, while a signal death or a failed
    // popen gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two lower-case digits per byte, high nibble first: {0x0a, 0xff} becomes "0aff".
inline std::string hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

} // namespace brimlo::testing
