// A 50-record search page from the reply bodies to the grid's row texts
// (reading each record by the shared search-record layout, the paging rules,
// Korean units, thousands separators, CP949 to UTF-8), against the least any
// display of the same bytes does: convert each body to UTF-8 and cut it into
// its values. Prints the ratio. The comparison with a bare grid widget
// showing the same texts belongs to the GUI's benchmark. Not a test.
#include "market/search.h"
#include "net/error_sink.h"
#include "text/cp949.h"

#include "support/times_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace brimlo;

namespace {

class Quiet : public net::ErrorSink {
public:
    int SendError(int) override { return 0; }
    int SendError(int, std::string_view) override { return 0; }
};

// Fifty records as the server sends them: numbered 51 down to 2, every
// fifth a split sale, services of every colour and icon.
const std::vector<std::string>& page() {
    static const std::vector<std::string> bodies = [] {
        const char* services[] = {
            "", "<ServiceType>M1<ServiceTime>24", "<ServiceType>S2<ServiceTime>12",
            "<ServiceType>1<ServiceTime>6<ServiceType>H<ServiceTime>6",
            "<ServiceType>M2<ServiceTime>24<ServiceType>1<ServiceTime>24<ServiceType>O<ServiceTime>3"};
        std::vector<std::string> out;
        for (int i = 0; i < 50; ++i) {
            const bool split = i % 5 == 1;
            out.push_back(
                "<Search#>" + std::to_string(51 - i) + "<Serial#>" + std::to_string(70000 + i) +
                "<SellerID>seller01<BuyerID><Type>" + (split ? "D" : "S") + "<GameName>" + text::toCp949("리니지") +
                "<ServerName>" + text::toCp949("바츠") + "<ItemType>" + (split ? "M" : "I") + "<Title>" +
                text::toCp949("진명황의 집행검 +9 급처분합니다 " + std::to_string(i)) + "<ImmediateType>" +
                (i % 2 ? "1" : "0") + "<Step>" + (i % 3 ? "10" : "20") + "<ImageCount>0<Price>" +
                std::to_string(1500000 + i * 1000) + "<CreateDate>" + (i % 2 ? "20240520093015" : "20231105142233") +
                "<PartitionUnit>" + (split ? "1000000" : "") + "<UnitPrice>" + (split ? "4500" : "") + "<RemainUnit>" +
                (split ? "120" : "") + "<SmallestUnit>" + (split ? "3" : "") + services[i % 5]);
        }
        return out;
    }();
    return bodies;
}

void BM_PageToRows(benchmark::State& state) {
    Quiet quiet;
    market::SearchResults results;
    for (auto _ : state) {
        results.beginPage(50);
        for (const std::string& body : page())
            if (results.ResSearchProc(body, quiet) != 0)
                state.SkipWithError("a record was refused");
        std::vector<market::SearchRow> rows = market::searchRows(results.records(), nullptr, "20240520");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_PageToRows)->UseRealTime();

void BM_BareSplit(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::vector<std::string>> rows;
        rows.reserve(50);
        for (const std::string& body : page()) {
            const std::string utf8 = text::fromCp949(body);
            std::vector<std::string> values;
            std::size_t pos = 0;
            while ((pos = utf8.find('>', pos)) != std::string::npos) {
                const std::size_t end = utf8.find('<', pos);
                values.emplace_back(utf8.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1));
                pos = end == std::string::npos ? utf8.size() : end;
            }
            rows.push_back(std::move(values));
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_BareSplit)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto rows = reporter.times.find("BM_PageToRows/real_time");
    const auto bare = reporter.times.find("BM_BareSplit/real_time");
    if (rows != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
        std::printf("50-record page to grid rows: %.2f x a bare UTF-8 split of the same bodies\n",
                    rows->second / bare->second);
    benchmark::Shutdown();
    return 0;
}
