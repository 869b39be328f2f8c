// Arbitrary bodies through the marketplace reply readers and on to the texts
// the grid and the detail dialog show.
#include "fuzz_support.h"
#include "market/detail.h"
#include "market/search.h"

#include <cstdint>

using namespace brimlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NullErrorSink errors;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    market::SearchResults results;
    results.beginPage(10);
    if (results.ResSearchProc(body, errors) == 0 && !results.records().empty())
        (void)market::searchRows(results.records(), nullptr, "20240520");
    market::DetailRecord detail;
    if (market::ResDetailSearchProc(body, errors, detail) == 0)
        (void)market::detailView(detail, nullptr, "kim", 1716170400);
    for (const net::TagValueLayout* layout : {&market::favSearchLayout(), &market::serviceTimeLayout(),
                                              &market::eventLayout(), &market::attachInfoLayout()}) {
        net::TagValues values;
        (void)net::readTagValueBody(*layout, body, errors, values);
    }
    return 0;
}
