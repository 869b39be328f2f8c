#pragma once

#include <string>

namespace brimlo::text {

// Puts a comma before every group of three digits counted from the right
// ("1234567" becomes "1,234,567"); numbers below 1000 stay as they are. A
// leading minus sign is kept in front ("-1234" becomes "-1,234"). Text that
// is not an optional '-' followed by digits is left unchanged and 2030 is
// returned; otherwise 0.
int FormatPriceWithCommas(std::string& text);

} // namespace brimlo::text
