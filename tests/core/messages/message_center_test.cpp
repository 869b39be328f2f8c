/*
 * Tests MessageCenter and the tables that go with it. ResMsgProc reads a CP949 body of Code,
 * MsgDate and Msg tags, announces it on the status line with a sound and a blink, shows a pop-up
 * only when serverMessageNoti allows, stores the message and passes each stored row on to the list
 * port. categoryOf, popupStyleOf, listTime and noteTime map codes and stored times to what is
 * shown. Further tests cover how the store starts over once full, how long values are cut, and
 * what a pop-up click does.
 */
#include "base/codes.h"
#include "message_fakes.h"
#include "messages/categories.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace brimlo;

namespace {

// ---------------------------------------------------------------- ResMsgProc

struct MsgCase {
    const char* name;
    std::string body; // UTF-8; sent as CP949
    // 1 allows pop-ups; base::kOff and 0 both suppress them.
    int serverMessageNoti;
    // 0 accepts the body; any other value is the error code expected as the return value and as
    // the code of the one report.
    int result;
    // When accepted: the pop-up (bitmap 0: none), the stored row as listed.
    int bitmap = 0;
    int stayMs = 0;
    const char* popupText = "";
    const char* category = "";
    ui::Rgb colour{};
    const char* listedTime = "";
    friend void PrintTo(const MsgCase& c, std::ostream* os) { *os << c.name; }
};

class ResMsgProcTest : public ::testing::TestWithParam<MsgCase> {};

TEST_P(ResMsgProcTest, AnnouncesStoresOrRefuses) {
    const MsgCase& c = GetParam();
    test::MessageHarness h;
    // Only the pop-up depends on this setting; storing and the status-line announcement happen
    // either way.
    h.config.serverMessageNoti = c.serverMessageNoti;

    // The center reads CP949, so the UTF-8 test text is converted first.
    EXPECT_EQ(h.center.ResMsgProc(text::toCp949(c.body)), c.result);

    if (c.result != 0) {
        ASSERT_EQ(h.errors.reports.size(), 1u);
        EXPECT_EQ(h.errors.reports[0].code, c.result);
        EXPECT_TRUE(h.popups.shown.empty());
        EXPECT_EQ(h.center.store().size(), 0u);
        EXPECT_TRUE(h.sound.played.empty());
        // A refused body must leave no trace anywhere: no pop-up, no stored row, no sound and no
        // status text.
        EXPECT_EQ(h.label.text, "");
        return;
    }
    EXPECT_TRUE(h.errors.reports.empty());
    // Announced on the status line with its sound whether or not a pop-up
    // is allowed.
    EXPECT_EQ(h.label.text, "메시지가 도착했습니다.");
    EXPECT_EQ(h.sound.played, std::vector<std::string>{"/prog/Sound/message_arrival.wav"});
    EXPECT_EQ(h.status.blinkKind(), 1);
    if (c.bitmap == 0) {
        EXPECT_TRUE(h.popups.shown.empty());
    } else {
        ASSERT_EQ(h.popups.shown.size(), 1u);
        EXPECT_EQ(h.popups.shown[0].bitmap, c.bitmap);
        EXPECT_EQ(h.popups.shown[0].stayMs, c.stayMs);
        EXPECT_EQ(h.popups.shown[0].text, c.popupText);
    }
    ASSERT_EQ(h.center.store().size(), 1u);
    const messages::StoredMessage& m = h.center.store().at(0);
    // The stored text is the pop-up text in CP949, so both are checked against the same UTF-8
    // string.
    EXPECT_EQ(text::fromCp949(m.text), c.popupText);
    const messages::Category& cat = messages::categoryOf(m.code);
    EXPECT_STREQ(cat.text, c.category);
    EXPECT_EQ(cat.colour, c.colour);
    EXPECT_EQ(messages::listTime(m.time), c.listedTime);
    // Only notes fill the user and content fields; a plain message leaves them empty.
    EXPECT_TRUE(m.UserID.empty() && m.Content.empty());
    ASSERT_EQ(h.list.rows.size(), 1u);
}

const ui::Rgb kTradeBlue{0, 6, 126};
const ui::Rgb kGeneralRed{149, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, ResMsgProcTest,
    ::testing::Values(MsgCase{"Trade2000", "<Code>2000<MsgDate>20050301093000<Msg>입금이 확인되었습니다.", 1, 0, 195,
                              4000, "입금이 확인되었습니다.", "거래", kTradeBlue, "2005-03-01 09:30:00"},
                      MsgCase{"Code8999StaysShort", "<Code>8999<MsgDate>20050301093000<Msg>a", 1, 0, 195, 4000, "a",
                              "일반", kGeneralRed, "2005-03-01 09:30:00"},
                      MsgCase{"Event9000", "<Code>9000<MsgDate>20050301093000<Msg>b", 1, 0, 303, 60000, "b", "이벤트",
                              ui::Rgb{251, 148, 4}, "2005-03-01 09:30:00"},
                      MsgCase{"Unlisted9500", "<Code>9500<MsgDate>20050301093000<Msg>보너스", 1, 0, 303, 60000,
                              "보너스", "일반", kGeneralRed, "2005-03-01 09:30:00"},
                      MsgCase{"EmptyMsg", "<Code>1000<MsgDate>20050301093000<Msg>", 1, 0, 195, 4000, "", "일반",
                              kGeneralRed, "2005-03-01 09:30:00"},
                      MsgCase{"MsgRunsToTheEnd", "<Code>5000<MsgDate>20050301093000<Msg>a<b>c<Code>d", 1, 0, 195, 4000,
                              "a<b>c<Code>d", "인증", ui::Rgb{0, 166, 233}, "2005-03-01 09:30:00"},
                      MsgCase{"NotiOff", "<Code>2000<MsgDate>20050301093000<Msg>x", base::kOff, 0, 0, 0, "x", "거래",
                              kTradeBlue, "2005-03-01 09:30:00"},
                      MsgCase{"NotiNeverStored", "<Code>2000<MsgDate>20050301093000<Msg>x", 0, 0, 0, 0, "x", "거래",
                              kTradeBlue, "2005-03-01 09:30:00"},
                      MsgCase{"WrongFirstTag", "<Kode>2000<MsgDate>20050301093000<Msg>x", 1, 2068},
                      MsgCase{"EndsInsideMsgDate", "<Code>2000<MsgDate>2005", 1, 2077},
                      MsgCase{"EndsInsideMsgTag", "<Code>2000<MsgDate>20050301093000<Ms", 1, 2077},
                      MsgCase{"NoStartDelimiter", "Code>2000<MsgDate>20050301093000<Msg>x", 1, 2075},
                      MsgCase{"Empty", "", 1, 2077},
                      MsgCase{"TooLong", "<Code>2000<MsgDate>20050301093000<Msg>" + std::string(1024 - 38, 'x'), 1,
                              2300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResMsgProc, LongestAcceptedBodyKeepsEveryByteOfItsMessage) {
    test::MessageHarness h;
    const std::string head = "<Code>2000<MsgDate>20050301093000<Msg>";
    // 1023 bytes in all, so the message keeps 1023 - 38 = 985 bytes.
    const std::string body = head + std::string(1023 - head.size(), 'x');
    ASSERT_EQ(h.center.ResMsgProc(body), 0);
    EXPECT_EQ(h.center.store().at(0).text.size(), 1023 - head.size());
}

TEST(ResMsgProc, WrongFirstTagNamesTheTagInItsReport) {
    test::MessageHarness h;
    ASSERT_EQ(h.center.ResMsgProc("<Kode>1<MsgDate>2<Msg>3"), 2068);
    EXPECT_EQ(h.errors.reports.at(0).text, "ResMsgProc: <Code> delimiter mismatch. Delimiter=[Kode]");
}

// ---------------------------------------------------------------- the store

TEST(MessageStore, TheMessageAfterAFullStoreStartsItOverAndTheListFollows) {
    test::MessageHarness h;
    for (int i = 0; i < 1001; ++i)
        h.center.storeMessage(code::ConcernMessage, "20050301093000", "m" + std::to_string(i));
    ASSERT_EQ(h.center.store().size(), 1001u);
    ASSERT_EQ(h.list.rows.size(), 1001u);
    EXPECT_EQ(h.list.cleared, 0);

    ASSERT_EQ(h.center.ResMsgProc("<Code>2000<MsgDate>20050302000000<Msg>the 1002nd"), 0);
    ASSERT_EQ(h.center.store().size(), 1u);
    EXPECT_EQ(h.center.store().at(0).text, "the 1002nd");
    EXPECT_EQ(h.list.cleared, 1);
    ASSERT_EQ(h.list.rows.size(), 1u);
    EXPECT_EQ(h.list.rows[0].text, "the 1002nd");
    // outOfStep 0 shows the list received the new message as row 0 after the clear.
    EXPECT_EQ(h.list.outOfStep, 0);
}

TEST(MessageStore, ClearingForLogoutEmptiesTheListToo) {
    test::MessageHarness h;
    h.center.storeMessage(1000, "20050301093000", "a");
    // clearMessages is reached through the MessageSeam interface.
    base::MessageSeam& seam = h.center;
    seam.clearMessages();
    EXPECT_EQ(h.center.store().size(), 0u);
    EXPECT_TRUE(h.list.rows.empty());
    EXPECT_EQ(h.list.cleared, 1);
}

TEST(MessageStore, LongValuesAreCutOnCharacterBoundaries) {
    messages::MessageStore store;
    std::string utf8;
    for (int i = 0; i < 600; ++i)
        utf8 += "가";
    const std::string korean = text::toCp949(utf8);
    // Each Korean character is 2 bytes in CP949, so 600 of them make 1200 bytes.
    ASSERT_EQ(korean.size(), 1200u);
    // The time is 19 characters and is cut to its first 14.
    store.AddToMessageStore(1000, "2005030109300012345", "x" + korean);
    const messages::StoredMessage& m = store.at(0);
    EXPECT_EQ(m.time, "20050301093000");
    // 1 + 2 * 511 bytes fit in 1023; the next character would be split.
    EXPECT_EQ(m.text.size(), 1023u);
    // A split double-byte character would not decode, so a '?' in the result would show a bad cut.
    EXPECT_EQ(text::fromCp949(m.text).find('?'), std::string::npos);
}

// ---------------------------------------------------------------- categories

TEST(Categories, EveryCodeHasItsTextAndColour) {
    struct Row {
        int code;
        const char* text;
        ui::Rgb colour;
    };
    const Row rows[] = {
        {1000, "일반", {149, 0, 0}},        {2000, "거래", {0, 6, 126}},     {3000, "rez", {33, 87, 0}},
        {4000, "관심물품", {0, 0, 0}},      {5000, "인증", {0, 166, 233}},   {6000, "녹화", {233, 0, 44}},
        {7000, "받은쪽지", {116, 198, 52}}, {9000, "이벤트", {251, 148, 4}}, {0, "일반", {149, 0, 0}},
        {-1, "일반", {149, 0, 0}},          {2001, "일반", {149, 0, 0}},     {9500, "일반", {149, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_STREQ(messages::categoryOf(r.code).text, r.text);
        EXPECT_EQ(messages::categoryOf(r.code).colour, r.colour);
    }
}

// Kinds 1, 2 and 4 stay for the idle time, kind 3 stays a fixed 60000 ms, an idle time of 200 is
// raised to 1000, and kind 0 is shown like kind 1.
TEST(Categories, PopupKindsTakeTheirPictureAndTime) {
    struct Row {
        int kind, idle, bitmap, stay;
    };
    const Row rows[] = {{1, 4000, 195, 4000}, {2, 2500, 203, 2500}, {3, 4000, 303, 60000},
                        {4, 7000, 302, 7000}, {1, 200, 195, 1000},  {0, 4000, 195, 4000}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " idle " << r.idle);
        const messages::PopupStyle s = messages::popupStyleOf(r.kind, r.idle);
        EXPECT_EQ(s.bitmapId, r.bitmap);
        EXPECT_EQ(s.stayMs, r.stay);
    }
}

// listTime adds separators for as many digits as there are; noteTime stops at minutes and gives ""
// for a value too short to hold a date.
TEST(Categories, TimesAreListedWithSeparators) {
    struct Row {
        const char* stored;
        const char* listed;
        const char* note;
    };
    const Row rows[] = {
        {"20050301093000", "2005-03-01 09:30:00", "2005-03-01 09:30"},
        {"20050301123456", "2005-03-01 12:34:56", "2005-03-01 12:34"},
        {"", "", ""},
        {"12", "12", ""},
        {"200503", "2005-03", "2005-03"},
        {"2005030112", "2005-03-01 12", "2005-03-01 12"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        EXPECT_EQ(messages::listTime(r.stored), r.listed);
        EXPECT_EQ(messages::noteTime(r.stored), r.note);
    }
}

// ---------------------------------------------------------------- announcements

TEST(AnnounceArrival, ConcernItemsAndEventsPopUpWithTheirPicture) {
    test::MessageHarness h;
    h.config.msgBoxIdleTime = 3000;
    base::MessageSeam& seam = h.center;
    // The pop-up port gets UTF-8, so the CP949 text passed in comes out converted.
    seam.AnnounceArrival(text::toCp949("관심물품 도착"), 2);
    seam.AnnounceArrival("bonus", 4);
    ASSERT_EQ(h.popups.shown.size(), 2u);
    EXPECT_EQ(h.popups.shown[0].text, "관심물품 도착");
    EXPECT_EQ(h.popups.shown[0].bitmap, 203);
    EXPECT_EQ(h.popups.shown[0].stayMs, 3000);
    EXPECT_EQ(h.popups.shown[1].bitmap, 302);
    // Announcing does not store: the caller stores under its own code.
    EXPECT_EQ(h.center.store().size(), 0u);
}

// Only the 303 event picture asks for points, and the shared log shows that request comes before
// the list opens.
TEST(OnPopupClicked, AnEventNoticeAsksForItsPointsBeforeTheListOpens) {
    struct Row {
        int bitmap;
        std::vector<std::string> log;
    };
    const Row rows[] = {
        {303, {"event request", "open list"}}, {195, {"open list"}}, {203, {"open list"}}, {302, {"open list"}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bitmap);
        test::MessageHarness h;
        test::FakeEvents events(h.log);
        h.center.setEventSeam(&events);
        h.center.OnPopupClicked(r.bitmap);
        EXPECT_EQ(h.log, r.log);
    }
}

} // namespace
