/*
 * Checks BrowserForms, which hands each page request to an opener callback. A plain address goes
 * to the opener as it is. A post is written as a local HTML page that submits its form on load,
 * and the opener gets that file's URL. The post tests check where the page lies, its permission
 * bits, the form's target, its encoding and escaped fields, that the one-time value stays out of
 * it, and that the file is gone once the BrowserForms object is destroyed. Construction clears
 * form pages already in the folder, and the panel's light view shows only the bridge page's name.
 */
#include "gui_fixture.h"

#include "web/browser_forms.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>

#include <sys/stat.h>

using namespace brimlo;

namespace {

const ui::SiteAddresses kSite{"http://site.test/", "http://store.test"};

// The opener lambda captures this, so an Opened must outlive every BrowserForms given its opener.
// Each test declares it before the forms object for that reason.
struct Opened {
    std::vector<QUrl> urls;
    bool succeed = true;
    // Every URL is kept in order, and the callback answers with succeed. Setting succeed to false
    // later makes the next open fail.
    gui::BrowserForms::Opener opener() {
        return [this](const QUrl& u) {
            urls.push_back(u);
            return succeed;
        };
    }
};

// Gives an empty string when the file cannot be opened, so a missing page fails the contains
// checks instead of stopping the test.
QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Keeps only the permission bits of st_mode, so a directory whose mode is 040700 gives 0700. Gives
// -1 when stat fails, which never equals an expected mode.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

TEST(BrowserForms, PostsGoThroughAPrivateSelfPostingPage) {
    const struct {
        const char* name;
        ui::PageRequest request;
        QStringList inputs;
    } cases[] = {
        {"my page",
         ui::sitePageRequest(kSite, ui::returnUrl::MyPage),
         {R"(name="rt_url" value="../mypage/mypage_main.jsp")", R"(name="messenger_yn" value="Y")"}},
        {"a trade detail",
         ui::tradePageRequest(kSite, ui::returnUrl::SellDetail, "10001"),
         {R"(name="rt_url" value="../sell/sell_detail.jsp?trade_no=10001")", R"(name="messenger_yn" value="Y")"}},
        {"marks of HTML in a value are escaped",
         ui::tradePageRequest(kSite, ui::returnUrl::BuyDetail, "1\"><b>&"),
         {R"(name="rt_url" value="../buy/buy_detail.jsp?trade_no=1&quot;&gt;&lt;b&gt;&amp;")"}},
        {"a Korean value from its CP949 bytes",
         ui::sitePageRequest(kSite, "../\xC8\xAB.jsp"),
         {QStringLiteral("name=\"rt_url\" value=\"../홍.jsp\"")}},
    };
    // Each case gets its own temporary directory, so the folder and mode checks see only that
    // case's page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString folder = QString::fromStdString((dir.path() / "forms").string());
        Opened opened;
        {
            // The inner block ends the forms object's life before the check at the end of the loop
            // body.
            gui::BrowserForms forms(folder, opened.opener());
            // A successful open is expected to return a value above 32.
            EXPECT_GT(forms.open(c.request), 32);
            ASSERT_EQ(opened.urls.size(), 1u);
            ASSERT_TRUE(opened.urls[0].isLocalFile());
            const QString file = opened.urls[0].toLocalFile();
            EXPECT_EQ(QFileInfo(file).absolutePath(), folder);
            // The folder is expected to be open to its owner only, and the page to be readable and
            // writable by its owner only.
            EXPECT_EQ(modeOf(folder), 0700);
            EXPECT_EQ(modeOf(file), 0600);
            const QString page = readFile(file);
            EXPECT_TRUE(page.contains(R"(<form method="post" action="http://site.test/")")) << page.toStdString();
            EXPECT_TRUE(page.contains(R"(enctype="application/x-www-form-urlencoded")"));
            EXPECT_TRUE(page.contains(R"x(onload="document.forms[0].submit()")x"));
            for (const QString& input : c.inputs)
                EXPECT_TRUE(page.contains(input)) << input.toStdString() << "\n" << page.toStdString();
            // The one-time value's field name must not be written into the page on disk.
            EXPECT_FALSE(page.contains(QStringLiteral("sOTP")));
        }
        // forms was destroyed at the end of the block above, so this checks the cleanup done on
        // destruction.
        EXPECT_FALSE(QFileInfo::exists(opened.urls[0].toLocalFile())) << "removed when the program ends";
    }
}

// A store request is a GET, so the opener receives the site URL itself and no local page is
// written. When the opener returns false, open returns 31.
TEST(BrowserForms, GetsGoStraightAndFailuresGiveAReason) {
    test::TempDir dir;
    const QString folder = QString::fromStdString((dir.path() / "forms").string());
    Opened opened;
    gui::BrowserForms forms(folder, opened.opener());
    EXPECT_GT(forms.open(ui::storePageRequest(kSite, "ST00001")), 32);
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0], QUrl(QStringLiteral("http://store.test/ST00001")));
    opened.succeed = false;
    EXPECT_EQ(forms.open(ui::sitePageRequest(kSite, ui::returnUrl::Messages)), 31);
}

// Only the constructor runs here, with no open call, so the stale form page must be deleted while
// the object is being built.
TEST(BrowserForms, LeftoversOfAnEarlierRunAreRemovedAtStart) {
    test::TempDir dir;
    const QString folder = QString::fromStdString((dir.path() / "forms").string());
    QDir().mkpath(folder);
    QFile old(folder + QStringLiteral("/form-abc123.html"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    Opened opened;
    gui::BrowserForms forms(folder, opened.opener());
    EXPECT_FALSE(old.exists());
}

// The light page view names the bridge page only: neither the form nor the
// one-time value reaches the screen.
TEST(BrowserForms, PanelPagesShowNoForm) {
    // Built with 1 rather than a free port.
    test::GuiHarness h(1);
    h.startToLogin();
    // The chart page is requested, yet the panel reports the bridge login page under the built-in
    // site root. The hidden field name must not show up in the page's plain text either.
    h.core().sitePages().OpenPanelPage("sol_chart.jsp");
    EXPECT_EQ(h.panel().lastSitePage().toStdString(),
              ui::SiteAddresses::builtin().siteRoot + "sol_messenger/sol_main_login_1.jsp");
    EXPECT_FALSE(h.panel().page()->toPlainText().contains(QStringLiteral("sPageName")));
}
