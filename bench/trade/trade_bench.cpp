// The end-of-cycle reconciliation against its floor: copying the same rows
// once. Prints the ratio for 10,000 rows in one category and how the cost
// grows from 1,000 to 100,000 rows.
#include "net/error_sink.h"
#include "text/cp949.h"
#include "trade/trade_tables.h"
#include "trade/trade_trees.h"

#include "support/times_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace brimlo;

namespace {

class NullErrors : public net::ErrorSink {
public:
    int SendError(int) override { return 0; }
    int SendError(int, std::string_view) override { return 0; }
};

// Walks what it is given, as a widget would, without drawing.
class CountingPort : public trade::TradeTreePort {
public:
    void resetTrees(const std::array<std::string, 6>&) override {}
    void rebuildCategory(int, int, const std::string& caption,
                         const std::vector<trade::TradeTreeChild>& children) override {
        std::size_t bytes = caption.size();
        for (const auto& c : children)
            bytes += c.cp949Text.size() + static_cast<std::size_t>(c.image);
        benchmark::DoNotOptimize(bytes);
    }
    void expandCategories() override {}
    trade::TreeSelection selectedItem(int) const override { return {}; }
};

trade::TradeTable makeRows(int n) {
    trade::TradeTables t;
    const std::string game = text::toCp949("바람의나라");
    for (int i = 0; i < n; ++i) {
        const auto r = static_cast<std::size_t>(t.AppendTradeRow(9));
        auto& tab = t.table(9);
        tab.type[r] = 2;
        tab.serial[r] = std::to_string(1000000 + i);
        tab.Title[r] = "Title of the goods number " + std::to_string(i);
        tab.GameName[r] = game;
        tab.ServerName[r] = "Server 1";
        tab.Category[r] = "item";
        tab.Price[r] = std::to_string(15000 + i);
        tab.display[r] = "[" + tab.serial[r] + "]" + game + "/Server 1/" + std::to_string(15000 + i) + "won";
    }
    return t.table(9);
}

void BM_CopyRowsOnce(benchmark::State& state) {
    const trade::TradeTable rows = makeRows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        trade::TradeTable copy = rows;
        benchmark::DoNotOptimize(copy.display.data());
    }
    state.SetComplexityN(state.range(0));
}

// One cycle: the incoming table is filled (not timed, the records' parsing
// is not this step's cost) and reconciled.
void runCycles(benchmark::State& state, bool changeLastRow) {
    const int n = static_cast<int>(state.range(0));
    const trade::TradeTable rows = makeRows(n);
    trade::TradeTable changed = rows;
    changed.display.back() += "!";
    trade::TradeTables tables;
    CountingPort port;
    NullErrors errors;
    trade::RecordSelectionPort recording;
    trade::TradeTrees trees(tables, port, errors, recording, {}, [] { return 1; });
    tables.table(1) = rows;
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        flip = !flip;
        tables.table(9) = changeLastRow && flip ? changed : rows;
        state.ResumeTiming();
        trees.UpdateTreeCtrl();
    }
    state.SetComplexityN(state.range(0));
}

void BM_UpdateTreeCtrlUnchanged(benchmark::State& state) {
    runCycles(state, false);
}
void BM_UpdateTreeCtrlOneRowChanged(benchmark::State& state) {
    runCycles(state, true);
}

BENCHMARK(BM_CopyRowsOnce)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
BENCHMARK(BM_UpdateTreeCtrlUnchanged)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
BENCHMARK(BM_UpdateTreeCtrlOneRowChanged)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

// Keeps each run's time per iteration for the ratios printed at the end.
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto t = [&](const std::string& name) {
        auto it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    const double floor10k = t("BM_CopyRowsOnce/10000");
    std::printf("\nRatios (goal: at most 3x the copy at 10,000 rows; growth near 100x from 1,000 to 100,000):\n");
    for (const char* b : {"BM_UpdateTreeCtrlUnchanged", "BM_UpdateTreeCtrlOneRowChanged"}) {
        const std::string name(b);
        const double at10k = t(name + "/10000");
        if (floor10k > 0 && at10k > 0)
            std::printf("  %s at 10,000 rows: %.2fx the copy\n", b, at10k / floor10k);
        const double small = t(name + "/1000"), large = t(name + "/100000");
        if (small > 0 && large > 0)
            std::printf("  %s growth 1,000 -> 100,000 rows: %.1fx (linear: 100x)\n", b, large / small);
    }
    const double cs = t("BM_CopyRowsOnce/1000"), cl = t("BM_CopyRowsOnce/100000");
    if (cs > 0 && cl > 0)
        std::printf("  BM_CopyRowsOnce growth 1,000 -> 100,000 rows: %.1fx\n", cl / cs);
    benchmark::Shutdown();
    return 0;
}
