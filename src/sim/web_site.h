#pragma once

#include "marketplace.h"

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace brimlo::sim {

// The small part of the marketplace web site the messenger opens: the
// bridge page that logs a member in with the OTP and shows a named page,
// the panel pages, the banner and the site root with its return-address
// redirect.
class WebSite {
public:
    static std::unique_ptr<WebSite> start(Marketplace& market, const std::string& address, int port,
                                          std::string* error);
    ~WebSite();
    WebSite(const WebSite&) = delete;
    WebSite& operator=(const WebSite&) = delete;
    int port() const { return m_port; }
    void stop();

private:
    WebSite() = default;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

// Where the site root's return address leads: a path below the root, with
// "../" and "./" steps dropped; the root itself when the address is the
// site's own root (`ownRoot`, "http://host:port/"); nothing for addresses
// that would leave the site.
std::string resolveReturnUrl(const std::string& rtUrl, const std::string& ownRoot = {});

} // namespace brimlo::sim
