// The site's pages in the web module's panes, on an X server, against a fake
// site on 127.0.0.1 that answers with raw HTTP bytes and keeps every request
// it was sent.
#include "gui_fixture.h"
#include "support/scoped_env.h"

#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>

#include <chrono>
#include <mutex>
#include <thread>

namespace brimlo::test {
namespace {

// Holds one request as FakeSite read it: head keeps every byte up to and including the blank line,
// and body keeps exactly Content-Length bytes.
struct HttpRequest {
    std::string head; // request line and headers
    std::string body;
    // Gives the text before the first CRLF, or the whole head if there is none.
    std::string line() const { return head.substr(0, head.find("\r\n")); }
    // Matches a full "Name: value" line bounded by CRLF on both sides, so the value must match
    // exactly. The first line never matches. The last header still matches, because the head ends
    // in a blank line.
    bool hasHeader(const std::string& nameAndValue) const {
        return head.find("\r\n" + nameAndValue + "\r\n") != std::string::npos;
    }
};

// A site answering every request by its request line; one request per
// connection.
class FakeSite {
public:
    using Answer = std::function<std::string(const HttpRequest&)>;
    // root() always asks the server for its port, so callers use root() rather than the port they
    // passed in.
    explicit FakeSite(Answer answer, int port = 0) : m_server("127.0.0.1", port), m_answer(std::move(answer)) {
        m_server.setDefault([this](FakeConn& c) {
            HttpRequest r;
            // Reads one byte at a time, so no body byte is taken into the head. The read stops at
            // the blank line or at 16384 bytes. If the peer closes early, the request is dropped
            // unrecorded and gets no answer.
            while (r.head.size() < 16384 && r.head.find("\r\n\r\n") == std::string::npos) {
                const std::string b = c.read(1);
                if (b.empty())
                    return;
                r.head += b;
            }
            // The 18 skips the 18 characters of "\r\nContent-Length: ". stoul stops at the CR that
            // follows the digits. The header is found only in this exact letter case.
            const auto at = r.head.find("\r\nContent-Length: ");
            if (at != std::string::npos)
                r.body = c.read(std::stoul(r.head.substr(at + 18)));
            {
                // The request is recorded before the answer is built, so a slow answer still shows
                // up in requests() right away. The same mutex guards requests().
                std::lock_guard lock(m_mutex);
                m_requests.push_back(r);
            }
            c.send(m_answer(r));
            c.close();
        });
    }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(m_server.port()) + "/"; }
    // The prefix must follow a space in the request line, so it matches the start of the path. For
    // example, "/sol_messenger/banner.html" matches "GET /sol_messenger/banner.html HTTP/1.1".
    // Copies are returned under the lock.
    std::vector<HttpRequest> requests(const std::string& pathPrefix) {
        std::lock_guard lock(m_mutex);
        std::vector<HttpRequest> out;
        for (const HttpRequest& r : m_requests)
            if (r.line().find(" " + pathPrefix) != std::string::npos)
                out.push_back(r);
        return out;
    }

private:
    FakeServer m_server;
    Answer m_answer;
    std::mutex m_mutex;
    std::vector<HttpRequest> m_requests;
};

// Any status other than 200 gets the reason text "Forbidden", 404 included. Content-Length counts
// the UTF-8 bytes of the body. extraHeaders must end each header in CRLF.
std::string response(int status, const std::string& title, const std::string& extraHeaders = {}) {
    const std::string body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                             "</title></head><body><h1>" + title + "</h1></body></html>";
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Forbidden") +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// rfind with position 0 is a starts-with test. The banner GET and the bridge POST get 200, and the
// POST also sets a session cookie. Everything else gets 404.
std::string siteAnswer(const HttpRequest& r) {
    if (r.line().rfind("GET /sol_messenger/banner.html", 0) == 0)
        return response(200, "배너");
    if (r.line().rfind("POST /sol_messenger/sol_main_login_1.jsp", 0) == 0)
        return response(200, "관심물품", "Set-Cookie: session=kept\r\n");
    return response(404, "없음");
}

// Points the program at the given site root, queues a login reply and a cycle reply on the fake
// agent, then shows the window and logs in. The members are destroyed in reverse order: harness
// first, then agent, then the restored environment.
struct LoggedIn {
    explicit LoggedIn(const std::string& siteRoot) {
        // Must be set before the harness is created, so the site root is read when the GUI is
        // built.
        env.set("BRIMLO_SITE_ROOT", siteRoot);
        agent.next(replyWith(loginReply()));
        agent.next(replyWith(cycleReply()));
        harness = std::make_unique<GuiHarness>(agent.port());
        harness->window->show();
        logIn(*harness, agent);
    }
    ScopedEnv env;
    FakeServer agent;
    std::unique_ptr<GuiHarness> harness;
};

// Needs an exact trace entry, in the form "pane|address|title|state".
bool pageTraced(GuiHarness& h, const QString& entry) {
    return h.trace.pages().contains(entry);
}

TEST(WebView, PanelPostsTheBridgeFormAndShowsThePageOnceLoaded) {
    FakeSite site(siteAnswer);
    LoggedIn l(site.root());
    GuiHarness& h = *l.harness;
    // This button leads to the interest list, as the posted page name shows.
    QTest::mouseClick(h.buttons().topButton(2), Qt::LeftButton);
    // The wait page stays up until the site's page has loaded.
    EXPECT_EQ(h.panel().stack()->currentWidget(), h.panel().page());
    EXPECT_TRUE(h.panel().page()->source().toLocalFile().endsWith(QStringLiteral("HTML/Wait.html")));
    // Up to 30 seconds, to allow for the web engine starting up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.panel().stack()->currentWidget() == h.panel().webWidget(); }, 30000));
    const QString bridge = QString::fromStdString(site.root()) + QStringLiteral("sol_messenger/sol_main_login_1.jsp");
    EXPECT_TRUE(pageTraced(h, QStringLiteral("panel|") + bridge + QStringLiteral("|관심물품|loaded")))
        << h.trace.pages().join(QLatin1Char('\n')).toStdString();
    const auto posts = site.requests("/sol_messenger/sol_main_login_1.jsp");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].line(), "POST /sol_messenger/sol_main_login_1.jsp HTTP/1.1");
    EXPECT_TRUE(posts[0].hasHeader("Content-Type: application/x-www-form-urlencoded"));
    // Compared byte for byte, so the field order and the encoding must stay as they are.
    EXPECT_EQ(posts[0].body, "sUserID=tester&sOTP=A1B2C3D4&sPageName=sol_interest_list.jsp");
    // The banner went to the site's own after login.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.view().banner().siteShown(); }, 30000));
    EXPECT_EQ(site.requests("/sol_messenger/banner.html").size(), 1u);
}

