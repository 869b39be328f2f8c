#pragma once

#include "net/error_sink.h"

#include <string>
#include <string_view>

namespace brimlo::fuzz {

// Swallows reports; the fuzzers only look for crashes and sanitizer findings.
class NullErrorSink : public net::ErrorSink {
public:
    int SendError(int code) override { return code == 0 ? 0 : 0; }
    int SendError(int, std::string_view text) override {
        bytes += text.size();
        return 0;
    }
    std::size_t bytes = 0;
};

} // namespace brimlo::fuzz
