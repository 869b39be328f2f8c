#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace brimlo::sim {

// A TCP listener that serves every accepted connection in a thread of its
// own. The handler owns the exchange; the server closes the socket after it.
class FrameServer {
public:
    using Handler = std::function<void(int fd, std::uint64_t connection)>;

    // Listens on address:port (0 picks a free port). Nothing and *error on failure.
    static std::unique_ptr<FrameServer> start(const std::string& address, int port, Handler handler,
                                              std::string* error);
    ~FrameServer();
    FrameServer(const FrameServer&) = delete;
    FrameServer& operator=(const FrameServer&) = delete;

    int port() const { return m_port; }
    // Stops accepting, ends open connections and waits for their threads.
    void stop();

    // Idle connections are closed after this long without a frame.
    static constexpr int kReceiveTimeoutMs = 30000;

private:
    FrameServer() = default;
    void acceptLoop();
    void serve(int fd, std::uint64_t connection);

    int m_listen = -1;
    int m_port = 0;
    Handler m_handler;
    std::thread m_acceptor;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::set<int> m_open;
    int m_running = 0;
};

// The connection counter shared by all listeners, so journal lines name
// connections uniquely.
std::uint64_t nextConnectionId();

} // namespace brimlo::sim
