#pragma once

#include <string_view>

namespace brimlo::net {

// Where failure reports go. Production sends them to the server on a
// Business connection of their own; tests record them.
class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    // Reports `code` with its catalogue description.
    virtual int SendError(int code) = 0;
    // Reports `code` with a failure text in CP949 (UTF-8 literals already
    // converted, received bytes as they came).
    virtual int SendError(int code, std::string_view cp949Text) = 0;
};

} // namespace brimlo::net
