/*
 * Tests ResNoteProc, which reads a CP949 body of UserID, UserName, Serial#, NoteDate and Content
 * tags. An accepted note is announced on the status line with its own sound and blink, handed to
 * the note view port instead of a pop-up, and stored under code::NoteMessage with a summary text
 * and the note's fields. A refused body only adds one error report.
 */
#include "base/codes.h"
#include "message_fakes.h"
#include "messages/categories.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace brimlo;

namespace {

// Repeats a UTF-8 character n times to build fields of a known CP949 length.
std::string repeat(const char* utf8, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += utf8;
    return s;
}

struct NoteCase {
    const char* name;
    std::string body; // UTF-8; sent as CP949
    // 0 accepts the note; any other value is the expected error code.
    int result;
    const char* userId = "";
    std::string userName{};
    std::string serial{};
    const char* noteDate = "";
    std::string content{};
    friend void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }
};

class ResNoteProcTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(ResNoteProcTest, StoresAndOpensOrRefuses) {
    const NoteCase& c = GetParam();
    test::MessageHarness h;

    // The body is converted to CP949 first, and the fields read back are converted to UTF-8 to
    // compare.
    EXPECT_EQ(h.center.ResNoteProc(text::toCp949(c.body)), c.result);

    if (c.result != 0) {
        ASSERT_EQ(h.errors.reports.size(), 1u);
        EXPECT_EQ(h.errors.reports[0].code, c.result);
        EXPECT_TRUE(h.notes.notes.empty());
        EXPECT_EQ(h.center.store().size(), 0u);
        EXPECT_TRUE(h.sound.played.empty());
        return;
    }
    EXPECT_TRUE(h.errors.reports.empty());
    EXPECT_EQ(h.label.text, "쪽지가 도착했습니다.");
    EXPECT_EQ(h.status.blinkKind(), 6);
    EXPECT_EQ(h.sound.played, std::vector<std::string>{"/prog/Sound/business_recv_note_success.wav"});
    // A note opens its own window instead of a pop-up.
    EXPECT_TRUE(h.popups.shown.empty());

    ASSERT_EQ(h.notes.notes.size(), 1u);
    const messages::ReceivedNote& n = h.notes.notes[0];
    EXPECT_EQ(text::fromCp949(n.UserID.view()), c.userId);
    EXPECT_EQ(text::fromCp949(n.UserName.view()), c.userName);
    EXPECT_EQ(text::fromCp949(n.Serial.view()), c.serial);
    EXPECT_EQ(text::fromCp949(n.NoteDate.view()), c.noteDate);
    EXPECT_EQ(text::fromCp949(n.Content.view()), c.content);

    ASSERT_EQ(h.center.store().size(), 1u);
    const messages::StoredMessage& m = h.center.store().at(0);
    EXPECT_EQ(m.code, code::NoteMessage);
    EXPECT_STREQ(messages::categoryOf(m.code).text, "받은쪽지");
    // The summary puts the serial and the sender's name in brackets, with two spaces before the
    // name's bracket.
    EXPECT_EQ(text::fromCp949(m.text), "[" + c.serial + "]거래에 대한  [" + c.userName + "]님의 쪽지");
    EXPECT_EQ(text::fromCp949(m.time), c.noteDate);
    EXPECT_EQ(m.UserID, n.UserID.str());
    EXPECT_EQ(m.UserName, n.UserName.str());
    EXPECT_EQ(m.Serial, n.Serial.str());
    EXPECT_EQ(m.Content, n.Content.str());
    EXPECT_EQ(h.list.rows.size(), 1u);
}

// Content is the last tag, so anything appended here becomes the note's content.
const std::string kHead = "<UserID>lee<UserName>이영희<Serial#>12345<NoteDate>20050301123456<Content>";

INSTANTIATE_TEST_SUITE_P(
    Cases, ResNoteProcTest,
    ::testing::Values(
        NoteCase{"Plain", kHead + "내일 10시에 거래 가능합니다.", 0, "lee", "이영희", "12345", "20050301123456",
                 "내일 10시에 거래 가능합니다."},
        NoteCase{"EmptyContent", kHead, 0, "lee", "이영희", "12345", "20050301123456", ""},
        // The content runs to the end: markup in it is the member's text.
        NoteCase{"MarkupIsText", kHead + "<img src=http://x/a.png><b>hi</b>", 0, "lee", "이영희", "12345",
                 "20050301123456", "<img src=http://x/a.png><b>hi</b>"},
        NoteCase{"LongFieldsCutOnCharacters",
                 "<UserID>" + std::string(30, 'u') + "<UserName>a" + repeat("김", 12) + "<Serial#>" + repeat("가", 6) +
                     "<NoteDate>200503011234567890<Content>x",
                 0, "uuuuuuuuuuuuuuuuuuuu", "a" + repeat("김", 9), repeat("가", 5), "20050301123456", "x"},
        NoteCase{"TwoCharacterDate", "<UserID>a<UserName>b<Serial#>1<NoteDate>00<Content>c", 0, "a", "b", "1", "00",
                 "c"},
        NoteCase{"EndsInsideNoteDate", "<UserID>lee<UserName>이영희<Serial#>12345<NoteDate>2005", 2077},
        NoteCase{"EndsInsideContentTag", "<UserID>lee<UserName>이영희<Serial#>12345<NoteDate>2005<Cont", 2077},
        NoteCase{"WrongFirstTag", "<Width>lee<UserName>b<Serial#>1<NoteDate>2<Content>c", 2071},
        NoteCase{"NoStartDelimiter", "UserID>lee<UserName>b<Serial#>1<NoteDate>2<Content>c", 2075},
        NoteCase{"TooLong", kHead + std::string(1024, 'x'), 2300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResNoteProc, WrongFirstTagReportNamesTheExpectedTag) {
    test::MessageHarness h;
    // The report names the tag that was found, not the one expected.
    ASSERT_EQ(h.center.ResNoteProc("<Width>1<UserName>b<Serial#>1<NoteDate>2<Content>c"), 2071);
    EXPECT_EQ(h.errors.reports.at(0).text, "ResNoteProc: <UserID> delimiter mismatch. Delimiter=[Width]");
}

TEST(ResNoteProc, NoteDateShowsWithoutSeconds) {
    // Seconds are dropped, and a date too short to format gives an empty string.
    EXPECT_EQ(messages::noteTime("20050301123456"), "2005-03-01 12:34");
    EXPECT_EQ(messages::noteTime("00"), "");
}

} // namespace