// Nothing listens on this port at first. Later a FakeSite is opened on the same port, so the retry
// reaches it.
TEST(WebView, UnreachableSiteShowsTheErrorPageAndTheRetryLoads) {
    const int port = unusedPort();
    LoggedIn l("http://127.0.0.1:" + std::to_string(port) + "/");
    GuiHarness& h = *l.harness;
    // This button leads to the chart page, as the retried post's page name shows.
    QTest::mouseClick(h.buttons().topButton(3), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return h.panel().page()->source().toLocalFile().endsWith(QStringLiteral("HTML/NetError.html")); },
        30000));
    EXPECT_EQ(h.panel().stack()->currentWidget(), h.panel().page());
    // Our own page: no token, no address of the site.
    const QString shown = h.panel().page()->toHtml();
    // The error page must carry neither the token nor the user name.
    EXPECT_FALSE(shown.contains(QStringLiteral("A1B2C3D4")));
    EXPECT_FALSE(shown.contains(QStringLiteral("tester")));
    EXPECT_TRUE(h.panel().page()->toPlainText().contains(QStringLiteral("다시 시도")));
    // The banner keeps the local page.
    EXPECT_FALSE(h.view().banner().siteShown());
    EXPECT_TRUE(h.view().banner().browser()->isVisible());
    // The page's button loads it again, as does the retry.
    EXPECT_FALSE(h.core().flags().panelChosenSinceLogin);

    FakeSite site(siteAnswer, port);
    // A new post goes out to the site that now answers, with the chart page name.
    h.panel().retry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.panel().stack()->currentWidget() == h.panel().webWidget(); }, 30000));
    const auto posts = site.requests("/sol_messenger/sol_main_login_1.jsp");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, "sUserID=tester&sOTP=A1B2C3D4&sPageName=sol_chart.jsp");
}

// A site that takes the request and never answers in time counts as
// unreachable: the error page, not an endless wait page.
TEST(WebView, ASiteThatDoesNotAnswerInTimeShowsTheErrorPage) {
    // Only POSTs are held back, for 3 seconds. The banner GET answers at once.
    FakeSite site([](const HttpRequest& r) {
        if (r.line().rfind("POST ", 0) == 0)
            std::this_thread::sleep_for(std::chrono::seconds(3));
        return response(200, "늦은 페이지");
    });
    LoggedIn l(site.root());
    GuiHarness& h = *l.harness;
    // 500 ms is far shorter than the 3-second delay, so the timeout, not the answer, decides.
    h.panel().setPageTimeout(500);
    QTest::mouseClick(h.buttons().topButton(7), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return h.panel().page()->source().toLocalFile().endsWith(QStringLiteral("HTML/NetError.html")); },
        30000));
    EXPECT_FALSE(h.core().flags().panelChosenSinceLogin);
    // The late answer does not replace the error page.
    QTest::qWait(3500);
    EXPECT_EQ(h.panel().stack()->currentWidget(), h.panel().page());
}

