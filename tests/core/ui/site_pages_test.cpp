/*
 * Checks how SitePages and its free functions turn site addresses, credentials and targets into
 * PageRequest values, and where SitePages sends them through a fake port. Site requests are form
 * POSTs whose bodies are compared byte for byte, which pins down the escaping of every field;
 * store pages are GET URLs carrying the ID as one escaped path segment. The fake records local
 * pages, site pages and browser requests by area, plus desktop opens and warnings, and its
 * openResult decides whether OpenLink succeeds.
 */
#include "ui/site_pages.h"

#include "support/fakes.h"

#include <gtest/gtest.h>

using namespace brimlo;
using ui::PageRequest;

namespace {

// The site base ends in a slash and the store base does not; the expected URLs depend on both.
const ui::SiteAddresses kSite{"http://site.test/", "http://store.test"};
// Every POST checked here carries this content type.
const std::string kForm = "application/x-www-form-urlencoded";

} // namespace

TEST(SitePages, PanelBridgeBodiesAreExactBytes) {
    // Each value is percent-encoded on its bytes: '&' and '=' cannot start a new field, each
    // non-ASCII byte becomes %XX, '+' becomes %2B, and a space becomes %20 rather than '+'.
    const struct {
        const char* name;
        std::string id, otp, page, body;
    } cases[] = {
        {"plain ID", "demo", "A1B2C3D4", "sol_interest_list.jsp",
         "sUserID=demo&sOTP=A1B2C3D4&sPageName=sol_interest_list.jsp"},
        {"an ID that would add a field", "a&b=c", "A1B2C3D4", "sol_chart.jsp",
         "sUserID=a%26b%3Dc&sOTP=A1B2C3D4&sPageName=sol_chart.jsp"},
        {"a Korean ID on its CP949 bytes", "\xC8\xAB\xB1\xE6\xB5\xBF", "A1B2C3D4", "sol_shop.jsp",
         "sUserID=%C8%AB%B1%E6%B5%BF&sOTP=A1B2C3D4&sPageName=sol_shop.jsp"},
        {"an OTP with marks of the form", "demo", "x&y+z %", "sol_login.jsp",
         "sUserID=demo&sOTP=x%26y%2Bz%20%25&sPageName=sol_login.jsp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bridge always posts to the base plus sol_messenger/sol_main_login_1.jsp, with ID,
        // OTP and page name in that order.
        EXPECT_EQ(ui::panelPageRequest(kSite, c.id, c.otp, c.page),
                  (PageRequest{"http://site.test/sol_messenger/sol_main_login_1.jsp", c.body, kForm}));
    }
}

// Return URLs go into rt_url as they are, slashes and dots included, and messenger_yn=Y always
// follows.
TEST(SitePages, RedirectBodiesKeepReturnUrlsByteForByte) {
    const char* const urls[] = {ui::returnUrl::MyPage,         ui::returnUrl::EditPersonalData,
                                ui::returnUrl::CustomerCentre, ui::returnUrl::Account,
                                ui::returnUrl::PersonalData,   ui::returnUrl::Messages,
                                ui::returnUrl::Membership,     "http://site.test/"};
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        EXPECT_EQ(ui::sitePageRequest(kSite, url),
                  (PageRequest{"http://site.test/", std::string("rt_url=") + url + "&messenger_yn=Y", kForm}));
    }
    // In trade pages only the trade number is escaped: a number carrying "&messenger_yn=N" stays
    // inside rt_url, so the body still ends with a single messenger_yn=Y.
    const struct {
        const char* detail;
        const char* tradeNo;
        const char* body;
    } trades[] = {
        {ui::returnUrl::SellDetail, "10001", "rt_url=../sell/sell_detail.jsp?trade_no=10001&messenger_yn=Y"},
        {ui::returnUrl::BuyDetail, "20006", "rt_url=../buy/buy_detail.jsp?trade_no=20006&messenger_yn=Y"},
        {ui::returnUrl::SellDetail, "1&messenger_yn=N",
         "rt_url=../sell/sell_detail.jsp?trade_no=1%26messenger_yn%3DN"
         "&messenger_yn=Y"},
    };
    for (const auto& t : trades) {
        SCOPED_TRACE(t.tradeNo);
        EXPECT_EQ(ui::tradePageRequest(kSite, t.detail, t.tradeNo), (PageRequest{"http://site.test/", t.body, kForm}));
    }
}

