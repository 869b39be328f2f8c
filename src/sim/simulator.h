#pragma once

#include "frame_server.h"
#include "journal.h"
#include "marketplace.h"
#include "web_site.h"

#include <atomic>
#include <memory>
#include <string>

namespace brimlo::sim {

struct SimOptions {
    std::string bindAddress = "127.0.0.1";
    // 0 picks a free port; -1 leaves the service out.
    int agentPort = 9290;
    int evidencePort = 9291;
    int tsaPort = 8230;
    int httpPort = 8080;
    std::string dataDir = "sim-data";
    std::string journalPath;     // empty: no journal
    std::string webDownFile;     // while this file exists the web site is down
    std::string requiredVersion; // empty: the scenario's
    // Uploads cut off right after their request is acknowledged, to run a
    // client's recovery of an undelivered recording end to end.
    int dropUploads = 0;
};

// The simulated Velmora servers in one object: Agent and Business on one
// port, Evidence on another, the time-stamp authority and the web site.
class Simulator {
public:
    static std::unique_ptr<Simulator> start(Scenario scenario, const SimOptions& options, std::string* error);
    ~Simulator();

    int agentPort() const { return m_agent ? m_agent->port() : -1; }
    int evidencePort() const { return m_evidence ? m_evidence->port() : -1; }
    int tsaPort() const { return m_tsaPort; }
    int httpPort() const { return m_web ? m_web->port() : -1; }
    Marketplace& market() { return *m_market; }
    void stop();

private:
    Simulator() = default;
    void serveAgent(int fd, std::uint64_t connection);
    void serveEvidence(int fd, std::uint64_t connection);
    // A registration request: the pictures it announces follow it on the
    // connection. False when the connection is to end.
    bool serveRegistration(int fd, std::uint64_t connection, const std::string& body);

    Journal m_journal;
    std::unique_ptr<Marketplace> m_market;
    std::unique_ptr<FrameServer> m_agent;
    std::unique_ptr<FrameServer> m_evidence;
    std::unique_ptr<WebSite> m_web;
    std::shared_ptr<void> m_tsa; // the embedded time-stamp authority, when built in
    int m_tsaPort = -1;
    std::string m_dataDir;
    int m_verifyOption = 0; // 1 once the embedded authority's CA is trusted
    bool m_trustSet = false;
    std::atomic<int> m_dropUploads{0};
};

} // namespace brimlo::sim
