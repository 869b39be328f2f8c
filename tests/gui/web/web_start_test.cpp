// The web engine stays off the start path: nothing of it is mapped and no
// engine process runs while the member is at the login layout; without the
// module the panel's pages show in the light view and the program goes on.
#include "gui_fixture.h"
#include "support/scoped_env.h"
#include "web/web_module_loader.h"

#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace brimlo::test {
namespace {

std::string selfMaps() {
    std::ifstream in("/proc/self/maps");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names of our child processes (as the kernel shortens them).
std::vector<std::string> childNames() {
    std::vector<std::string> names;
    DIR* proc = opendir("/proc");
    if (!proc)
        return names;
    const std::string self = std::to_string(getpid());
    while (dirent* e = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == self)
            names.push_back(line.substr(open + 1, close - open - 1));
    }
    closedir(proc);
    return names;
}

TEST(WebStart, LoginLayoutMapsNoEngineAndStartsNoEngineProcess) {
    GuiHarness h(unusedPort());
    h.startToLogin();
    // The login layout has painted and settled.
    QTest::qWait(200);
    const std::string maps = selfMaps();
    EXPECT_EQ(maps.find("libQt6WebEngineCore"), std::string::npos);
    EXPECT_EQ(maps.find("libQt6WebEngineWidgets"), std::string::npos);
    EXPECT_EQ(maps.find("libbrimlo_web"), std::string::npos);
    EXPECT_FALSE(gui::WebModuleLoader::loaded());
    for (const std::string& name : childNames())
        EXPECT_EQ(name.find("QtWebEngine"), std::string::npos) << name;
    // The banner is our own page in the light view.
    EXPECT_TRUE(h.view().banner().browser()->source().toLocalFile().endsWith(QStringLiteral("HTML/banner.html")));
    EXPECT_EQ(h.view().banner().webWidget(), nullptr);
}

TEST(WebStart, MissingModuleCostsThePagesNotTheProgram) {
    ScopedEnv env;
    env.set("BRIMLO_WEB_MODULE", "/nonexistent/libbrimlo_web.so");
    FakeServer server;
    server.next(replyWith(loginReply()));
    server.next(replyWith(cycleReply()));
    GuiHarness h(server.port());
    logIn(h, server);
    QTest::mouseClick(h.buttons().topButton(2), Qt::LeftButton);
    EXPECT_EQ(h.core().flags().currentPanel, 3);
    EXPECT_EQ(h.panel().stack()->currentWidget(), h.panel().page());
    EXPECT_EQ(h.panel().webWidget(), nullptr);
    EXPECT_TRUE(h.panel().page()->toPlainText().contains(QStringLiteral("sol_main_login_1.jsp")));
    const QStringList pages = h.trace.pages();
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages.last().startsWith(QStringLiteral("panel|")));
    EXPECT_TRUE(pages.last().endsWith(QStringLiteral("|light")));
    // The banner keeps the local page.
    EXPECT_EQ(h.view().banner().webWidget(), nullptr);
    EXPECT_FALSE(h.view().banner().siteShown());
    EXPECT_TRUE(h.view().banner().browser()->source().toLocalFile().endsWith(QStringLiteral("HTML/banner.html")));
    // The trees still work.
    QTest::mouseClick(h.buttons().topButton(0), Qt::LeftButton);
    EXPECT_EQ(h.core().flags().currentPanel, 1);
}

} // namespace
} // namespace brimlo::test
