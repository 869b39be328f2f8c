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

TEST(Cp949, AConversionStartsCleanAfterABrokenOne) {
    // The converters are kept between calls: a value cut inside a character
    // must not leave anything behind for the next one.
    const std::string cases[][2] = {
        {std::string("\xB1", 1), "?"}, {"\xB1\xE8", "김"}, {std::string("a\xB1", 2), "a?"}, {"\xBA\xEA", "브"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[1]);
        EXPECT_EQ(text::fromCp949(c[0]), c[1]);
    }
    EXPECT_EQ(text::toCp949(std::string("\xEB\xB8", 2)), "?"
                                                         "?");
    EXPECT_EQ(text::toCp949("김"), "\xB1\xE8");
}

TEST(Cp949, CutsFallOnCharacterBoundaries) {
    const std::string two = text::toCp949("가나다"); // six bytes
    struct Row {
        std::string in;
        std::size_t max;
        std::size_t kept;
    };
    const Row rows[] = {{two, 6, 6}, {two, 5, 4}, {two, 1, 0}, {"a" + two, 2, 1}, {"a" + two, 3, 3}, {"abc", 2, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.in.size() << " bytes to " << r.max);
        EXPECT_EQ(text::cutCp949(r.in, r.max).size(), r.kept);
    }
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
