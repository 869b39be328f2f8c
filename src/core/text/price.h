#pragma once

#include <string>

namespace brimlo::text {

// Puts a comma before every group of three digits counted from the right
// ("1234567" becomes "1,234,567"), but only when the value is 1000 or more:
// a smaller value is shown exactly as the server sent it, padding included
// ("0999" stays "0999"). Whether to group is decided by the value; where the
// commas go is decided by the digit positions, so zero padding in front of a
// large value is grouped with the rest ("0001234" becomes "0,001,234") and
// every comma still marks thousands, millions, ... of the value.
//
// A leading minus sign stays in front and the magnitude decides
// ("-1234567" becomes "-1,234,567", "-999" stays "-999"): the member's money
// can be in debt and reads the same way as a credit.
//
// Text that is not an optional '-' followed by digits (empty, a blank, a
// '+', a comma already in place) is left unchanged and 2030 is returned;
// otherwise 0.
int FormatPriceWithCommas(std::string& text);

} // namespace brimlo::text
