#pragma once

#include <string>

namespace brimlo::net {

// The catalogue description of a code (UTF-8). Codes without a row of their
// own get the text for unknown codes.
std::string ErrorText(int code);

} // namespace brimlo::net
