/*
 * Serves scripted TCP conversations for client tests. The constructor binds and listens, then a
 * run thread polls the listening socket in 20 ms slices and accepts each connection. For each one
 * it takes the next queued script, or else a copy of the default, under the mutex and hands the
 * socket to a worker thread. Each worker wraps the socket in a FakeConn, runs the script, drains
 * and closes what the script left open, then stores the received bytes at the connection's
 * acceptance index and counts it finished for waitFinished. stop sets the shared flag, which ends
 * the run loop and every FakeConn wait, joins all threads and then closes the listener.
 */
#include "support/fake_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brimlo::test {

namespace {
// Retries when a signal interrupts poll. Gives true only when data or end of stream is ready
// within ms, and false on a timeout or an error.
bool pollReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}
} // namespace

// Waits in short slices so that stopping the server ends a waiting script.
bool FakeConn::waitReadable(int ms) {
    // Polls in 20 ms steps and checks the stop flag before each one, so a 5000 ms wait takes up to
    // 250 polls and a stop is seen within about 20 ms.
    for (int waited = 0; waited < ms; waited += 20) {
        if (m_stop && m_stop->load())
            return false;
        if (pollReadable(m_fd, 20))
            return true;
    }
    return false;
}

// Returns early on a timeout, end of stream or error, so callers must check the size; whatever did
// arrive is still added to the transcript.
std::string FakeConn::read(std::size_t n) {
    std::string out;
    char buf[4096];
    while (out.size() < n) {
        if (!waitReadable(5000))
            break;
        // Asks for no more than is still missing, so the bytes of a following frame stay in the
        // socket for the next read.
        ssize_t r = ::recv(m_fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(r));
    }
    m_received += out;
    return out;
}

// Header bytes 3 and 4 hold the frame's total length, high byte first and header included. For
// example, 0x00 0x0D gives 13, so 8 more bytes are read. A short header, or a declared length of 5
// or less, returns only what was read.
std::string FakeConn::readFrame() {
    std::string h = read(5);
    if (h.size() < 5)
        return h;
    int len = static_cast<unsigned char>(h[3]) * 256 + static_cast<unsigned char>(h[4]);
    if (len <= 5)
        return h;
    return h + read(static_cast<std::size_t>(len - 5));
}

// Stops at end of stream, on an error, on stop, or after 5 s without data.
std::string FakeConn::readAll() {
    std::string out;
    char buf[4096];
    for (;;) {
        if (!waitReadable(5000))
            break;
        ssize_t r = ::recv(m_fd, buf, sizeof buf, 0);
        if (r <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(r));
    }
    m_received += out;
    return out;
}

// Loops over partial sends. MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE, and
// any error other than EINTR drops the rest without a report.
void FakeConn::send(std::string_view bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        ssize_t r = ::send(m_fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        off += static_cast<std::size_t>(r);
    }
}

// Setting the descriptor to -1 makes a second close do nothing and tells the worker the script
// already closed, so no drain runs.
void FakeConn::close() {
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
    }
    m_fd = -1;
}

// With port 0 the system picks the port, which getsockname reads back. If bind or listen fails,
// m_listen is -1, the port stays 0 and no thread starts.
FakeServer::FakeServer(std::string address, int port) : m_address(std::move(address)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, m_address.c_str(), &sa.sin_addr);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_listen, 64) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return;
    }
    socklen_t l = sizeof sa;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &l);
    m_port = ntohs(sa.sin_port);
    m_thread = std::thread([this] { run(); });
}

FakeServer::~FakeServer() {
    stop();
}

void FakeServer::stop() {
    // FakeConn objects watch this same flag. Joining the run thread first means no worker can be
    // added while the worker list is being joined.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (auto& w : m_workers)
        if (w.joinable())
            w.join();
    m_workers.clear();
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
}

void FakeServer::next(Script s) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(s));
}

void FakeServer::setDefault(Script s) {
    std::lock_guard lock(m_mutex);
    m_default = std::move(s);
}

std::vector<std::string> FakeServer::transcripts() {
    std::lock_guard lock(m_mutex);
    return m_transcripts;
}

bool FakeServer::waitFinished(int n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [&] { return m_finished >= n; });
}

void FakeServer::run() {
    while (!m_stop) {
        if (!pollReadable(m_listen, 20))
            continue;
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Indexes follow acceptance order, so transcripts line up with the order in which scripts
        // were queued.
        int index = m_accepted++;
        Script script;
        {
            std::lock_guard lock(m_mutex);
            if (!m_queue.empty()) {
                script = std::move(m_queue.front());
                m_queue.pop_front();
            } else {
                // Copied, so the default stays in place for every later connection.
                script = m_default;
            }
            // The slot is made under the lock before the worker starts, so the worker's later
            // write by index is in range; unfinished slots read as empty.
            m_transcripts.resize(static_cast<std::size_t>(index) + 1);
        }
        // m_workers is touched only by this thread, and by stop after this thread has been joined.
        m_workers.emplace_back([this, fd, index, script = std::move(script)] {
            FakeConn conn(fd, &m_stop);
            if (script)
                script(conn);
            if (conn.fd() >= 0) {
                // Drain what is left so the transcript holds the whole request.
                conn.readAll();
                conn.close();
            }
            std::lock_guard lock(m_mutex);
            m_transcripts[static_cast<std::size_t>(index)] = conn.received();
            ++m_finished;
            m_cv.notify_all();
        });
    }
}

// The total counts the 5 header bytes, the body and the 5 end bytes; a 3-byte body gives 13,
// written as 0x00 0x0D. Only the low 16 bits are written.
std::string wireFrame(int type, std::string_view body, bool endMark) {
    std::size_t total = body.size() + 10;
    std::string f;
    f.push_back(static_cast<char>(type));
    f.push_back('\x01');
    f.push_back('\x00');
    f.push_back(static_cast<char>((total >> 8) & 0xFF));
    f.push_back(static_cast<char>(total & 0xFF));
    f.append(body);
    f.append(5, endMark ? '\xFF' : '\x00');
    return f;
}

// Reads one whole frame before answering, so the client's request is in the transcript.
FakeServer::Script replyWith(std::string bytes) {
    return [bytes](FakeConn& c) {
        c.readFrame();
        c.send(bytes);
    };
}

// Binds port 0 to get a free port, then closes without listening, so connects are refused until
// another program takes the port.
int unusedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = 0;
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t l = sizeof sa;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &l);
    int port = ntohs(sa.sin_port);
    ::close(s); // nothing listens: connects are refused
    return port;
}

} // namespace brimlo::test
