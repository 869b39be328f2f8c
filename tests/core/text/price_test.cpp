#include "text/price.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace brimlo;

namespace {

struct PriceCase {
    const char* name;
    std::string in;
    std::string out;
    int rc;
    // A failure names the case instead of dumping its bytes.
    friend void PrintTo(const PriceCase& c, std::ostream* os) { *os << c.name; }
};

class Price : public ::testing::TestWithParam<PriceCase> {};

TEST_P(Price, GroupsValuesFromOneThousandAndLeavesTheRest) {
    const PriceCase& c = GetParam();
    std::string text = c.in;
    EXPECT_EQ(text::FormatPriceWithCommas(text), c.rc);
    EXPECT_EQ(text, c.out);
}

const std::string k29Digits = "12345678901234567890123456789";

INSTANTIATE_TEST_SUITE_P(
    Texts, Price,
    ::testing::Values(
        // Below one thousand the text is what the server sent, padding and all.
        PriceCase{"Zero", "0", "0", 0}, PriceCase{"NineHundredNinetyNine", "999", "999", 0},
        PriceCase{"PaddedBelowThousandFiveDigits", "00123", "00123", 0},
        PriceCase{"PaddedBelowThousandFourDigits", "0999", "0999", 0}, PriceCase{"OnlyZeros", "0000000", "0000000", 0},
        // From one thousand on, a comma before every three digits from the right.
        PriceCase{"OneThousand", "1000", "1,000", 0}, PriceCase{"FiveDigits", "12345", "12,345", 0},
        PriceCase{"SixDigits", "123456", "123,456", 0}, PriceCase{"SevenDigits", "1234567", "1,234,567", 0},
        PriceCase{"LargestInt", "2147483647", "2,147,483,647", 0},
        PriceCase{"LongerThanAnyInteger", k29Digits, "12,345,678,901,234,567,890,123,456,789", 0},
        // Padding in front of a large value continues the same groups.
        PriceCase{"PaddedThousand", "01000", "01,000", 0}, PriceCase{"PaddedValue", "0001234", "0,001,234", 0},
        // A minus sign stays in front; the magnitude decides.
        PriceCase{"MinusBelowThousand", "-999", "-999", 0}, PriceCase{"MinusThousand", "-1000", "-1,000", 0},
        PriceCase{"MinusSevenDigits", "-1234567", "-1,234,567", 0},
        PriceCase{"MinusPaddedBelowThousand", "-0999", "-0999", 0}, PriceCase{"MinusZero", "-0", "-0", 0},
        // Anything but an optional minus and digits is left as it came.
        PriceCase{"Empty", "", "", 2030}, PriceCase{"MinusOnly", "-", "-", 2030},
        PriceCase{"LetterInside", "12a4", "12a4", 2030}, PriceCase{"AlreadyGrouped", "1,000", "1,000", 2030},
        PriceCase{"Plus", "+12345", "+12345", 2030}, PriceCase{"LeadingBlank", " 12345", " 12345", 2030},
        PriceCase{"TrailingBlank", "12345 ", "12345 ", 2030}, PriceCase{"Decimal", "1234.50", "1234.50", 2030},
        PriceCase{"TwoMinus", "--1234", "--1234", 2030}, PriceCase{"Words", "무료", "무료", 2030}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
