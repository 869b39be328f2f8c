#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brimlo::test {

// One accepted connection as the fake server's script sees it.
class FakeConn {
public:
    explicit FakeConn(int fd, const std::atomic<bool>* stop = nullptr) : m_fd(fd), m_stop(stop) {}
    // Reads exactly n bytes (fewer when the client closes or 5 s pass).
    std::string read(std::size_t n);
    // Reads one frame as raw bytes: 5 header bytes, then the declared rest.
    std::string readFrame();
    // Reads until the client closes.
    std::string readAll();
    void send(std::string_view bytes);
    void close();
    int fd() const { return m_fd; }
    // Every byte read so far.
    const std::string& received() const { return m_received; }

private:
    bool waitReadable(int ms);
    int m_fd;
    const std::atomic<bool>* m_stop;
    std::string m_received;
};

// A TCP server on a loopback address, answering each connection (each in a
// thread of its own) with a script that writes raw wire bytes. Scripts queued with `next` are used for
// connections in order; after that the default script runs.
class FakeServer {
public:
    using Script = std::function<void(FakeConn&)>;
    explicit FakeServer(std::string address = "127.0.0.1", int port = 0);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return m_port; }
    const std::string& address() const { return m_address; }
    void next(Script s);
    void setDefault(Script s);
    int accepted() const { return m_accepted.load(); }
    // Every byte each finished connection sent us, in order of acceptance
    // (empty for connections still running).
    std::vector<std::string> transcripts();
    // Waits until n connections have finished their scripts.
    bool waitFinished(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    void stop();

private:
    void run();
    std::string m_address;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Script> m_queue;
    Script m_default;
    std::vector<std::string> m_transcripts;
    std::vector<std::thread> m_workers;
    int m_finished = 0;
};

// Raw frame bytes written the way the wire format lays them out, for test
// scripts: type, 0x01, 0x00, total length high and low, body, five 0xFF.
std::string wireFrame(int type, std::string_view body, bool endMark = true);

// A script that reads whatever the client sends and answers with `bytes`.
FakeServer::Script replyWith(std::string bytes);

// A free port on 127.0.0.1 with nothing listening (refused connections).
int unusedPort();

} // namespace brimlo::test
