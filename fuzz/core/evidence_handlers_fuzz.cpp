// Arbitrary bodies through the Evidence channel's reply handlers: the
// recording parameters and the acknowledgement. The first byte picks the
// handler.
#include "fuzz_support.h"
#include "recording/evidence_exchange.h"

#include <cstdint>
#include <string_view>

using namespace brimlo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    fuzz::NullErrorSink errors;
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        recording::StartParams out;
        if (recording::readEvidenceInfo(body, errors, out) == 0) {
            // A reply read in full never carries a flag other than 0 or 1.
            if (out.params.StillFullSize != 0 && out.params.StillFullSize != 1)
                __builtin_trap();
        }
    } else {
        recording::checkEvidenceOk(body, errors);
    }
    return 0;
}
