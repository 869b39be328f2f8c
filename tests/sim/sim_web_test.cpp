/*
 * Tests the simulator's web side end to end. It checks how return addresses are narrowed to paths
 * on the site and how the login bridge checks an OTP before it shows a member page. It also checks
 * how each HTTP request is journalled by its field names only, and how a down file takes the
 * listener off and brings it back. Each server test starts a Simulator with the agent and web
 * ports at 0, logs in over a RawClient to get the OTP from the agent's reply, then talks to the
 * site with an httplib client.
 */
#include "sim_client.h"
#include "simulator.h"
#include "support/temp_dir.h"

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace brimlo::sim::test {
namespace {

// Relative addresses are expected to come back as absolute paths on the site with their query
// kept. An input that names another host, uses a scheme-relative host, climbs above the root or is
// empty must give an empty string, which these tests treat as refused; e.g. "../a/../../b" goes up
// twice after a single step down and so leaves the root.
TEST(SimWeb, ReturnAddressesStayOnTheSite) {
    const std::pair<const char*, const char*> cases[] = {
        {"../mypage/mypage_main.jsp", "/mypage/mypage_main.jsp"},
        {"../sell/sell_detail.jsp?trade_no=12", "/sell/sell_detail.jsp?trade_no=12"},
        {"./a.jsp", "/a.jsp"},
        {"/", "/"},
        {"http://evil.example/", ""},
        {"//evil.example/x", ""},
        {"../a/../../b", ""},
        {"", ""},
    };
    // The input is streamed after the check so that a failing case names itself.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(resolveReturnUrl(in), out) << in;
}

// The messenger's site home names the root by its full address; only the
// site's own root is taken, no other host.
TEST(SimWeb, TheSitesOwnRootIsAReturnAddress) {
    // The site's own origin, passed as the second argument; only this exact host and port should
    // match it.
    const std::string own = "http://127.0.0.1:8080/";
    // The origin is accepted with or without its trailing slash and maps to "/". A different port
    // counts as another host, a path under the origin that climbs out is still refused, and
    // relative input resolves as it does without the origin.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8080/", "/"},    {"http://127.0.0.1:8080", "/"},
        {"http://127.0.0.1:8081/", ""},     {"http://evil.example/", ""},
        {"http://127.0.0.1:8080/../x", ""}, {"../mypage/mypage_main.jsp", "/mypage/mypage_main.jsp"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(resolveReturnUrl(in, own), out) << in;
}

// All the posts share one httplib client. The login form carries the member ID, the OTP and the
// page to show, and the reply must hold the member's name, the page's title and the mileage 5000
// from the scenario.
TEST(SimWeb, BridgeShowsTheNamedPageForTheLoggedInMemberOnly) {
    brimlo::test::TempDir dir;
    std::string error;
    auto scenario =
        parseScenario(R"({"members":[{"id":"kim","password":"pw","name":"김철수","mileage":5000}]})", &error);
    ASSERT_TRUE(scenario) << error;
    SimOptions o;
    // Port 0 lets the system pick a free port; the test reads it back through agentPort and
    // httpPort.
    o.agentPort = 0;
    o.evidencePort = -1;
    o.tsaPort = -1;
    o.httpPort = 0;
    // Simulator state goes under the temporary folder, which is removed when dir goes out of scope
    // at the end of the test.
    o.dataDir = (dir / "data").string();
    auto sim = Simulator::start(std::move(*scenario), o, &error);
    ASSERT_TRUE(sim) << error;

    // The OTP is only known from the agent's reply to a login frame, so the agent connection must
    // log in before any bridge post.
    RawClient c(sim->agentPort());
    c.send(rawFrame(0x11, "<UserID>kim<Pwd>pw<Version>0201"));
    std::string otp = tagValue(c.next().body, "OTP");

    httplib::Client web("127.0.0.1", sim->httpPort());
    // The OTP was issued to this member's agent login; sPageName picks which page the bridge
    // renders.
    auto ok = web.Post("/sol_messenger/sol_main_login_1.jsp", "sUserID=kim&sOTP=" + otp + "&sPageName=sol_mileage.jsp",
                       "application/x-www-form-urlencoded");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_NE(ok->body.find("김철수"), std::string::npos);
    EXPECT_NE(ok->body.find("계좌관리"), std::string::npos);
    EXPECT_NE(ok->body.find("5000"), std::string::npos);

    // The same member and form with an OTP that was never issued: the bridge must answer 403
    // rather than a page.
    auto refused = web.Post("/sol_messenger/sol_main_login_1.jsp", "sUserID=kim&sOTP=WRONG123&sPageName=sol_shop.jsp",
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);

    // A post to the root with rt_url and messenger_yn=Y is answered with a 303 whose Location is
    // what resolveReturnUrl gives for that rt_url.
    auto redirect =
        web.Post("/", "rt_url=../mypage/mypage_main.jsp&messenger_yn=Y", "application/x-www-form-urlencoded");
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->status, 303);
    EXPECT_EQ(redirect->get_header_value("Location"), "/mypage/mypage_main.jsp");

    // The site home as the messenger posts it: the root by its own address.
    const std::string home = "http://127.0.0.1:" + std::to_string(sim->httpPort()) + "/";
    // The home address is built from the port the simulator actually bound, so it equals the
    // site's own origin and must resolve to "/".
    auto toRoot = web.Post("/", "rt_url=" + home + "&messenger_yn=Y", "application/x-www-form-urlencoded");
    ASSERT_TRUE(toRoot);
    EXPECT_EQ(toRoot->status, 303);
    EXPECT_EQ(toRoot->get_header_value("Location"), "/");

    // The banner is fetched without any login.
    auto banner = web.Get("/sol_messenger/banner.html");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->status, 200);
}

// Each request is journalled by method, path, content type and field names;
// the OTP, in the query or the body, never reaches the journal. The login
// is taken from a POST body only.
TEST(SimWeb, RequestsAreJournalledWithoutTheirValues) {
    brimlo::test::TempDir dir;
    std::string error;
    auto scenario = parseScenario(R"({"members":[{"id":"kim","password":"pw","name":"김철수"}]})", &error);
    ASSERT_TRUE(scenario) << error;
    SimOptions o;
    o.agentPort = 0;
    o.evidencePort = -1;
    o.tsaPort = -1;
    o.httpPort = 0;
    o.dataDir = (dir / "data").string();
    // The journal goes to this file and is read back once the simulator has stopped.
    o.journalPath = (dir / "journal.jsonl").string();
    auto sim = Simulator::start(std::move(*scenario), o, &error);
    ASSERT_TRUE(sim) << error;
    RawClient c(sim->agentPort());
    c.send(rawFrame(0x11, "<UserID>kim<Pwd>pw<Version>0201"));
    const std::string otp = tagValue(c.next().body, "OTP");
    // The login must have produced an OTP, because the journal checks below search each line for
    // it.
    ASSERT_FALSE(otp.empty());

    httplib::Client web("127.0.0.1", sim->httpPort());
    auto post = web.Post("/sol_messenger/sol_main_login_1.jsp", "sUserID=kim&sOTP=" + otp + "&sPageName=sol_chart.jsp",
                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 200);
    // The same form in the address is refused.
    auto get = web.Get("/sol_messenger/sol_main_login_1.jsp?sUserID=kim&sOTP=" + otp + "&sPageName=sol_chart.jsp");
    ASSERT_TRUE(get);
    EXPECT_NE(get->status, 200);
    // A POST with an empty body and the fields only in the query must be refused with 403, because
    // the login reads the body alone.
    auto inQuery = web.Post("/sol_messenger/sol_main_login_1.jsp?sUserID=kim&sOTP=" + otp + "&sPageName=x.jsp", "",
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(inQuery);
    EXPECT_EQ(inQuery->status, 403);
    // Resetting the simulator stops it, so the journal is read only after the server has finished.
    sim.reset();

    std::ifstream in(o.journalPath);
    std::vector<nlohmann::json> http;
    std::string line;
    while (std::getline(in, line)) {
        // The OTP travels in the login reply and the cycle frames only.
        auto j = nlohmann::json::parse(line);
        // Lines of other events are skipped, since the OTP properly appears in those.
        if (j.value("event", "") != "http")
            continue;
        // The whole raw line is searched, so the OTP must be absent from every part of the entry,
        // not just from its data object.
        EXPECT_EQ(line.find(otp), std::string::npos) << line;
        http.push_back(j["data"]);
    }
    // Each line is written once its answer has gone out, so two requests on
    // two connections may be journalled in either order.
    ASSERT_EQ(http.size(), 3u);
    // Finds an entry by method and status rather than by position, since the order across
    // connections is not fixed. A miss records a failure and still returns an object.
    auto find = [&](const char* method, int status) {
        for (const auto& h : http)
            if (h["method"] == method && h["status"] == status)
                return h;
        ADD_FAILURE() << "no " << method << " answered " << status;
        return nlohmann::json::object();
    };
    const auto login = find("POST", 200);
    EXPECT_EQ(login["path"], "/sol_messenger/sol_main_login_1.jsp");
    EXPECT_EQ(login["contentType"], "application/x-www-form-urlencoded");
    // Field names are expected in sorted order, not in the order sent (sUserID, sOTP, sPageName).
    EXPECT_EQ(login["fields"], nlohmann::json::array({"sOTP", "sPageName", "sUserID"}));
    EXPECT_EQ(find("GET", 405)["path"], "/sol_messenger/sol_main_login_1.jsp");
    EXPECT_EQ(find("POST", 403)["path"], "/sol_messenger/sol_main_login_1.jsp");
}

// While the down file exists the site does not listen; it comes back on the
// same port once the file is gone.
TEST(SimWeb, DownFileTakesTheSiteOffAndBack) {
    brimlo::test::TempDir dir;
    std::string error;
    auto scenario = parseScenario(R"({"members":[{"id":"kim","password":"pw","name":"김철수"}]})", &error);
    ASSERT_TRUE(scenario) << error;
    SimOptions o;
    o.agentPort = 0;
    o.evidencePort = -1;
    o.tsaPort = -1;
    o.httpPort = 0;
    o.dataDir = (dir / "data").string();
    // Creating a file at this path takes the site off; removing it brings the site back.
    o.webDownFile = (dir / "down").string();
    auto sim = Simulator::start(std::move(*scenario), o, &error);
    ASSERT_TRUE(sim) << error;
    // The port is kept so the test can show that the site comes back on the same one.
    const int port = sim->httpPort();
    // A one-second connect timeout keeps each probe short while nothing listens.
    auto reachable = [port] {
        httplib::Client web("127.0.0.1", port);
        web.set_connection_timeout(1);
        auto r = web.Get("/sol_messenger/banner.html");
        return r && r->status == 200;
    };
    // Checks up to 50 times, 100 ms apart, so each change has about five seconds to show.
    auto waitFor = [](auto condition) {
        for (int i = 0; i < 50; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    ASSERT_TRUE(reachable());
    // One byte is written, but only the file's existence is used.
    std::ofstream(o.webDownFile).put('x');
    EXPECT_TRUE(waitFor([&] { return !reachable(); }));
    std::filesystem::remove(o.webDownFile);
    EXPECT_TRUE(waitFor(reachable));
    EXPECT_EQ(sim->httpPort(), port);
}

} // namespace
} // namespace brimlo::sim::test
