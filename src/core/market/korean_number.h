#pragma once

#include <string>
#include <string_view>

namespace brimlo::market {

// An amount in Korean number words, as the registration form captions it:
// each digit but zero as 일..구 with 십, 백 or 천 for its place within its
// group of four, each group that is not all zeros closed by 만, 억, 조 or 경
// ("25000" reads 이만오천). `digits` holds decimal digits only (separators
// already removed); leading zeros write nothing. UTF-8. Empty for an empty
// value, for zero, and for more digits than the group words reach (20).
std::string koreanNumberWords(std::string_view digits);

} // namespace brimlo::market
