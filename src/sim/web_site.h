#pragma once

#include "marketplace.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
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
//
// Every request is journalled (method, path without query, content type,
// the names of the form's fields, never their values, and the status). While
// `downFile` (when given) exists the site does not listen at all, as a site
// that cannot be reached; it listens again on the same port once the file
// is gone.
class WebSite {
public:
    static std::unique_ptr<WebSite> start(Marketplace& market, const std::string& address, int port, std::string* error,
                                          Journal* journal = nullptr, const std::string& downFile = {});
    ~WebSite();
    WebSite(const WebSite&) = delete;
    WebSite& operator=(const WebSite&) = delete;
    int port() const { return m_port; }
    void stop();

private:
    WebSite(Marketplace& market, Journal* journal);
    std::unique_ptr<httplib::Server> makeServer();
    bool listen(int port, std::string* error);
    void halt();
    void watchDownFile();

    Marketplace& m_market;
    Journal* m_journal = nullptr;
    std::string m_address;
    std::string m_downFile;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::thread m_watcher;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    int m_port = 0;
};

// Where the site root's return address leads: a path below the root, with
// "../" and "./" steps dropped; the root itself when the address is the
// site's own root (`ownRoot`, "http://host:port/"); nothing for addresses
// that would leave the site.
std::string resolveReturnUrl(const std::string& rtUrl, const std::string& ownRoot = {});

} // namespace brimlo::sim
