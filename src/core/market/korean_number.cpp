/*
 * Writes a decimal digit string as Korean number words, each nonzero digit followed by its place
 * within a group of four and each used group closed by its group word.
 */
#include "market/korean_number.h"

#include <array>

namespace brimlo::market {

std::string koreanNumberWords(std::string_view digits) {
    static constexpr std::array<const char*, 10> kDigit = {"", "일", "이", "삼", "사", "오", "육", "칠", "팔", "구"};
    static constexpr std::array<const char*, 4> kPlace = {"", "십", "백", "천"};
    static constexpr std::array<const char*, 5> kGroup = {"", "만", "억", "조", "경"};
    for (char c : digits)
        if (c < '0' || c > '9')
            return {};
    if (digits.size() > 4 * kGroup.size())
        return {};
    std::string out;
    const std::size_t n = digits.size();
    bool groupHasDigit = false;
    // Traces "10005" (n 5): 1 at fromRight 4 writes 일 and, as its group ends, 만. The zeros write
    // nothing, and 5 at fromRight 0 writes 오, giving 일만오.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t fromRight = n - 1 - i;
        const int d = digits[i] - '0';
        if (d != 0) {
            out += kDigit[d];
            out += kPlace[fromRight % 4];
            groupHasDigit = true;
        }
        if (fromRight % 4 == 0) {
            if (groupHasDigit)
                out += kGroup[fromRight / 4];
            groupHasDigit = false;
        }
    }
    return out;
}

} // namespace brimlo::market
