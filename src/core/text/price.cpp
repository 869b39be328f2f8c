#include "text/price.h"

namespace brimlo::text {

int FormatPriceWithCommas(std::string& text) {
    const std::size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (start == text.size())
        return 2030;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return 2030;
    // Counted on the text, not converted: a price may have more digits than
    // any integer type holds.
    const std::size_t firstSignificant = text.find_first_not_of('0', start);
    if (firstSignificant == std::string::npos || text.size() - firstSignificant <= 3)
        return 0;
    const std::size_t digits = text.size() - start;
    std::string out = text.substr(0, start);
    out.reserve(text.size() + digits / 3);
    for (std::size_t i = 0; i < digits; ++i) {
        if (i != 0 && (digits - i) % 3 == 0)
            out.push_back(',');
        out.push_back(text[start + i]);
    }
    text = std::move(out);
    return 0;
}

} // namespace brimlo::text
