/*
 * Opens and closes the Agent, Evidence and Business TCP connections from the configured address
 * lists, with fail-over. ConnectServer and ConnectBusinessServer pick an address through target,
 * open the socket and start an exchange deadline for it through opened. CloseServer and
 * CloseBusinessServer drop that deadline through closed before closing the socket. receiveLimit
 * hands the deadline to later reads, and the retry wrappers remember which list entry answered so
 * the next exchange starts there.
 */
#include "net/connections.h"
#include "base/codes.h"

namespace brimlo::net {

// The config is held by reference, so it must outlive this object; the time-outs are a copy.
Connections::Connections(const base::Config& config, Timeouts timeouts) : m_config(config), m_timeouts(timeouts) {}

void Connections::target(const base::AddressList& list, int index, int configuredPort, int defaultPort,
                         const char*& address, int& port) const {
    // The index is checked against the fixed table size rather than the list's count, so any slot
    // in range is used if its text is long enough.
    const base::Address* entry = (index >= 0 && index < base::kMaxAddresses) ? &list.entries[index] : nullptr;
    if (entry && entry->size() > 6) {
        address = entry->c_str();
        port = configuredPort;
    } else {
        address = base::builtinServerAddress();
        port = defaultPort;
    }
}

int Connections::ConnectServer(int kind, int index) {
    const char* address = nullptr;
    int port = 0;
    // Any other kind fails before onAttempt runs, so no attempt is recorded.
    if (kind == kAgent)
        target(m_config.agent, index, m_config.agentPort, 9290, address, port);
    else if (kind == kEvidence)
        target(m_config.evidence, index, m_config.evidencePort, 9291, address, port);
    else
        return code::ConnectFailed;
    if (onAttempt)
        onAttempt(kind, index);
    int s = OpenTcpConnection(address, port, m_timeouts);
    if (s < 0)
        return code::ConnectFailed;
    // A new socket takes the slot of its kind, and opened starts its exchange deadline.
    if (kind == kAgent)
        agentSocket = s;
    else
        evidenceSocket = s;
    opened(s);
    return 0;
}

int Connections::ConnectBusinessServer(int& socket, int index) {
    const char* address = nullptr;
    int port = 0;
    // Business connections use the Agent address list and the Agent port.
    target(m_config.agent, index, m_config.agentPort, 9290, address, port);
    if (onAttempt)
        onAttempt(kBusiness, index);
    int s = OpenTcpConnection(address, port, m_timeouts);
    if (s < 0) {
        socket = -1;
        return code::ConnectFailed;
    }
    socket = s;
    opened(s);
    return 0;
}

void Connections::CloseServer(int kind) {
    if (kind == kAgent) {
        closed(agentSocket);
        // The deadline entry goes first; closed ignores -1, so closing a slot that is already
        // closed does no harm there.
        closeSocket(agentSocket);
        agentSocket = -1;
    } else if (kind == kEvidence) {
        closed(evidenceSocket);
        closeSocket(evidenceSocket);
        evidenceSocket = -1;
    }
}

void Connections::CloseBusinessServer(int socket) {
    closed(socket);
    closeSocket(socket);
}

void Connections::opened(int socket) {
    // Socket numbers can be reused after a close, so any stale entry for this number is dropped
    // and each socket keeps a single deadline.
    closed(socket);
    Deadline deadline = Deadline::max();
    // An exchange time of 0 or less leaves the deadline unbounded.
    if (m_timeouts.exchangeMs > 0)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeouts.exchangeMs);
    m_deadlines.emplace_back(socket, deadline);
}

void Connections::closed(int socket) {
    if (socket < 0)
        return;
    std::erase_if(m_deadlines, [socket](const auto& e) { return e.first == socket; });
}

ReceiveLimit Connections::receiveLimit(int socket) const {
    ReceiveLimit limit;
    limit.receiveMs = m_timeouts.receiveMs;
    // A socket with no entry keeps the default deadline of ReceiveLimit.
    for (const auto& e : m_deadlines)
        if (e.first == socket)
            limit.deadline = e.second;
    return limit;
}

template <typename Attempt> int Connections::retry(int& remembered, int count, bool remember, Attempt attempt) {
    // A count of 0 or less becomes 1, which keeps the modulo below from dividing by zero.
    if (count <= 0)
        count = 1;
    int result = 0;
    // Index 0 is not tried here, because the loop starts with it anyway.
    if (remembered != 0) {
        result = attempt(remembered);
        if (result == 0)
            return 0;
    }
    // With "Connect Count" 0 nothing is tried; the exchange then fails on
    // its first send.
    for (int i = 0; i < m_config.connectCount; ++i) {
        // Example: list count 3, Connect Count 5, remembered 2: the attempts go to 2, then 0, 1,
        // 2, 0, 1, six in all.
        int index = i % count;
        result = attempt(index);
        if (result == 0) {
            if (remember)
                remembered = index;
            return 0;
        }
    }
    // The code of the last attempt; when nothing was tried this is still the initial 0.
    return result;
}

int Connections::ConnectWithRetry(int kind, bool remember) {
    if (kind == kAgent)
        return retry(agentIndex, m_config.agent.count, remember, [&](int i) { return ConnectServer(kAgent, i); });
    if (kind == kEvidence)
        return retry(evidenceIndex, m_config.evidence.count, remember,
                     [&](int i) { return ConnectServer(kEvidence, i); });
    return code::ConnectFailed;
}

int Connections::ConnectBusinessWithRetry(int& socket) {
    socket = -1;
    // Report connections always remember their entry, in businessIndex, apart from agentIndex even
    // though both index the Agent list.
    return retry(businessIndex, m_config.agent.count, true, [&](int i) { return ConnectBusinessServer(socket, i); });
}

} // namespace brimlo::net
