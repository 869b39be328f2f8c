// The marketplace window against bare Qt widgets doing the same visible
// work, in one run on the offscreen platform. Prints figures and ratios;
// never fails on a figure. Not a test.
//   market_gui_bench [search|setup|detail]   all three comparisons, or one
//   market_gui_bench detail-ours|detail-bare FOLDER   (a child run: peak memory)
//
//  1. A 50-record search page: reply bodies through the market client's
//     handler to the search tab's grid, against a bare QTableWidget given
//     the same texts (goal <= 2x).
//  2. The setup tab moving all 2,000 servers of a game out of 20,000 (and
//     1,000 of 10,000, for growth), files written, against two bare
//     QListWidgets moving the same names (goal <= 3x, linear).
//  3. The detail window with three 6000 x 4000 JPEGs opened 100 times,
//     against a bare QLabel showing them through QImageReader at the same
//     size: peak memory after the first and the last opening (goal <= 1.5x,
//     flat).
#include "base/config.h"
#include "base/exchange_gate.h"
#include "base/seams.h"
#include "business/business_exchange.h"
#include "market/detail_dialog.h"
#include "market/game_lists.h"
#include "market/market_client.h"
#include "market/search_tab.h"
#include "market/setup_tab.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "text/cp949.h"
#include "ui/status_line.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace brimlo;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// prepare runs untimed before each run. processEvents sits inside the timing, so queued work that
// the change posts is counted. The middle of the sorted times is index 20 for 41 runs and index 4
// for 9 runs.
double medianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = Clock::now();
        work();
        QCoreApplication::processEvents();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// This stub and the four below satisfy every port that the exchange, status line and market client
// take, each with no effect.
class Quiet : public net::ErrorSink {
public:
    int SendError(int) override { return 0; }
    int SendError(int, std::string_view) override { return 0; }
};
class NoTimers : public base::TimerPort {
public:
    void setTimer(int, int) override {}
    void killTimer(int) override {}
};
class NoLabel : public ui::StatusLabelPort {
public:
    void setTextColor(ui::Rgb) override {}
    void setText(const std::string&) override {}
    void setWhiteBackground() override {}
    void placeLabel(int, int, int, int) override {}
    void clientSize(int& w, int& h) override { w = h = 0; }
};
class NoSound : public ui::SoundPort {
public:
    int play(const std::string&) override { return 1; }
};
class NoBoxes : public market::MarketMessagePort {
public:
    void showMessage(const std::string&) override {}
};

// Fifty records numbered 51 down to 2. i % 5 == 1 (i = 1, 6, ..., 46) makes ten split sales with
// the partition fields filled. The 33 records with i % 3 != 0 carry one service and the other 17
// carry none.
std::vector<std::string> pageBodies() {
    std::vector<std::string> out;
    for (int i = 0; i < 50; ++i) {
        const bool split = i % 5 == 1;
        out.push_back("<Search#>" + std::to_string(51 - i) + "<Serial#>" + std::to_string(70000 + i) +
                      "<SellerID>seller01<BuyerID><Type>" + (split ? "D" : "S") + "<GameName>" +
                      text::toCp949("리니지") + "<ServerName>" + text::toCp949("바츠") + "<ItemType>" +
                      (split ? "M" : "I") + "<Title>" + text::toCp949("진명황의 집행검 +9 " + std::to_string(i)) +
                      "<ImmediateType>1<Step>10<ImageCount>0<Price>" + std::to_string(1500000 + i * 1000) +
                      "<CreateDate>20231105142233<PartitionUnit>" + (split ? "1000000" : "") + "<UnitPrice>" +
                      (split ? "4500" : "") + "<RemainUnit>" + (split ? "120" : "") + "<SmallestUnit>" +
                      (split ? "3" : "") + (i % 3 ? "<ServiceType>M1<ServiceTime>24" : ""));
    }
    return out;
}