// The store ID is escaped so it stays one segment: '/', '?', '#' and ':' are encoded, and an ID of
// dots alone is encoded whole, while dots among other characters stay.
TEST(SitePages, StoreIdIsOnePathSegment) {
    const struct {
        const char* id;
        const char* url;
    } cases[] = {{"ST00001", "http://store.test/ST00001"},
                 {"../x", "http://store.test/..%2Fx"},
                 {"a?b#c", "http://store.test/a%3Fb%23c"},
                 {"..", "http://store.test/%2E%2E"},
                 {"http://evil.test", "http://store.test/http%3A%2F%2Fevil.test"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const PageRequest r = ui::storePageRequest(kSite, c.id);
        EXPECT_EQ(r.url, c.url);
        // Store pages carry no body, so they are not POSTs.
        EXPECT_FALSE(r.isPost());
    }
}

TEST(SitePages, PanelPageShowsTheWaitPageThenPostsTheBridge) {
    test::FakePages port;
    // The callback supplies the credentials when a panel page opens; the install path is put
    // before HTML/Wait.html.
    ui::SitePages pages(port, kSite, "/opt/brimlo/", [] { return ui::SitePages::Credentials{"demo", "OTP1"}; });
    pages.OpenPanelPage("sol_mileage.jsp");
    // The panel first shows the local wait page and then gets the bridge POST in the same area;
    // the outside browser is left alone.
    ASSERT_EQ(port.local.size(), 1u);
    EXPECT_EQ(port.local[0], std::make_pair(ui::PageArea::Panel, std::string("/opt/brimlo/HTML/Wait.html")));
    ASSERT_EQ(port.site.size(), 1u);
    EXPECT_EQ(port.site[0].first, ui::PageArea::Panel);
    EXPECT_EQ(port.site[0].second.body, "sUserID=demo&sOTP=OTP1&sPageName=sol_mileage.jsp");
    EXPECT_TRUE(port.browser.empty());

    // Home and store pages go to the outside browser: home as the redirect with the site base as
    // rt_url, the store page as a plain URL.
    pages.OpenSiteHome();
    pages.OpenStorePage("ST1");
    ASSERT_EQ(port.browser.size(), 2u);
    EXPECT_EQ(port.browser[0].body, "rt_url=http://site.test/&messenger_yn=Y");
    EXPECT_EQ(port.browser[1].url, "http://store.test/ST1");
}

// mailto targets go to the desktop opener and every other target becomes a redirect in the
// browser. An open result of 42 counts as success in these cases; a failure gives one warning made
// of the fixed heading and the reason for that result.
TEST(SitePages, LinksOpenMailThroughTheDesktopAndTellFailures) {
    const struct {
        const char* name;
        const char* target;
        int result;
        bool desktop;
        const char* warning; // nullptr: none
    } cases[] = {
        {"mailto never goes through the site", "mailto:help@site.test", 42, true, nullptr},
        {"a site link goes through the redirect", "../mypage/mypage_main.jsp", 42, false, nullptr},
        {"no mail program", "mailto:help@site.test", 31, true,
         "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension."},
        {"a refused browser", "../consult/consult_main.jsp", 5, false,
         "Unable to open hyperlink:\n\nThe operating system denied\naccess to the specified file."},
        {"a result not in the table", "../x.jsp", 4, false, "Unable to open hyperlink:\n\nUnknown Error (4) occurred."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakePages port;
        port.openResult = c.result;
        ui::SitePages pages(port, kSite, "/", {});
        EXPECT_EQ(pages.OpenLink(c.target), c.warning == nullptr);
        EXPECT_EQ(port.desktop.size(), c.desktop ? 1u : 0u);
        EXPECT_EQ(port.browser.size(), c.desktop ? 0u : 1u);
        if (!c.desktop)
            EXPECT_EQ(port.browser[0].body, std::string("rt_url=") + c.target + "&messenger_yn=Y");
        EXPECT_EQ(port.warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
}

// Results missing from the table, 1 and negatives among them, get "Unknown Error (n) occurred."
// with n in signed decimal.
TEST(SitePages, EveryReasonOfTheTable) {
    const std::pair<int, const char*> reasons[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred."},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {1, "Unknown Error (1) occurred."},
        {-7, "Unknown Error (-7) occurred."},
    };
    for (const auto& [result, text] : reasons)
        EXPECT_EQ(ui::hyperlinkFailureReason(result), text) << result;
}
