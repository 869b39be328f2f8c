// The panel's first and second site page, from the call to the page shown,
// with the web module's loading and the engine's start inside the first.
// Prints "first_ms second_ms peak_rss_kb"; peak RSS adds up this process and
// the engine's processes it started. Run by bench/gui/web_page.sh.
//   web_page_bench SITE_ROOT PROGRAM_DIR
#include "ui/site_pages.h"
#include "view/banner.h"
#include "view/main_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QWidget>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

long vmHwmKb(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// This process and every process below it.
long peakRssKb() {
    std::set<std::string> family{std::to_string(getpid())};
    bool grew = true;
    while (grew) {
        grew = false;
        DIR* proc = opendir("/proc");
        while (dirent* e = readdir(proc)) {
            std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
            std::string line;
            if (!std::getline(stat, line) || family.count(e->d_name))
                continue;
            std::istringstream rest(line.substr(line.rfind(')') + 2));
            std::string state, ppid;
            rest >> state >> ppid;
            if (family.count(ppid)) {
                family.insert(e->d_name);
                grew = true;
            }
        }
        closedir(proc);
    }
    long total = 0;
    for (const std::string& pid : family)
        total += vmHwmKb(pid);
    return total;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: web_page_bench SITE_ROOT PROGRAM_DIR\n");
        return 2;
    }
    // As the program: the attribute comes with the web module's loading.
    QApplication app(argc, argv);
    const brimlo::ui::SiteAddresses site{argv[1], argv[1]};
    const QString programDir = QString::fromLocal8Bit(argv[2]);

    QWidget host;
    host.resize(380, 620);
    brimlo::gui::Banner banner(&host);
    brimlo::gui::MainPanel panel(&host, banner, programDir);
    banner.showLayout(brimlo::agent::ViewLayout::LoggedIn);
    panel.showLayout(brimlo::agent::ViewLayout::LoggedIn);
    panel.place(host.size());
    host.show();
    QCoreApplication::processEvents();

    auto open = [&](const char* pageName) {
        QElapsedTimer t;
        t.start();
        panel.showLocalPage(brimlo::agent::PageArea::Panel,
                            (programDir + QStringLiteral("HTML/Wait.html")).toStdString());
        panel.showSitePage(brimlo::agent::PageArea::Panel,
                           brimlo::ui::panelPageRequest(site, "demo", "A1B2C3D4", pageName));
        while (!panel.webWidget() || panel.stack()->currentWidget() != panel.webWidget()) {
            if (t.elapsed() > 60000)
                return -1.0;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return t.nsecsElapsed() / 1e6;
    };
    const double first = open("sol_interest_list.jsp");
    const double second = open("sol_chart.jsp");
    std::printf("%.1f %.1f %ld\n", first, second, peakRssKb());
    std::fflush(stdout);
    return first < 0 || second < 0 ? 1 : 0;
}
