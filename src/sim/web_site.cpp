/*
 * Serves a small simulated marketplace site over cpp-httplib, with every page built by page() from
 * escaped text. makeServer registers the OTP bridge page and its GET refusal, the banner, the root
 * with its rt_url redirect, and a catch-all for .jsp and .html names. listen builds a fresh
 * server, binds it and runs it on m_thread, and halt stops it, joins that thread and frees it.
 * With a down file, watchDownFile checks the file every 100 ms under m_mutex: it halts the site
 * while the file exists and listens again on the remembered port once it is gone. stop sets
 * m_quit, joins the watcher, then halts under the same lock.
 */
#include "web_site.h"

#include "text/cp949.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>

namespace brimlo::sim {

namespace {

// Replaces the four characters that could open a tag or an entity, or end a double-quoted
// attribute; every other byte, multibyte UTF-8 included, is copied as it is. Example: a<b&"c"
// becomes a&lt;b&amp;&quot;c&quot;. Single quotes pass unchanged.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only the title is escaped here; bodyHtml goes in verbatim, so every caller escapes any request
// or member text it puts into the body.
std::string page(const std::string& title, const std::string& bodyHtml) {
    return "<!DOCTYPE html><html lang=\"ko\"><head><meta charset=\"utf-8\"><title>" + escape(title) +
           "</title><style>body{font-family:sans-serif;margin:12px;background:#f6f8fb}h1{font-size:16px;color:#1b3a6b}"
           "table{border-collapse:collapse}td{padding:2px 8px;border-bottom:1px solid #dde}</style></head><body>" +
           bodyHtml + "</body></html>";
}

// Form values arrive as the client's bytes: UTF-8 from a browser, CP949
// from the messenger. Only the body counts: a login in the address would
// land in histories and logs.
std::string formText(const httplib::Request& req, const char* key) {
    // A missing key and an empty value both give an empty string; Params is a multimap, so with a
    // repeated key find returns one of its values.
    httplib::Params body;
    httplib::detail::parse_query_text(req.body, body);
    auto it = body.find(key);
    return it == body.end() ? std::string() : it->second;
}

// Gives display titles for the known panel page names and nullptr for any other name, where
// callers show the raw name instead.
const char* pageTitle(const std::string& name) {
    if (name == "sol_login.jsp")
        return "벨모라 메신저 로그인";
    if (name == "sol_interest_list.jsp")
        return "관심물품";
    if (name == "sol_chart.jsp")
        return "시세";
    if (name == "sol_shop.jsp")
        return "개인상점";
    if (name == "sol_mileage.jsp")
        return "계좌관리";
    if (name == "sol_customer.jsp")
        return "고객상담";
    return nullptr;
}

} // namespace

std::string resolveReturnUrl(const std::string& rtUrl, const std::string& ownRoot) {
    // The own-root match runs first because the root's full address contains "://", which the next
    // test would refuse.
    if (!ownRoot.empty() && ownRoot.back() == '/' &&
        (rtUrl == ownRoot || rtUrl == ownRoot.substr(0, ownRoot.size() - 1)))
        return "/";
    // CR and LF are refused because the result becomes a Location header value.
    if (rtUrl.empty() || rtUrl.find("://") != std::string::npos || rtUrl.rfind("//", 0) == 0 ||
        rtUrl.find('\\') != std::string::npos || rtUrl.find_first_of("\r\n") != std::string::npos)
        return {};
    std::string rest = rtUrl;
    // Strips leading steps until none is left. Example: "/.././/x.jsp" loses "/", "../", "./" and
    // "/" in turn, leaving "x.jsp" and giving "/x.jsp"; "/" alone leaves "" and gives "/".
    for (;;) {
        if (rest.rfind("../", 0) == 0)
            rest.erase(0, 3);
        else if (rest.rfind("./", 0) == 0)
            rest.erase(0, 2);
        else if (rest.rfind("/", 0) == 0)
            rest.erase(0, 1);
        else
            break;
    }
    // A parent step in the middle, as in "a/../b", is refused rather than resolved.
    if (rest.find("/../") != std::string::npos)
        return {};
    return "/" + rest;
}

WebSite::WebSite(Marketplace& market, Journal* journal) : m_market(market), m_journal(journal) {}

// Builds a new server on each call, so a restart after the down file disappears gets fresh
// handlers. The handlers use the marketplace and the journal pointer, not the WebSite's other
// fields.
std::unique_ptr<httplib::Server> WebSite::makeServer() {
    auto server = std::make_unique<httplib::Server>();
    httplib::Server& srv = *server;
    Marketplace& market = m_market;

    // The status recorded is the final one, for example 303 for a root redirect or 403 for a
    // failed bridge login.
    if (m_journal)
        srv.set_logger([journal = m_journal](const httplib::Request& req, const httplib::Response& res) {
            // Names only: the bridge form's values hold the member's OTP.
            nlohmann::json fields = nlohmann::json::array();
            for (const auto& [name, value] : req.params)
                fields.push_back(name);
            journal->note(0, "web", "http",
                          {{"method", req.method},
                           {"path", req.path},
                           {"contentType", req.get_header_value("Content-Type")},
                           {"fields", fields},
                           {"status", res.status}});
        });

    // The user id is tried as sent and then after text::fromCp949, so either encoding of the same
    // id can match; the OTP is passed unchanged both times. A failed match answers 403 and shows
    // no member data.
    auto bridge = [&market](const httplib::Request& req, httplib::Response& res) {
        std::string user = formText(req, "sUserID");
        std::string otp = formText(req, "sOTP");
        std::string name = formText(req, "sPageName");
        auto member = market.memberForOtp(user, otp);
        if (!member)
            member = market.memberForOtp(text::fromCp949(user), otp);
        if (!member) {
            res.status = 403;
            res.set_content(page("로그인 실패", "<h1>로그인 정보가 올바르지 않습니다.</h1><p>메신저에서 다시 "
                                                "로그인 해주세요.</p>"),
                            "text/html; charset=utf-8");
            return;
        }
        // The heading is the known title or, failing that, the raw sPageName, which is also echoed
        // escaped in the element with id "page".
        const char* title = pageTitle(name);
        std::string heading = title ? title : name;
        const Member& m = member->member;
        std::string body = "<h1>" + escape(heading) + "</h1><p>" + escape(m.name) + " (" + escape(m.id) +
                           ")님, 환영합니다.</p><table><tr><td>신용도</td><td>" + std::to_string(m.confidence) +
                           "</td></tr><tr><td>사용가능 rez</td><td>" + std::to_string(m.mileage) +
                           "원</td></tr><tr><td>포인트</td><td>" + std::to_string(m.points) +
                           "</td></tr><tr><td>진행중인 거래</td><td>" + std::to_string(member->runningTrades) +
                           "건</td></tr></table><p id=\"page\">" + escape(name) + "</p>";
        res.set_content(page(heading, body), "text/html; charset=utf-8");
    };
    // The login is read only from the form body, so only POST can log in.
    srv.Post("/sol_messenger/sol_main_login_1.jsp", bridge);
    // A GET to the bridge path answers 405 with a page asking the member to log in from the
    // messenger again.
    srv.Get("/sol_messenger/sol_main_login_1.jsp", [](const httplib::Request&, httplib::Response& res) {
        res.status = 405;
        res.set_content(page("잘못된 요청", "<h1>메신저에서 다시 로그인 해주세요.</h1>"), "text/html; charset=utf-8");
    });

    srv.Get("/sol_messenger/banner.html", [](const httplib::Request&, httplib::Response& res) {
        // A strip 56 pixels high in the messenger: no margins, one line.
        res.set_content("<!DOCTYPE html><html lang=\"ko\"><head><meta charset=\"utf-8\"><title>배너</title></head>"
                        "<body style=\"margin:0;overflow:hidden;font-family:sans-serif\"><div style=\"background:"
                        "#1b3a6b;color:white;height:56px;line-height:56px;text-align:center;font-size:13px;"
                        "white-space:nowrap\">벨모라 아이템 거래 - 안전한 거래는 메신저와 함께</div></body></html>",
                        "text/html; charset=utf-8");
    });

    // Shared by GET and POST: with an rt_url parameter it redirects or answers 400; without one it
    // shows the static home page.
    auto root = [](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("rt_url")) {
            // The messenger's site-home item names the root by its full
            // address: the host the request came to.
            const std::string ownRoot =
                req.has_header("Host") ? "http://" + req.get_header_value("Host") + "/" : std::string();
            std::string target = resolveReturnUrl(req.get_param_value("rt_url"), ownRoot);
            if (target.empty()) {
                res.status = 400;
                res.set_content(page("잘못된 주소", "<h1>이동할 수 없는 주소입니다.</h1>"), "text/html; charset=utf-8");
                return;
            }
            // 303 makes the client follow with a GET, so a POST to the root reaches its target as
            // a GET, which the catch-all can serve.
            res.set_redirect(target, 303);
            return;
        }
        res.set_content(page("벨모라", "<h1>벨모라 게임 아이템 거래소</h1><p>시뮬레이션 사이트입니다.</p>"),
                        "text/html; charset=utf-8");
    };
    srv.Get("/", root);
    srv.Post("/", root);

