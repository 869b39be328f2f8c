// Opening the message list on a full store (1001 messages) against its
// floor: filling a bare QTableWidget with the same 1001 rows, already
// converted, and showing it. Both run on the offscreen platform in the same
// process; the ratio is printed at the end.
#include "app/composition.h"
#include "base/settings_backend.h"
#include "messages/message_list_window.h"
#include "messages/messages_module.h"
#include "net/error_sink.h"
#include "text/cp949.h"

#include <QApplication>
#include <QTableWidget>

#include "support/times_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace brimlo;

namespace {

// One count serves both benchmarks: it is the number of messages stored into the program and the
// number of rows put into the bare table, so the two fills match row for row.
constexpr int kRows = 1001;

class NullErrors : public net::ErrorSink {
public:
    int SendError(int) override { return 0; }
    int SendError(int, std::string_view) override { return 0; }
};

// Builds a message numbered from 10000 upward and converts it to CP949 bytes; for example, i = 5
// gives "[10005] ...". The bare benchmark decodes the same bytes back once before its clock
// starts.
std::string messageText(int i) {
    return text::toCp949("[" + std::to_string(10000 + i) + "] 거래의 구매자가 입금을 준비중입니다. 확인해 주세요.");
}

// The program, logged out, with a full message store.
struct Program {
    // The settings name one agent at loopback before the composition is built. The tray is
    // reported unavailable and exitProcess is a lambda that does nothing.
    Program() {
        settings.writeInt("Agent Count", 1);
        settings.writeText("Agent0 IP", "127.0.0.1");
        gui::ProgramOptions o;
        o.programDir = QStringLiteral(BRIMLO_BENCH_PROGRAM_DIR);
        o.settings = &settings;
        o.errorSink = &errors;
        o.trayAvailable = [] { return false; };
        o.exitProcess = [](int) {};
        o.autostartDir = QStringLiteral("/nonexistent/brimlo-bench/autostart");
        program = std::make_unique<gui::Composition>(o);
        // The seven codes are cycled by i % 7, so the 1001 messages spread over all seven codes.
        // The bare benchmark cycles seven category labels with the same r % 7.
        const int codes[] = {1000, 2000, 3000, 4000, 5000, 6000, 9000};
        for (int i = 0; i < kRows; ++i)
            program->messages().seam().storeMessage(codes[i % 7], "20050301093000", messageText(i));
    }
    base::MemorySettingsBackend settings;
    NullErrors errors;
    std::unique_ptr<gui::Composition> program;
};

void BM_OpenMessageList(benchmark::State& state) {
    // The program and its full store are built before the loop, so filling the store is never
    // timed.
    Program p;
    gui::MessagesModule& module = p.program->messages();
    for (auto _ : state) {
        module.openList();
        benchmark::DoNotOptimize(module.list()->grid()->rowCount());
        // Deleting the list and running pending events happen with the clock paused. Each timed
        // openList then starts after the previous window is gone, and the teardown is not counted.
        state.PauseTiming();
        delete module.list();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_FillBareTableWidget(benchmark::State& state) {
    // The same cells, converted before the clock starts.
    const QString categories[] = {QStringLiteral("일반"),     QStringLiteral("거래"), QStringLiteral("rez"),
                                  QStringLiteral("관심물품"), QStringLiteral("인증"), QStringLiteral("녹화"),
                                  QStringLiteral("이벤트")};
    // The texts are decoded before the loop, so the bare fill pays no conversion cost.
    QStringList texts;
    for (int i = 0; i < kRows; ++i)
        texts.append(QString::fromStdString(text::fromCp949(messageText(i))));
    const QString time = QStringLiteral("2005-03-01 09:30:00");
    for (auto _ : state) {
        // The table has four columns: row number, category, message text and time.
        auto* grid = new QTableWidget(0, 4);
        grid->setRowCount(kRows);
        for (int r = 0; r < kRows; ++r) {
            // "%4d" pads the row number to width 4, so row 7 shows as "   7".
            grid->setItem(r, 0, new QTableWidgetItem(QString::asprintf("%4d", r + 1)));
            grid->setItem(r, 1, new QTableWidgetItem(categories[r % 7]));
            grid->setItem(r, 2, new QTableWidgetItem(texts[r]));
            grid->setItem(r, 3, new QTableWidgetItem(time));
        }
        grid->show();
        benchmark::DoNotOptimize(grid->rowCount());
        state.PauseTiming();
        delete grid;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Both benchmarks report in milliseconds. main looks up their times by these plain names.
BENCHMARK(BM_OpenMessageList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillBareTableWidget)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is used unless the caller has already chosen one. This must be set
    // before QApplication is created.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A time that is missing or zero leaves the ratio unprinted.
    const double list = reporter.times["BM_OpenMessageList"];
    const double bare = reporter.times["BM_FillBareTableWidget"];
    if (list > 0 && bare > 0)
        std::printf("\nOpening the list with %d messages: %.2fx filling a bare QTableWidget (goal: at most 1.5x)\n",
                    kRows, list / bare);
    benchmark::Shutdown();
    return 0;
}
