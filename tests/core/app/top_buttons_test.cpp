// The ten top buttons of the logged-in layout: which panel each makes
// current and what it opens.
#include "core/agent/agent_fakes.h"

#include <gtest/gtest.h>

using namespace brimlo;
using test::loginOk;
using test::plainCycle;

namespace {

// Queues two replies on the fake server, a login answer and then a plain cycle, and presses login.
// It then empties the recorded site pages, local pages and tabs, so the checks that follow see
// only what the top button did. The ASSERT_TRUE leaves only this helper, not the calling test.
void login(test::ViewHarness& h) {
    h.server.next(test::replyWith(loginOk()));
    h.server.next(test::replyWith(plainCycle()));
    h.view->OnBtnlogin();
    ASSERT_TRUE(h.view->flags().loggedIn);
    h.pages.site.clear();
    h.pages.local.clear();
    h.buttons.tabs.clear();
}

// Returns everything after "&sPageName=" up to the end of the body, so the page name has to be the
// last parameter. For example, "a=1&sPageName=sol_chart.jsp" gives "sol_chart.jsp".
std::string pageOf(const ui::PageRequest& r) {
    const std::string key = "&sPageName=";
    return r.body.substr(r.body.find(key) + key.size());
}

} // namespace

TEST(TopButtons, EachButtonOpensItsPanelOrPage) {
    // For each button: panelPage expects one site request for that page plus one local Wait.html
    // page. browserBody expects one browser request to the site root. A nonzero tab expects
    // exactly one tab, and marketplace expects one marketplace opening.
    const struct {
        const char* caption;
        int index;
        int panelAfter; // -1: as before
        const char* panelPage;
        const char* browserBody;
        int tab;
        bool marketplace;
    } cases[] = {
        {"판매물품", 0, 1, nullptr, nullptr, 1, false},
        {"구매물품", 1, 2, nullptr, nullptr, 2, false},
        {"관심물품", 2, 3, "sol_interest_list.jsp", nullptr, 0, false},
        {"시세", 3, 4, "sol_chart.jsp", nullptr, 0, false},
        {"물품등록/검색", 4, -1, nullptr, nullptr, 0, true},
        {"개인상점", 5, 6, "sol_shop.jsp", nullptr, 0, false},
        {"계좌관리", 6, 7, "sol_mileage.jsp", nullptr, 0, false},
        {"고객상담", 7, 8, "sol_customer.jsp", nullptr, 0, false},
        {"벨모라홈", 8, -1, nullptr, "rt_url=http://site.test/&messenger_yn=Y", 0, false},
        {"마이페이지", 9, -1, nullptr, "rt_url=../mypage/mypage_main.jsp&messenger_yn=Y", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // Each case gets a fresh harness and login, so every count starts from zero and no case
        // sees the panel another case left current.
        test::ViewHarness h;
        login(h);
        // Checks that the caption at this index matches the table row, so a reordered layout fails
        // here instead of in the panel checks.
        ASSERT_EQ(h.buttons.captions.at(c.index), c.caption);
        const int before = h.view->flags().currentPanel;
        h.view->onTopButton(c.index);
        // A panelAfter of -1 compares with the panel captured before the press, so those buttons
        // must leave the current panel alone.
        EXPECT_EQ(h.view->flags().currentPanel, c.panelAfter < 0 ? before : c.panelAfter);
        if (c.panelPage) {
            ASSERT_EQ(h.pages.site.size(), 1u);
            EXPECT_EQ(pageOf(h.pages.site[0].second), c.panelPage);
            ASSERT_EQ(h.pages.local.size(), 1u);
            EXPECT_NE(h.pages.local[0].second.find("HTML/Wait.html"), std::string::npos);
        } else {
            EXPECT_TRUE(h.pages.site.empty());
        }
        if (c.browserBody) {
            ASSERT_EQ(h.pages.browser.size(), 1u);
            EXPECT_EQ(h.pages.browser[0].body, c.browserBody);
            EXPECT_EQ(h.pages.browser[0].url, "http://site.test/");
        } else {
            EXPECT_TRUE(h.pages.browser.empty());
        }
        EXPECT_EQ(h.buttons.tabs.size(), c.tab ? 1u : 0u);
        EXPECT_EQ(h.market.marketplaceOpened, c.marketplace ? 1 : 0);
    }
}

TEST(TopButtons, ThePanelShownDoesNotReloadExceptTheFirstTimeAfterLogin) {
    test::ViewHarness h;
    h.trade.presence = "100000"; // login shows the selling tree: panel 1
    login(h);
    ASSERT_EQ(h.view->flags().currentPanel, 1);
    // Panel 1 is already current after login, but the first press still loads it and adds one tab.
    h.view->onTopButton(0);
    EXPECT_EQ(h.buttons.tabs.size(), 1u) << "the first selection after login runs";
    // A second press on the panel already shown adds nothing.
    h.view->onTopButton(0);
    EXPECT_EQ(h.buttons.tabs.size(), 1u);

    h.view->onTopButton(2);
    h.view->onTopButton(2);
    EXPECT_EQ(h.pages.site.size(), 1u) << "the interest list is not reloaded";
    // A failed panel page clears the "already shown" state, so the next press on button 2 loads
    // once more and the one after that does not.
    h.view->panelPageFailed();
    h.view->onTopButton(2);
    EXPECT_EQ(h.pages.site.size(), 2u) << "after a failed page the same button loads again";
    h.view->onTopButton(2);
    EXPECT_EQ(h.pages.site.size(), 2u);

    // The site buttons open a browser window every time.
    h.view->onTopButton(8);
    // Two presses on button 8 give two browser requests, because the browser buttons skip the
    // already-shown check.
    h.view->onTopButton(8);
    EXPECT_EQ(h.pages.browser.size(), 2u);
}

TEST(TopButtons, NothingBeforeLogin) {
    test::ViewHarness h;
    // Presses all ten buttons while logged out. None of them may request a page, open a browser or
    // open the marketplace.
    for (int i = 0; i < 10; ++i)
        h.view->onTopButton(i);
    EXPECT_TRUE(h.pages.site.empty());
    EXPECT_TRUE(h.pages.browser.empty());
    EXPECT_EQ(h.market.marketplaceOpened, 0);
}