    // Every other page of the site, including the panel pages opened
    // without the bridge and the targets of the redirect.
    srv.Get(R"(/(.+\.(jsp|html)))", [](const httplib::Request& req, httplib::Response& res) {
        // matches[1] is the path without its leading slash. The name is the part after the last
        // slash, or the whole path when there is none (npos + 1 wraps to 0). Example:
        // "sol_messenger/sol_shop.jsp" gives "sol_shop.jsp".
        std::string path = req.matches[1];
        std::string name = path.substr(path.rfind('/') + 1);
        const char* title = pageTitle(name);
        std::string heading = title ? title : name;
        std::string extra;
        // trade_no is read from the parameters and echoed escaped; any other parameter is ignored.
        if (req.has_param("trade_no"))
            extra = "<p>거래번호 " + escape(req.get_param_value("trade_no")) + "</p>";
        res.set_content(
            page(heading, "<h1>" + escape(heading) + "</h1><p id=\"page\">" + escape(path) + "</p>" + extra),
            "text/html; charset=utf-8");
    });

    return server;
}

// Runs before the watcher starts or on the watcher with m_mutex held. Port 0 asks for any free
// port. bind_to_port's bool becomes the port or -1, so bound <= 0 always means failure.
bool WebSite::listen(int port, std::string* error) {
    m_server = makeServer();
    const int bound =
        port == 0 ? m_server->bind_to_any_port(m_address) : (m_server->bind_to_port(m_address, port) ? port : -1);
    if (bound <= 0) {
        if (error)
            *error = "web site cannot listen on " + m_address + ":" + std::to_string(port);
        m_server.reset();
        return false;
    }
    // Remembering the bound port lets the watcher reopen on the same port even when the first call
    // asked for 0.
    m_port = bound;
    // The thread holds a raw server pointer; halt joins it before freeing the server, which keeps
    // that pointer valid while listen_after_bind runs.
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    return true;
}

