/*
 * Tests the timed auto-registration of market listings. AutoRegistration is built on a fake form
 * port, a send callback that records each entry's title and hands back scripted results, and a
 * clock that the fixture moves by hand. Tests add entries with an interval in minutes and a count
 * text, start them at a chosen second after noon, then tick the timer once a minute and read off
 * which seconds sent something. Other tests cover the form's validation boxes, the five-entry cap,
 * failure counting, editing a finished entry, the row texts and colours, and dropping another
 * member's entries at login.
 */
#include "market/auto_registration.h"
#include "market_fakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimlo::market {
namespace {

using FormPort = test::FakeFormPort;

// Returns a complete, valid item with the given title; an empty title makes add fail.
ItemValues item(const char* title = "집행검") {
    ItemValues v;
    v.game = "리니지";
    v.server = "바츠";
    v.title = title;
    v.price = "2,000";
    v.description = "설명";
    return v;
}

// 2026-12-13 12:00:00 UTC, on the hour.
constexpr long long kNoon = 1797163200;

// auto_ is declared after every member it is given or its callbacks touch, because members are
// built in declaration order.
class AutoReg : public ::testing::Test {
protected:
    // Ticks once a minute from `first` until `last` (seconds after noon);
    // the seconds after noon at which something was sent.
    std::vector<long long> tickEveryMinute(long long first, long long last) {
        // Holds seconds after noon, not absolute times, so the expectations read as offsets.
        std::vector<long long> sentAt;
        const std::size_t before = sends.size();
        // Both ends are inclusive. For example, first 380 and last 2400 give ticks at 380, 440 and
        // so on up to 2360.
        for (long long t = first; t <= last; t += 60) {
            now = kNoon + t;
            const std::size_t n = sends.size();
            // Each tick must return 0, even when a send it made failed.
            EXPECT_EQ(auto_.RunAutoRegTimer(), 0);
            // A tick counts once as a sending moment even if it sent several entries.
            if (sends.size() > n)
                sentAt.push_back(t);
        }
        (void)before;
        return sentAt;
    }
    // The start time anchors the entry's schedule, so the clock is set before Start runs.
    void startAt(long long secondsAfterNoon, int index = 0) {
        now = kNoon + secondsAfterNoon;
        ASSERT_TRUE(auto_.run(AutoRegCommand::Start, index));
    }

