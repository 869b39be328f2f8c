#include "text/cp949.h"
#include "text/fixed_string.h"

#include <gtest/gtest.h>

using namespace brimlo;

TEST(Cp949, RoundTripsHangulAndAscii) {
    // "브림로" in CP949 is three two-byte characters.
    std::string cp = text::toCp949("브림로 abc");
    EXPECT_EQ(cp, std::string("\xBA\xEA\xB8\xB2\xB7\xCE abc"));
    EXPECT_EQ(text::fromCp949(cp), "브림로 abc");
}

TEST(Cp949, BrokenBytesBecomeQuestionMarksNotLoss) {
    // A lead byte without its trail byte at the end of a value.
    EXPECT_EQ(text::fromCp949(std::string("ab\xB0", 3)), "ab?");
}

TEST(Cp949, FormatKeepsReceivedBytesUnchanged) {
    std::string received = "\xB1\xE8"; // "김" in CP949
    std::string out = text::formatCp949("마지막 [%s]", received.c_str());
    EXPECT_EQ(text::fromCp949(out), "마지막 [김]");
}

TEST(FixedString, CutsToCapacityAndStopsAtZero) {
    text::FixedString<16> a("0123456789abcdefXYZ");
    EXPECT_EQ(a.view(), "0123456789abcde");
    text::FixedString<16> b(std::string_view("ab\0cd", 5));
    EXPECT_EQ(b.view(), "ab");
}

TEST(FixedString, EmptyViewWithoutStorageClears) {
    text::FixedString<8> f("abc");
    f.assign(std::string_view());
    EXPECT_TRUE(f.empty());
}
