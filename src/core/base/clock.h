#pragma once

#include <string>

namespace brimlo::base {

// Local time as 14 digits, "%04d%02d%02d%02d%02d%02d".
std::string nowStamp14();

} // namespace brimlo::base
