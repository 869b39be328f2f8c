/*
 * Serves RFC 3161 time-stamp requests over TCP with OpenSSL's TS responder. start loads the
 * credentials, binds an IPv4 listening socket and launches an accept thread. That thread polls the
 * socket and a wake pipe, and gives each accepted connection a worker thread that runs serve and
 * then removes and closes its descriptor. serve builds its own TS_RESP_CTX, reads length-prefixed
 * frames and answers each request frame with a DER response frame, ending the connection on any
 * malformed frame. stop wakes the accept thread through the pipe and joins it, shuts down every
 * open socket so blocked workers return, and joins the workers; mutex guards workers and openFds,
 * which all three paths touch.
 */
#include "brimlo/tsa/time_stamp_authority.h"

#include "credentials.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/objects.h>
#include <openssl/ts.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace brimlo::tsa {
namespace {

constexpr unsigned char kFlagRequest = 0x00;
constexpr unsigned char kFlagFinalResponse = 0x05;
constexpr unsigned char kFlagError = 0x06;
// Bounds the payload (length minus the flag byte), so serve never resizes its buffer beyond 1 MiB
// for one frame.
constexpr uint32_t kMaxMessage = 1024 * 1024;
// Used as both the receive and the send timeout on accepted sockets. A peer silent for 10 s makes
// recv fail, which ends serve with -1.
constexpr int kIdleSeconds = 10;

// Loops until exactly n bytes have arrived and retries on EINTR. End of stream, the SO_RCVTIMEO
// timeout or any other error returns false and leaves the buffer partly filled.
bool recvAll(int fd, void* buffer, size_t n) {
    auto* p = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::recv(fd, p + done, n - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool sendAll(int fd, const void* buffer, size_t n) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < n) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE.
        ssize_t put = ::send(fd, p + done, n - done, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

bool sendFrame(int fd, unsigned char flag, const unsigned char* data, size_t n) {
    unsigned char head[5];
    // The length counts the flag byte plus the payload. A 300-byte response goes out as 00 00 01
    // 2D followed by the flag 0x05, with htonl giving the big-endian order.
    uint32_t len = htonl(static_cast<uint32_t>(n + 1));
    std::memcpy(head, &len, 4);
    head[4] = flag;
    // Header and payload go out in two calls. With n of zero the second sendAll does no loop and
    // returns true.
    return sendAll(fd, head, 5) && sendAll(fd, data, n);
}

bool sendErrorText(int fd, const char* text) {
    return sendFrame(fd, kFlagError, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// Serial callback that newContext installs: 127 random bits give a nonnegative serial below 2^127.
// On failure it records a rejection status on the context before returning null.
ASN1_INTEGER* randomSerial(TS_RESP_CTX* ctx, void*) {
    BIGNUM* bn = BN_new();
    ASN1_INTEGER* serial = nullptr;
    if (bn != nullptr && BN_rand(bn, 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1)
        serial = BN_to_ASN1_INTEGER(bn, nullptr);
    // BN_free accepts null, so a failed BN_new takes the same path as a failed BN_rand.
    BN_free(bn);
    if (serial == nullptr) {
        TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, "Error during serial number generation.");
        TS_RESP_CTX_add_failure_info(ctx, TS_INFO_ADD_INFO_NOT_AVAILABLE);
    }
    return serial;
}

} // namespace

// listenFd, wakePipe and port are set by start before the accept thread exists and are only read
// afterwards. workers and openFds change only under mutex.
struct TimeStampAuthority::Impl {
    Credentials creds;
    ASN1_OBJECT* policy = nullptr;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    uint16_t port = 0;
    std::thread acceptThread;
    std::mutex mutex;
    std::list<std::thread> workers;
    std::set<int> openFds;
    std::atomic<bool> stopping{false};

    // Skips descriptors still at -1, so an Impl dropped by a start that failed partway closes only
    // what it opened. After the destructor's stop, every thread has been joined.
    ~Impl() {
        ASN1_OBJECT_free(policy);
        if (listenFd >= 0)
            ::close(listenFd);
        for (int fd : wakePipe)
            if (fd >= 0)
                ::close(fd);
    }

    // One context per connection: TS_RESP_CTX is not meant to be shared between threads.
    TS_RESP_CTX* newContext() {
        TS_RESP_CTX* ctx = TS_RESP_CTX_new();
        if (ctx == nullptr)
            return nullptr;
        // The chain holds only the CA certificate and becomes the responder's extra certificates
        // next to the signer certificate.
        STACK_OF(X509)* chain = sk_X509_new_null();
        // The && chain stops at the first failing setter, and the context is then freed and null
        // returned.
        bool ok =
            chain != nullptr && sk_X509_push(chain, creds.caCert) > 0 &&
            TS_RESP_CTX_set_signer_cert(ctx, creds.cert) == 1 && TS_RESP_CTX_set_signer_key(ctx, creds.key) == 1 &&
            TS_RESP_CTX_set_signer_digest(ctx, EVP_sha256()) == 1 &&
            TS_RESP_CTX_set_ess_cert_id_digest(ctx, EVP_sha256()) == 1 && TS_RESP_CTX_set_certs(ctx, chain) == 1 &&
            TS_RESP_CTX_set_def_policy(ctx, policy) == 1 && TS_RESP_CTX_add_md(ctx, EVP_sha256()) == 1 &&
            TS_RESP_CTX_add_md(ctx, EVP_sha384()) == 1 && TS_RESP_CTX_add_md(ctx, EVP_sha512()) == 1 &&
            TS_RESP_CTX_set_accuracy(ctx, 1, 0, 0) == 1 && TS_RESP_CTX_set_clock_precision_digits(ctx, 3) == 1;
        sk_X509_free(chain); // set_certs took its own references
        if (!ok) {
            TS_RESP_CTX_free(ctx);
            return nullptr;
        }
        TS_RESP_CTX_set_serial_cb(ctx, randomSerial, nullptr);
        return ctx;
    }

    // Returns 0 only when the peer closes between frames. A broken or truncated frame, a timeout
    // or a send failure returns -1, after an error frame where the frame itself was at fault.
    int serve(int fd) {
        TS_RESP_CTX* ctx = newContext();
        if (ctx == nullptr) {
            sendErrorText(fd, "time-stamp authority unavailable");
            return -1;
        }
        int result = -1;
        std::vector<unsigned char> message;
        for (;;) {
            unsigned char head[4];
            ssize_t first;
            // Reading one byte first tells a clean close (0 bytes before any frame) from a close
            // inside the header, which recvAll reports as failure.
            do {
                first = ::recv(fd, head, 1, 0);
            } while (first < 0 && errno == EINTR);
            if (first == 0) {
                result = 0; // the peer is done
                break;
            }
            if (first < 0 || !recvAll(fd, head + 1, 3))
                break;
            uint32_t len = 0;
            std::memcpy(&len, head, 4);
            len = ntohl(len);
            // len counts the flag byte, so 0 is invalid and would wrap len - 1; the first test
            // catches it. len = 1 gives an empty payload, and 0x00100002 gives 1 MiB + 1 bytes and
            // is refused.
            if (len == 0 || len - 1 > kMaxMessage) {
                sendErrorText(fd, "bad message length");
                break;
            }
            unsigned char flag = 0;
            // The vector keeps its capacity across frames on one connection.
            message.resize(len - 1);
            if (!recvAll(fd, &flag, 1) || !recvAll(fd, message.data(), message.size()))
                break;
            // Any flag other than 0x00, including the response flags, ends the connection after an
            // error frame.
            if (flag != kFlagRequest) {
                sendErrorText(fd, "unsupported message");
                break;
            }
            BIO* in = BIO_new_mem_buf(message.data(), static_cast<int>(message.size()));
            // A null result here means an internal failure. Problems in the request itself are
            // reported as a status inside the DER response, which is still sent as a final
            // response frame.
            TS_RESP* resp = in != nullptr ? TS_RESP_create_response(ctx, in) : nullptr;
            BIO_free(in);
            unsigned char* der = nullptr;
            // i2d with *der null allocates the buffer, which OPENSSL_free releases below. -1 marks
            // that no response exists.
            int derLen = resp != nullptr ? i2d_TS_RESP(resp, &der) : -1;
            TS_RESP_free(resp);
            bool sent = derLen > 0 ? sendFrame(fd, kFlagFinalResponse, der, static_cast<size_t>(derLen))
                                   : sendErrorText(fd, "cannot create a response");
            OPENSSL_free(der);
            // A failed encode ends the connection even when the error text was sent.
            if (!sent || derLen <= 0)
                break;
        }
        TS_RESP_CTX_free(ctx);
        return result;
    }

    // Waits without timeout on both the listening socket and the wake pipe. Readable pipe or a set
    // stopping flag ends the loop, so nothing is accepted once poll wakes after stop began.
    void acceptLoop() {
        for (;;) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || stopping || (fds[1].revents & POLLIN))
                return;
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept, such as a peer resetting before it was taken, is skipped and the
            // loop polls again.
            if (fd < 0)
                continue;
            timeval tv{kIdleSeconds, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            // The lock is held while the fd is recorded and the thread created. A worker that
            // finishes at once blocks on the mutex until both are in place, so stop cannot miss
            // it.
            std::lock_guard lock(mutex);
            openFds.insert(fd);
            workers.emplace_back([this, fd] {
                // serve's result is ignored. The descriptor is always removed and closed under the
                // lock, so stop never shuts down a number that was already closed and reused.
                serve(fd);
                std::lock_guard inner(mutex);
                openFds.erase(fd);
                ::close(fd);
            });
        }
    }
};

TimeStampAuthority::TimeStampAuthority(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TimeStampAuthority::~TimeStampAuthority() {
    stop();
}

// On any failure impl is destroyed, which closes the socket and pipe opened so far. The accept
// thread starts only after every other step succeeded.
std::unique_ptr<TimeStampAuthority> TimeStampAuthority::start(const std::string& dataDir,
                                                              const std::string& bindAddress, uint16_t port,
                                                              std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error != nullptr)
            *error = text;
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    // loadOrCreateCredentials fills *error itself, so fail is not used here.
    if (!loadOrCreateCredentials(dataDir, impl->creds, error))
        return nullptr;
    impl->policy = OBJ_txt2obj(kPolicyOid, 1);
    if (impl->policy == nullptr)
        return fail("bad policy OID");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, bindAddress.c_str(), &addr.sin_addr) != 1)
        return fail("bad bind address " + bindAddress);
    impl->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // SO_REUSEADDR lets a restart bind the port while old connections linger in TIME_WAIT. Up to
    // 64 pending connections queue in the backlog.
    if (impl->listenFd < 0 || ::setsockopt(impl->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(impl->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(impl->listenFd, 64) != 0)
        return fail("cannot listen on " + bindAddress + ":" + std::to_string(port) + ": " + std::strerror(errno));
    socklen_t len = sizeof addr;
    // Reads back the port the kernel chose when port is 0.
    if (::getsockname(impl->listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return fail("getsockname failed");
    impl->port = ntohs(addr.sin_port);
    if (::pipe2(impl->wakePipe, O_CLOEXEC) != 0)
        return fail("pipe failed");
    // The raw pointer stays valid: moving the unique_ptr does not move the Impl, and stop joins
    // this thread before the Impl is destroyed.
    Impl* raw = impl.get();
    impl->acceptThread = std::thread([raw] { raw->acceptLoop(); });
    return std::unique_ptr<TimeStampAuthority>(new TimeStampAuthority(std::move(impl)));
}

uint16_t TimeStampAuthority::port() const {
    return m_impl->port;
}
std::string TimeStampAuthority::caCertPath() const {
    return m_impl->creds.caCertPath;
}
std::string TimeStampAuthority::tsaCertPath() const {
    return m_impl->creds.tsaCertPath;
}
// Runs on the caller's thread. The fd is never put in openFds, so stop does not shut it down, and
// the caller closes it.
int TimeStampAuthority::serveConnection(int fd) {
    return m_impl->serve(fd);
}

void TimeStampAuthority::stop() {
    // exchange makes stop run once: the destructor's call after an explicit stop returns at once.
    if (!m_impl || m_impl->stopping.exchange(true))
        return;
    char byte = 1;
    // One byte makes the read end readable and wakes the accept thread's poll.
    [[maybe_unused]] ssize_t w = ::write(m_impl->wakePipe[1], &byte, 1);
    if (m_impl->acceptThread.joinable())
        m_impl->acceptThread.join();
    std::list<std::thread> workers;
    {
        std::lock_guard lock(m_impl->mutex);
        for (int fd : m_impl->openFds)
            ::shutdown(fd, SHUT_RDWR);
        // The threads are swapped out under the lock but joined without it, because a finishing
        // worker needs the mutex to erase its descriptor.
        workers.swap(m_impl->workers);
    }
    for (auto& t : workers)
        t.join();
}

} // namespace brimlo::tsa