// The client gets a full exchange stack but no server: the timed work feeds the bodies straight to
// ResSearchProc and then draws the tab's results.
void searchPage(const fs::path& folder) {
    base::Config config;
    net::Connections connections(config, net::Timeouts{});
    Quiet quiet;
    net::MessageIo io(connections, quiet);
    NoTimers timers;
    NoLabel label;
    NoSound sound;
    ui::StatusLine status(config, "/", timers, label, sound);
    base::ExchangeGate gate;
    business::BusinessExchange exchange(connections, io, quiet, status, &gate);
    base::MessageSeam messages;
    NoBoxes boxes;
    market::AutoRegUsagePort usage;
    market::GameLists lists(folder / "lists", folder, boxes, usage);
    market::MarketClient client({exchange, io, connections, quiet, status, messages,
                                 [] {
                                     return market::MemberIds{"OTP", "kim"};
                                 },
                                 lists, folder / "images"});
    gui::SearchTab tab(client, lists);
    tab.resize(800, 600);
    tab.show();
    const std::vector<std::string> bodies = pageBodies();

    // clearPerLoginData runs untimed before each of the 41 runs.
    const double ours = medianMs(
        41, [&] { client.clearPerLoginData(); },
        [&] {
            for (const std::string& b : bodies)
                client.ResSearchProc(b);
            tab.showResults();
        });

    // The bare grid gets the texts ready-made.
    std::vector<std::array<QString, 7>> texts;
    // The bare grid gets the row texts from the client's last run, seven per row.
    for (const market::SearchRow& r : client.rows())
        texts.push_back({QString::fromStdString(r.number), QString::fromStdString(r.gameServer),
                         QString::fromStdString(r.marks), QString::fromStdString(r.title),
                         QString::fromStdString(r.price), QString::fromStdString(r.kind),
                         QString::fromStdString(r.date)});
    QTableWidget bare(0, 7);
    bare.resize(800, 600);
    bare.show();
    // setRowCount(0) runs untimed and empties the table; each new item belongs to the table once
    // set.
    const double plain = medianMs(
        41, [&] { bare.setRowCount(0); },
        [&] {
            bare.setRowCount(static_cast<int>(texts.size()));
            for (int r = 0; r < static_cast<int>(texts.size()); ++r)
                for (int c = 0; c < 7; ++c)
                    bare.setItem(r, c, new QTableWidgetItem(texts[static_cast<std::size_t>(r)][c]));
        });
    std::printf("search page of %zu records to the grid: ours %.2f ms, bare QTableWidget %.2f ms: %.2fx (goal <= 2x)\n",
                texts.size(), ours, plain, ours / plain);
}

// Writes ten games, and servers spread so that the first ofGame belong to game 0 while the rest
// cycle over games 1 to 9. With ofGame = 2000, server 1999 goes to game 0 and server 2000 to 1 +
// 2000 % 9 = 3. Lines are CP949 with CRLF ends.
void writeLists(const fs::path& dir, int servers, int ofGame) {
    fs::create_directories(dir);
    std::string games, all;
    for (int g = 0; g < 10; ++g)
        games += text::toCp949("게임" + std::to_string(g)) + "/money/" + std::to_string(g) + "/x/1000000/y/label/\r\n";
    for (int s = 0; s < servers; ++s) {
        const int game = s < ofGame ? 0 : 1 + s % 9;
        all += text::toCp949("서버" + std::to_string(s)) + "/" + std::to_string(s) + "/" +
               text::toCp949("게임" + std::to_string(game)) + "/\r\n";
    }
    std::ofstream(dir / market::kMyGameFile, std::ios::binary) << games;
    std::ofstream(dir / market::kAllServerFile, std::ios::binary) << all;
    // The other two list files are removed so that every run starts from the same files.
    fs::remove(dir / market::kMyServerFile);
    fs::remove(dir / market::kAllGameFile);
}

std::pair<double, double> setupMove(const fs::path& folder, int servers, int ofGame) {
    NoBoxes boxes;
    market::AutoRegUsagePort usage;
    const fs::path dir = folder / ("setup" + std::to_string(servers));
    market::GameLists lists(dir, folder, boxes, usage);
    gui::SetupTab tab(lists);
    tab.resize(800, 600);
    tab.show();
    // Each run rewrites and reloads the lists and checks server mode untimed; only the add-all
    // click is timed.
    const double ours = medianMs(
        9,
        [&] {
            writeLists(dir, servers, ofGame);
            lists.LoadGameLists();
            tab.serverModeButton()->setChecked(true);
            tab.reload();
        },
        [&] { tab.addAllButton()->click(); });
    // A count other than ofGame prints a note, and the figures are still returned.
    if (tab.rightList()->topLevelItemCount() != ofGame)
        std::printf("  (the setup tab moved %d, not %d)\n", tab.rightList()->topLevelItemCount(), ofGame);

    QListWidget left, right;
    left.show();
    right.show();
    // The bare side fills only the ofGame names and moves each selected item to the top of the
    // right list. takeItem hands the item over and insertItem gives it to right.
    const double plain = medianMs(
        9,
        [&] {
            left.clear();
            right.clear();
            for (int s = 0; s < ofGame; ++s)
                left.addItem(QStringLiteral("서버%1").arg(s));
        },
        [&] {
            left.selectAll();
            for (QListWidgetItem* item : left.selectedItems()) {
                right.insertItem(0, left.takeItem(left.row(item)));
                item->setSelected(true);
            }
        });
    return {ours, plain};
}

// VmHWM is this process's resident-set high-water mark. stol skips the spaces after the tag and
// stops at the unit, which gives KiB. Returns 0 when the line is missing.
long peakKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Existing files are kept, so a rerun reuses them. Each image is a gradient crossed by 120
// coloured lines, saved at quality 70.
void writeJpegs(const fs::path& dir) {
    fs::create_directories(dir);
    for (int i = 0; i < 3; ++i) {
        const fs::path path = dir / ("big" + std::to_string(i) + ".jpg");
        if (fs::exists(path))
            continue;
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 6000, 4000);
        g.setColorAt(0, QColor(30 + i * 60, 60, 120));
        g.setColorAt(1, QColor(220, 200 - i * 50, 90));
        p.fillRect(image.rect(), g);
        // Coordinates taken modulo the image size stay inside 6000 x 4000.
        for (int k = 0; k < 120; ++k) {
            p.setPen(QPen(QColor((k * 37) % 256, (k * 91) % 256, (k * 53) % 256), 9));
            p.drawLine((k * 613) % 6000, (k * 389) % 4000, (k * 227) % 6000, (k * 971) % 4000);
        }
        p.end();
        image.save(QString::fromStdString(path.string()), "JPG", 70);
    }
}