// The constructor is private, so start is the only way to make a site. The watcher is started only
// after the first listen succeeds; on failure the caller gets nullptr and listen's error text.
std::unique_ptr<WebSite> WebSite::start(Marketplace& market, const std::string& address, int port, std::string* error,
                                        Journal* journal, const std::string& downFile) {
    std::unique_ptr<WebSite> site(new WebSite(market, journal));
    site->m_address = address;
    site->m_downFile = downFile;
    if (!site->listen(port, error))
        return nullptr;
    if (!downFile.empty())
        site->m_watcher = std::thread([raw = site.get()] { raw->watchDownFile(); });
    return site;
}

// The lock is held for the whole loop and released only inside wait_for, which is where stop can
// take it to set m_quit. An error from exists counts as no file.
void WebSite::watchDownFile() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        std::error_code ec;
        const bool down = std::filesystem::exists(m_downFile, ec);
        // Acts only on a change: a down file with a running server halts it, and a missing file
        // with no server listens. Each note is therefore written once per change.
        if (down && m_server) {
            halt();
            if (m_journal)
                m_journal->note(0, "web", "site-down", {{"port", m_port}});
        } else if (!down && !m_server) {
            std::string error;
            // The port may linger a moment after the last connection; the
            // next look tries again.
            if (listen(m_port, &error) && m_journal)
                m_journal->note(0, "web", "site-up", {{"port", m_port}});
        }
        m_wake.wait_for(lock, std::chrono::milliseconds(100));
    }
}

// Stopping first makes listen_after_bind return so the join can finish; freeing the server before
// the join would leave the thread using a destroyed server.
void WebSite::halt() {
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
}

WebSite::~WebSite() {
    // stop can run more than once: a second call finds the watcher already joined and the server
    // already gone.
    stop();
}

// Sets m_quit under the lock, wakes the watcher and joins it, so no halt or listen is in progress,
// then halts the server itself.
void WebSite::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
    std::lock_guard lock(m_mutex);
    halt();
}

} // namespace brimlo::sim