TEST(WebView, TheSitesRefusalIsShownAndNotPostedAgain) {
    FakeSite site([](const HttpRequest& r) {
        // Every POST is refused with 403, and GETs, such as the banner, get 200.
        return r.line().rfind("POST ", 0) == 0 ? response(403, "로그인 실패") : response(200, "배너");
    });
    LoggedIn l(site.root());
    GuiHarness& h = *l.harness;
    QTest::mouseClick(h.buttons().topButton(6), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.panel().stack()->currentWidget() == h.panel().webWidget(); }, 30000));
    const QString bridge = QString::fromStdString(site.root()) + QStringLiteral("sol_messenger/sol_main_login_1.jsp");
    // The web view is shown with the site's refusal, traced with the state "refused".
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return pageTraced(h, QStringLiteral("panel|") + bridge + QStringLiteral("|로그인 실패|refused"));
    })) << h.trace.pages().join(QLatin1Char('\n')).toStdString();
    // Leaves time for a repost; exactly one POST must have reached the site.
    QTest::qWait(500);
    EXPECT_EQ(site.requests("/sol_messenger/sol_main_login_1.jsp").size(), 1u);
    // Its button may load it again.
    EXPECT_FALSE(h.core().flags().panelChosenSinceLogin);
}

TEST(WebView, LogoutForgetsTheSitesCookies) {
    FakeSite site(siteAnswer);
    LoggedIn l(site.root());
    GuiHarness& h = *l.harness;
    QTest::mouseClick(h.buttons().topButton(2), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.panel().stack()->currentWidget() == h.panel().webWidget(); }, 30000));
    // A second panel posts again in the same login session, so the cookie set by the first answer
    // must be sent back.
    QTest::mouseClick(h.buttons().topButton(3), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return site.requests("/sol_messenger/sol_main_login_1.jsp").size() == 2; }, 30000));
    // The cookie the site set comes back while the member stays logged in.
    EXPECT_TRUE(site.requests("/sol_messenger/sol_main_login_1.jsp")[1].hasHeader("Cookie: session=kept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.panel().stack()->currentWidget() == h.panel().webWidget(); }, 30000));

    // Logout must return 0 and go back to the login layout. Two more agent replies are queued for
    // the next login.
    ASSERT_EQ(h.core().Logout(), 0);
    ASSERT_EQ(h.view().layout(), agent::ViewLayout::Login);
    l.agent.next(replyWith(loginReply()));
    l.agent.next(replyWith(cycleReply()));
    h.login().passwordEdit()->setText(QStringLiteral("secret"));
    QTest::mouseClick(h.login().loginButton(), Qt::LeftButton);
    ASSERT_TRUE(l.agent.waitFinished(4));
    ASSERT_EQ(h.view().layout(), agent::ViewLayout::LoggedIn);
    QTest::mouseClick(h.buttons().topButton(2), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return site.requests("/sol_messenger/sol_main_login_1.jsp").size() == 3; }, 30000));
    // No Cookie header at all after a fresh login, so the jar was emptied by logout.
    EXPECT_EQ(site.requests("/sol_messenger/sol_main_login_1.jsp")[2].head.find("Cookie:"), std::string::npos);
}

// A link that asks for a window of its own goes to the member's browser; the
// panel stays on its page.
TEST(WebView, NewWindowLinksGoToTheMembersBrowser) {
    FakeSite site([](const HttpRequest& r) {
        if (r.line().rfind("POST ", 0) != 0)
            return response(200, "배너");
        // margin 0 and a 300x200 block link put the link over the view's top-left corner, so the
        // click at (50,50) lands on it.
        const std::string body =
            "<!DOCTYPE html><html><head><title>링크</title></head><body style=\"margin:0\">"
            "<a href=\"http://127.0.0.1:9/elsewhere.jsp\" target=\"_blank\" "
            "style=\"display:block;width:300px;height:200px;background:#ccc\">새 창</a></body></html>";
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    });
    LoggedIn l(site.root());
    GuiHarness& h = *l.harness;
    QTest::mouseClick(h.buttons().topButton(2), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.panel().stack()->currentWidget() == h.panel().webWidget(); }, 30000));
    QWidget* web = h.panel().webWidget();
    // The engine draws into a child widget of the view, which takes the mouse.
    QWidget* target = web->focusProxy() ? web->focusProxy() : web;
    // Clicks again every second for up to 20 seconds, because the page may not be laid out when
    // the view first shows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(50, 50));
            return QTest::qWaitFor([&] { return !h.opened.empty(); }, 1000);
        },
        20000));
    // Exactly one address went to the member's browser, and the panel kept its widget.
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened[0], QUrl(QStringLiteral("http://127.0.0.1:9/elsewhere.jsp")));
    EXPECT_EQ(h.panel().stack()->currentWidget(), web);
    EXPECT_EQ(site.requests("/elsewhere.jsp").size(), 0u);
}

} // namespace
} // namespace brimlo::test