// Opens the view 100 times, and each dialog or widget is destroyed at the end of its iteration.
// Prints the peak after the first opening and after the last.
int detailChild(bool ours, const fs::path& dir) {
    market::DetailView view;
    view.gameServer = "리니지 > 바츠";
    view.title = "집행검";
    view.content = "설명";
    market::DetailPictures pictures;
    for (int i = 0; i < 3; ++i)
        pictures.files[i] = dir / ("big" + std::to_string(i) + ".jpg");
    long first = 0;
    for (int n = 0; n < 100; ++n) {
        if (ours) {
            gui::DetailDialog d(view, pictures, QString());
            d.show();
            QCoreApplication::processEvents();
        } else {
            QWidget w;
            for (int i = 0; i < 3; ++i) {
                auto* label = new QLabel(&w);
                label->setGeometry(10 + i * 210, 10, 200, 150);
                QImageReader reader(QString::fromStdString(pictures.files[i].string()));
                // The reader decodes straight to the scaled size: 6000 x 4000 fitted into 200 x
                // 150 keeping the aspect ratio gives 200 x 133.
                reader.setScaledSize(reader.size().scaled(label->size(), Qt::KeepAspectRatio));
                label->setPixmap(QPixmap::fromImage(reader.read()));
            }
            w.show();
            QCoreApplication::processEvents();
        }
        if (n == 0)
            first = peakKiB();
    }
    std::printf("%ld %ld\n", first, peakKiB());
    return 0;
}

} // namespace

// Uses the offscreen platform unless the caller chose one. Three arguments mean a child run for
// one detail side.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Any mode other than detail-ours runs the bare side.
    if (argc == 3)
        return detailChild(std::string(argv[1]) == "detail-ours", argv[2]);

    const std::string only = argc == 2 ? argv[1] : "";
    const fs::path folder = fs::temp_directory_path() / ("brimlo-market-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    if (only.empty() || only == "search")
        searchPage(folder);
    // After search, a mode of search or any unknown word cleans up and ends here, so an unknown
    // mode runs nothing.
    if (!only.empty() && only != "setup" && only != "detail") {
        fs::remove_all(folder);
        return 0;
    }
    if (only.empty() || only == "setup") {
        const auto [ours20, bare20] = setupMove(folder, 20000, 2000);
        const auto [ours10, bare10] = setupMove(folder, 10000, 1000);
        std::printf(
            "setup tab, add all: 2,000 of 20,000 servers: ours %.1f ms, bare QListWidget %.1f ms: %.2fx (goal <= 3x)\n",
            ours20, bare20, ours20 / bare20);
        // ours20 / ours10 near 2 means linear growth: 40 ms against 20 ms prints 2.00.
        std::printf(
            "                    1,000 of 10,000 servers: ours %.1f ms, bare %.1f ms: %.2fx; growth x2 size: %.2fx\n",
            ours10, bare10, ours10 / bare10, ours20 / ours10);
    }
    if (only == "setup") {
        fs::remove_all(folder);
        return 0;
    }

    writeJpegs(folder / "jpegs");
    std::uintmax_t bytes = 0;
    for (int i = 0; i < 3; ++i)
        bytes += fs::file_size(folder / "jpegs" / ("big" + std::to_string(i) + ".jpg"));
    // Each side runs in its own process because VmHWM only rises, and one shared process would
    // carry the first side's peak into the second. A child that prints nothing leaves both figures
    // at 0. waitForFinished allows up to 300,000 ms.
    auto child = [&](const char* mode) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(mode), QString::fromStdString((folder / "jpegs").string())});
        p.waitForFinished(300000);
        long first = 0, last = 0;
        std::sscanf(p.readAllStandardOutput().constData(), "%ld %ld", &first, &last);
        return std::pair<long, long>{first, last};
    };
    const auto [oursFirst, oursLast] = child("detail-ours");
    const auto [bareFirst, bareLast] = child("detail-bare");
    std::printf("detail with three 6000x4000 JPEGs (%.1f MiB together), peak memory after 1 and 100 openings:\n",
                bytes / 1048576.0);
    // Each ratio prints 0 instead of dividing by a zero figure.
    std::printf("  ours %ld -> %ld KiB, bare QLabel %ld -> %ld KiB: %.2fx (goal <= 1.5x), ours grew %.2fx\n", oursFirst,
                oursLast, bareFirst, bareLast, bareLast ? double(oursLast) / bareLast : 0.0,
                oursFirst ? double(oursLast) / oursFirst : 0.0);
    fs::remove_all(folder);
    return 0;
}
