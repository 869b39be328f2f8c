#pragma once

#include "base/config.h"
#include "net/socket.h"

#include <functional>
#include <utility>
#include <vector>

namespace brimlo::net {

inline constexpr int kAgent = 1;
inline constexpr int kEvidence = 2;
inline constexpr int kBusiness = 3;

// The connection state of the main view: the Agent and Evidence sockets of
// the exchange in progress and the list entries that answered last.
class Connections {
public:
    explicit Connections(const base::Config& config, Timeouts timeouts = {});

    int ConnectServer(int kind, int index);
    int ConnectBusinessServer(int& socket, int index);
    void CloseServer(int kind);
    void CloseBusinessServer(int socket);

    // Connects with the fail-over rule: the remembered entry first, then
    // entries 0, 1, ... modulo the list size, "Connect Count" attempts.
    // `remember` false leaves the remembered index alone (the evidence upload).
    int ConnectWithRetry(int kind, bool remember = true);
    int ConnectBusinessWithRetry(int& socket);

    int agentSocket = -1;
    int evidenceSocket = -1;
    int agentIndex = 0;
    int evidenceIndex = 0;
    int businessIndex = 0;

    // Called before every connection attempt with the kind (3 for Business)
    // and the list index; lets tests and diagnostics follow the fail-over.
    std::function<void(int kind, int index)> onAttempt;

    // How long a read on `socket` may wait: the receive time-out, and the
    // deadline of the exchange the socket was opened for.
    ReceiveLimit receiveLimit(int socket) const;
    // Starts the exchange deadline of `socket` again: a long upload is
    // progress on our side, and the reply that follows it gets the same
    // time as any other.
    void restartDeadline(int socket) { opened(socket); }

    Timeouts& timeouts() { return m_timeouts; }
    const base::Config& config() const { return m_config; }

private:
    // The entry's address and port, or the built-in address and the default
    // port when the entry is 6 characters or shorter.
    void target(const base::AddressList& list, int index, int configuredPort, int defaultPort, const char*& address,
                int& port) const;
    template <typename Attempt> int retry(int& remembered, int count, bool remember, Attempt attempt);

    void opened(int socket);
    void closed(int socket);

    const base::Config& m_config;
    Timeouts m_timeouts;
    // Open sockets and the end of their exchange.
    std::vector<std::pair<int, Deadline>> m_deadlines;
};

} // namespace brimlo::net
