/*
 * Exercises StatusLine, which plays a sound chosen by message id, shows text on a label and blinks
 * it by kind through a timer whose ticks the window passes back as onTimer calls. The fakes record
 * timers started and killed, label text, colours and geometry, and sounds played. Across the cases
 * a kind's timer id is the kind plus 3, so kind 2 uses 5, kind 3 uses 6 and kind 4 uses 7, always
 * with period 300.
 */
#include "support/fakes.h"
#include "ui/status_line.h"

#include <gtest/gtest.h>

using namespace brimlo;

namespace {
struct Fixture {
    base::Config config;
    test::FakeTimers timers;
    test::FakeLabel label;
    test::FakeSound sound;
    ui::StatusLine status{config, "/opt/brimlo/", timers, label, sound};
    // Sound starts on, so each test hears the file its message id selects.
    Fixture() { config.sound = base::kOn; }
    // Fires ticks of whatever blink timer runs, as the window's timer table would.
    int runBlink() {
        int ticks = 0;
        while (!timers.running.empty() && ticks < 100) {
            int id = timers.running.begin()->first;
            status.onTimer(id);
            ++ticks;
        }
        return ticks;
    }
};
const ui::Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
} // namespace

TEST(StatusLine, NineStepBlinkThenStopsInTheFirstColour) {
    Fixture f;
    // Kind 3 with id 107: the id's sound file under the base path plays, timer 6 starts with
    // period 300, and the label shows the text with its white flag set.
    EXPECT_EQ(f.status.ShowStatus(3, 107, "서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요"), 0);
    EXPECT_EQ(f.sound.played, std::vector<std::string>{"/opt/brimlo/Sound/server_status_wrong.wav"});
    EXPECT_EQ(f.timers.running, (std::map<int, int>{{6, 300}}));
    EXPECT_EQ(f.label.text, "서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요");
    EXPECT_TRUE(f.label.white);
    EXPECT_EQ(f.runBlink(), 9); // eight recolouring ticks, then the one that stops
    // Kind 3: red when even, green when odd; nine drawings in all.
    std::vector<ui::Rgb> expected;
    for (int i = 0; i < 9; ++i)
        expected.push_back(i % 2 ? kGreen : kRed);
    EXPECT_EQ(f.label.colours, expected);
    EXPECT_EQ(f.status.blinkCount(), 0);
    EXPECT_TRUE(f.timers.running.empty());
    EXPECT_EQ(f.label.geometry, (std::vector<int>{50, 500 - 103, 400 - 56, 17}));
}

TEST(StatusLine, SecondKindStopsTheFirstKindsTimer) {
    Fixture f;
    // Kind 4 runs timer 7; two ticks advance its blink before another kind arrives.
    f.status.ShowStatus(4, 0, "로그인");
    f.status.onTimer(7);
    f.status.onTimer(7);
    f.timers.log.clear();
    f.status.ShowStatus(2, 0, "다른 소식");
    // A new kind kills the old timer before starting its own, and its blink count starts again at
    // 0.
    EXPECT_EQ(f.timers.log, (std::vector<std::string>{"kill 7", "set 5 300"}));
    EXPECT_EQ(f.label.colours.back(), kBlue); // kind 2, count 0: even
    EXPECT_EQ(f.status.blinkKind(), 2);
    EXPECT_EQ(f.runBlink(), 9);
}

TEST(StatusLine, KindZeroOnlyPlaysAndLeavesTheLabel) {
    Fixture f;
    // Kind 0 only plays the sound: no text, colour or timer changes, even when text is given.
    EXPECT_NE(f.status.ShowStatus(0, 104, "무시되는 글"), 0);
    EXPECT_EQ(f.sound.played, std::vector<std::string>{"/opt/brimlo/Sound/login_fail_pwd.wav"});
    EXPECT_TRUE(f.label.colours.empty());
    EXPECT_EQ(f.label.text, "");
    EXPECT_TRUE(f.timers.log.empty());
}

TEST(StatusLine, SoundOffStillBlinksAndIdsWithoutFilePlayNothing) {
    Fixture f;
    f.config.sound = base::kOff;
    // With sound off nothing plays, yet kind 6 still starts its timer, 9.
    EXPECT_EQ(f.status.ShowStatus(0, 104, ""), 0);
    f.status.ShowStatus(6, 301, "결제확인");
    EXPECT_TRUE(f.sound.played.empty());
    EXPECT_TRUE(f.timers.isRunning(9));

    Fixture g;
    // Only two of the three ids have a sound file, so two plays are recorded, both of the same
    // file.
    g.status.ShowStatus(0, 313, "");
    g.status.ShowStatus(0, 212, "");
    g.status.ShowStatus(0, 213, "");
    EXPECT_EQ(g.sound.played, (std::vector<std::string>{"/opt/brimlo/Sound/capture_server_protocol_send_error.wav",
                                                        "/opt/brimlo/Sound/capture_server_protocol_send_error.wav"}));
}

TEST(StatusLine, EmptyTextOnlyRecoloursAndOtherKindsUseDarkColours) {
    Fixture f;
    // A kind outside the known ones, here 9, is kept as kind 1, runs timer 4 and draws in a dark
    // green.
    f.status.ShowStatus(9, 0, "x");
    EXPECT_TRUE(f.timers.isRunning(4));
    EXPECT_EQ(f.label.colours.back(), (ui::Rgb{0, 200, 0}));
    EXPECT_EQ(f.status.blinkKind(), 1);
    f.timers.log.clear();
    // Empty text keeps the shown text and the running timer and only recolours by the new kind.
    f.status.ShowStatus(2, 0, "");
    EXPECT_TRUE(f.timers.log.empty());
    EXPECT_EQ(f.label.text, "x");
    EXPECT_EQ(f.label.colours.back(), kRed); // kind 2, count 1: odd

    // A narrow window loses one more pixel.
    f.label.width = 361;
    f.status.ShowStatus(1, 0, "");
    EXPECT_EQ(f.label.geometry[2], 361 - 57);
}