    FormPort port;
    long long now = kNoon;
    std::vector<std::string> sends;
    // Consumed front first, one per send.
    std::vector<int> results; // what the next sendings return; 0 after
    // Runs inside the send callback to re-enter the timer the way a modal box's message loop
    // would.
    std::function<void()> duringSend;
    AutoRegistration auto_{port,
                           [this](const AutoRegEntry& e) {
                               // The title is recorded before duringSend runs, so a nested tick
                               // that sent something would show up after it.
                               sends.push_back(e.item.title);
                               if (duringSend)
                                   duringSend();
                               if (results.empty())
                                   return 0;
                               const int r = results.front();
                               results.erase(results.begin());
                               return r;
                           },
                           [this]() { return now; }};
};

// Ticks run from 6:20 to 40:00 after noon, 34 in all, and exactly four of them send.
TEST_F(AutoReg, TenMinutesFromAStartAtFiveAndAHalfPast) {
    ASSERT_TRUE(auto_.add(item(), 10, "100"));
    startAt(5 * 60 + 30);
    // Ticks at :20 of every minute: the first after the start sends, then
    // the ones inside each due window (12:15:30 to 12:16:30 holds 12:16:20).
    EXPECT_EQ(tickEveryMinute(5 * 60 + 20 + 60, 40 * 60),
              (std::vector<long long>{6 * 60 + 20, 16 * 60 + 20, 26 * 60 + 20, 36 * 60 + 20}));
}

// The ticks at 15:30 and 16:30 both fall in the window opened at 12:15:30, but only the first one
// sends.
TEST_F(AutoReg, TicksAtTheDueMomentAndSixtySecondsLaterSendOnce) {
    ASSERT_TRUE(auto_.add(item(), 10, "100"));
    startAt(5 * 60 + 30);
    EXPECT_EQ(tickEveryMinute(15 * 60 + 30, 16 * 60 + 30), (std::vector<long long>{15 * 60 + 30}));
    // A late tick alone, exactly 60 s after its moment, still sends.
    EXPECT_EQ(tickEveryMinute(26 * 60 + 30, 26 * 60 + 30), (std::vector<long long>{26 * 60 + 30}));
    // 61 s late: that moment is gone, and no burst catches up on it.
    EXPECT_EQ(tickEveryMinute(36 * 60 + 31, 36 * 60 + 31), std::vector<long long>{});
    // Starting sends nothing by itself here, so 100 becomes 98 after the sends at 15:30 and 26:30.
    EXPECT_EQ(auto_.entries()[0].remaining, 98) << "two moments, two sendings";
}

// A tick exactly at the start moment sends, and the 40-minute steps continue past 13:00 and 14:00
// without snapping to the hour: 50, 90, 130 and 170 minutes after noon.
TEST_F(AutoReg, FortyMinutesKeepTheirIntervalAcrossTheHour) {
    ASSERT_TRUE(auto_.add(item(), 40, "100"));
    startAt(50 * 60);
    EXPECT_EQ(tickEveryMinute(50 * 60, 180 * 60), (std::vector<long long>{50 * 60, 90 * 60, 130 * 60, 170 * 60}));
}

// Both entries fall due together. While "a" is sending, the nested tick finds "b" due but sends
// nothing, and the outer tick then sends "b" itself.
TEST_F(AutoReg, ATickDuringASendingsMessageBoxSendsNothing) {
    ASSERT_TRUE(auto_.add(item("a"), 10, "5"));
    ASSERT_TRUE(auto_.add(item("b"), 10, "5"));
    startAt(0, 0);
    startAt(0, 1);
    int nested = 0;
    duringSend = [&]() {
        // The error box's loop: the timer fires inside the sending.
        ++nested;
        // Moves the nested tick 30 s later, still inside both entries' windows.
        now += 30;
        EXPECT_EQ(auto_.RunAutoRegTimer(), 0);
    };
    now = kNoon + 10;
    EXPECT_EQ(auto_.RunAutoRegTimer(), 0);
    EXPECT_EQ(sends, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(nested, 2);
    // The sending flag must be cleared once the outer tick returns.
    EXPECT_TRUE(auto_.sending() == false);
    // And the moment each had is marked: the next tick sends nothing.
    duringSend = nullptr;
    // Still inside the window of the noon moment, so a send here would mean that moment had not
    // been marked.
    now = kNoon + 59;
    auto_.RunAutoRegTimer();
    EXPECT_EQ(sends.size(), 2u);
}

// Count 3 with results 1001, 9999, 0 gives three sends, at 0, 10 and 20 minutes. Failures use up
// the count just as successes do.
TEST_F(AutoReg, FailuresCountAsSendingsAndTheLastEndsTheEntry) {
    ASSERT_TRUE(auto_.add(item(), 10, "3"));
    startAt(0);
    results = {1001, 9999, 0};
    tickEveryMinute(0, 60 * 60);
    const AutoRegEntry& e = auto_.entries()[0];
    EXPECT_EQ(sends.size(), 3u);
    EXPECT_EQ(e.remaining, 0);
    EXPECT_EQ(e.failures, 2);
    EXPECT_EQ(e.state, AutoRegState::Done);
    // A Done entry accepts none of Start, Resume or Stop.
    EXPECT_FALSE(auto_.commandEnabled(AutoRegCommand::Start, 0));
    EXPECT_FALSE(auto_.commandEnabled(AutoRegCommand::Resume, 0));
    EXPECT_FALSE(auto_.commandEnabled(AutoRegCommand::Stop, 0));
}

// Count 4 at 10 minutes sends at 0, 10, 20 and 30 minutes, so the entry is Done before 40.
TEST_F(AutoReg, ModifyNeedsMoreThanWhatWasDoneAndRevivesAFinishedEntryStopped) {
    ASSERT_TRUE(auto_.add(item(), 10, "4"));
    startAt(0);
    tickEveryMinute(0, 40 * 60);
    ASSERT_EQ(auto_.entries()[0].state, AutoRegState::Done);
    // A new count must exceed the 4 already made, so "4" is refused with a box and focus on the
    // Count field.
    EXPECT_FALSE(auto_.modify(0, item(), 10, "4"));
    EXPECT_EQ(port.boxes.back(),
              "현재 [4(실패 건수 포함)]건을 등록 되었습니다.\r\n등록된 건수 보다 많이 입력해야 새로 등록입됩니다.");
    EXPECT_EQ(port.focused.back(), Field::Count);
    // With 5, remaining becomes 5 - 4 = 1, and the entry comes back as Stopped rather than
    // running.
    EXPECT_TRUE(auto_.modify(0, item("새 제목"), 20, "5"));
    const AutoRegEntry& e = auto_.entries()[0];
    EXPECT_EQ(e.remaining, 1);
    EXPECT_EQ(e.total, 5);
    EXPECT_EQ(e.interval, 20);
    EXPECT_EQ(e.item.title, "새 제목");
    EXPECT_EQ(e.state, AutoRegState::Stopped);
    EXPECT_TRUE(auto_.run(AutoRegCommand::Resume, 0));
    // Index -1 means nothing is selected in the list.
    EXPECT_FALSE(auto_.modify(-1, item(), 10, "9"));
    EXPECT_EQ(port.boxes.back(), "위의 리스트 중에서 수정할 항목을 선택해 주세요");
}

// Five entries fill the list, so both add and Copy are refused until one is deleted.
TEST_F(AutoReg, AtMostFiveByAddOrCopy) {
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(auto_.add(item(), 10, "1"));
    EXPECT_FALSE(auto_.add(item(), 10, "1"));
    EXPECT_EQ(port.boxes.back(), "자동 등록은 5건 까지만 가능합니다.");
    EXPECT_FALSE(auto_.commandEnabled(AutoRegCommand::Copy, 4));
    EXPECT_FALSE(auto_.run(AutoRegCommand::Copy, 4));
    EXPECT_EQ(auto_.entries().size(), 5u);
    ASSERT_TRUE(auto_.run(AutoRegCommand::Delete, 0));
    // After the delete, index 0 is the entry that used to be second.
    startAt(0, 0);
    tickEveryMinute(0, 0);
    // The copy takes none of the source's progress: it is Initial, its count is full and it has no
    // start time, even though the source has just sent.
    ASSERT_TRUE(auto_.run(AutoRegCommand::Copy, 0));
    const AutoRegEntry& copy = auto_.entries().back();
    EXPECT_EQ(copy.state, AutoRegState::Initial);
    EXPECT_EQ(copy.remaining, copy.total);
    EXPECT_EQ(copy.startedAt, 0);
}

// Each count text shows its own box and puts focus on Count. "1a" and the 11-digit value get the
// same range box as 0 and 1001.
TEST_F(AutoReg, AddChecksTheFormThenTheCount) {
    const struct {
        const char* count;
        const char* text;
    } cases[] = {
        {"", "몇 번을 자동등록 할 것인지 입력해 주세요."},
        {"0", "자동등록은 1번이상 1000번 이하로 입력해 주세요."},
        {"1001", "자동등록은 1번이상 1000번 이하로 입력해 주세요."},
        {"1a", "자동등록은 1번이상 1000번 이하로 입력해 주세요."},
        {"99999999999", "자동등록은 1번이상 1000번 이하로 입력해 주세요."},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(auto_.add(item(), 10, c.count)) << c.count;
        EXPECT_EQ(port.boxes.back(), c.text) << c.count;
        EXPECT_EQ(port.focused.back(), Field::Count);
    }
    ItemValues noTitle = item("");
    // The count "3" is valid here, so the refusal comes from the empty title alone.
    EXPECT_FALSE(auto_.add(noTitle, 10, "3"));
    EXPECT_EQ(port.boxes.back(), "판매물품을 입력해 주세요.");
    // 1000 is the inclusive upper bound. A size of 1 shows that none of the refused adds left an
    // entry behind.
    EXPECT_TRUE(auto_.add(item(), 10, "1000"));
    EXPECT_TRUE(auto_.entries().size() == 1);
}

TEST_F(AutoReg, DeleteStateCommandsAndRows) {
    // An empty list and a list with no selection show different boxes for the same call.
    EXPECT_FALSE(auto_.removeSelected(-1));
    EXPECT_EQ(port.boxes.back(), "등록된 내용이 없습니다.");
    // A split game-money sale carries unit price and quantity limits instead of a price.
    ItemValues split = item("분할");
    split.split = true;
    split.kind = KindMoney;
    split.price.clear();
    split.unitPrice = "100";
    split.minQuantity = "20";
    split.maxQuantity = "30";
    ItemValues buy = item("삽니다");
    buy.sell = false;
    ASSERT_TRUE(auto_.add(item(), 30, "7"));
    ASSERT_TRUE(auto_.add(split, 60, "2"));
    ASSERT_TRUE(auto_.add(buy, 10, "1"));
    EXPECT_FALSE(auto_.removeSelected(-1));
    EXPECT_EQ(port.boxes.back(), "위의 리스트 중에서 삭제할 항목을 선택해 주세요");

    // After StartAll, Stop and StopAll, every row is in the stopped state.
    EXPECT_TRUE(auto_.run(AutoRegCommand::StartAll, 1));
    EXPECT_TRUE(auto_.run(AutoRegCommand::Stop, 1));
    EXPECT_TRUE(auto_.run(AutoRegCommand::StopAll, 0));
    const std::vector<AutoRegRow> rows = {auto_.row(0), auto_.row(1), auto_.row(2)};
    // The number is right-aligned to four characters, and the interval to four digits before the
    // unit.
    EXPECT_EQ(rows[0].number, "   1");
    EXPECT_EQ(rows[0].state, "중지");
    EXPECT_EQ(rows[0].gameServer, "리니지/바츠");
    EXPECT_EQ(rows[0].kind, "아이템");
    EXPECT_EQ(rows[0].price, "2,000원");
    EXPECT_EQ(rows[0].interval, "  30 분");
    EXPECT_EQ(rows[0].total, "7");
    EXPECT_EQ(rows[0].background, 0xDCDCFFu);
    // The text colour depends on the kind and on sell or buy: an item sale, a split money sale and
    // a purchase each get a different colour, while the stopped background is the same for all.
    EXPECT_EQ(rows[0].textColour, 0x000095u);
    EXPECT_EQ(rows[1].kind, "게임머니");
    EXPECT_EQ(rows[1].textColour, 0xE9A600u);
    EXPECT_EQ(rows[2].textColour, 0x7E0600u);
    // Resuming changes the row's background and state text.
    EXPECT_TRUE(auto_.run(AutoRegCommand::ResumeAll, 0));
    EXPECT_EQ(auto_.row(2).background, 0xDCFFDCu);
    EXPECT_EQ(auto_.row(2).state, "진행");

    // Rows are renumbered after a delete, so the split entry becomes number 1.
    EXPECT_TRUE(auto_.removeSelected(0));
    EXPECT_EQ(auto_.row(0).title, "분할");
    EXPECT_EQ(auto_.row(0).number, "   1");
    // uses matches the game and server of any remaining entry; with only a game name given, a game
    // no entry has is not matched.
    EXPECT_TRUE(auto_.uses("리니지", "바츠"));
    EXPECT_FALSE(auto_.uses("리니지", "데포로쥬"));
    EXPECT_FALSE(auto_.uses("바람"));
}

// The first login records "kim" as the owner. A login by the same member keeps the entries, while
// a login by "lee" drops them, and later ticks then have nothing to send.
TEST_F(AutoReg, AnotherMembersEntriesAreDroppedAtLogin) {
    auto_.autoRegisterAfterLogin("kim");
    ASSERT_TRUE(auto_.add(item(), 10, "3"));
    startAt(0);
    auto_.autoRegisterAfterLogin("kim");
    EXPECT_EQ(auto_.entries().size(), 1u) << "the same member keeps them";
    auto_.autoRegisterAfterLogin("lee");
    EXPECT_TRUE(auto_.entries().empty());
    tickEveryMinute(0, 600);
    EXPECT_TRUE(sends.empty());
}

} // namespace
} // namespace brimlo::market
