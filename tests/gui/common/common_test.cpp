/*
 * Tests the shared GUI helpers: the sound table against the installed files, the sound player, the
 * trace recorder's bounded and scoped capture, the registry of modeless windows, and dialog units.
 * Each test builds its own objects, but the trace test also depends on the process-wide trace that
 * Dialogs::information and the trace functions write into.
 */
#include "gui_fixture.h"

#include "common/dialog_units.h"
#include "common/dialogs.h"
#include "common/error_dialog.h"
#include "common/modeless_windows.h"
#include "common/sound_player.h"
#include "common/ui_trace.h"
#include "ui/status_line.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>

using namespace brimlo;

TEST(Sounds, EverySoundOfTheTableIsInstalled) {
    // Ids whose table entry is an empty string have no sound and are skipped.
    for (int id = 100; id < 800; ++id) {
        const char* file = ui::soundFile(id);
        if (*file) {
            EXPECT_TRUE(QFileInfo::exists(QStringLiteral(BRIMLO_TEST_PROGRAM_DIR "Sound/") + QLatin1String(file)))
                << id;
        }
    }
}

// The effects come from the sound module, loaded at the first sound: a
// module that cannot be found or loaded must show here, not as silence.
TEST(Sounds, SoundsPlayThroughTheSoundModuleAndMissingFilesDoNot) {
    gui::SoundPlayer sounds;
    const std::string dir = BRIMLO_TEST_PROGRAM_DIR "Sound/";
    const struct {
        std::string path;
        int expected;
    } cases[] = {{dir + ui::soundFile(107), 1}, {dir + ui::soundFile(107), 1}, {dir + "no_such_sound.wav", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(sounds.play(c.path), c.expected) << c.path;
    // Only direct children are counted: the two plays of sound 107 must leave one child, and the
    // missing file must leave none.
    EXPECT_EQ(sounds.findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly).size(), 1)
        << "one effect per file, made once";
}

// The in-memory trace keeps only what happens while a recorder lives, and
// only the newest entries of each kind.
TEST(Trace, RecorderKeepsTheLastEntriesOnlyWhileItLives) {
    // This box is shown while no recorder exists, so "before" must not appear in the recorder made
    // on the next line.
    gui::Dialogs::information(nullptr, QStringLiteral("before"));
    gui::trace::Recorder recorder;
    EXPECT_TRUE(recorder.messageBoxes().isEmpty());
    // kLimit + 5 entries of each kind push out the five oldest, so the first message box kept is
    // "5" (shown − kLimit) and the last is shown − 1.
    const int shown = gui::trace::Recorder::kLimit + 5;
    for (int i = 0; i < shown; ++i) {
        gui::trace::messageBox(QString::number(i));
        gui::trace::statusColour(QColor(i, 0, 0));
        gui::trace::sound(QString::number(i));
    }
    const QStringList boxes = recorder.messageBoxes();
    ASSERT_EQ(boxes.size(), gui::trace::Recorder::kLimit);
    EXPECT_EQ(boxes.front(), QString::number(shown - gui::trace::Recorder::kLimit));
    EXPECT_EQ(boxes.back(), QString::number(shown - 1));
    EXPECT_EQ(recorder.statusColours().size(), gui::trace::Recorder::kLimit);
    EXPECT_EQ(recorder.statusColours().back(), QColor(shown - 1, 0, 0));
    EXPECT_EQ(recorder.sounds().size(), gui::trace::Recorder::kLimit);
    {
        // While inner lives it alone gets new entries, and the outer recorder gets none; once
        // inner is destroyed, the outer recorder gets entries again.
        gui::trace::Recorder inner;
        gui::Dialogs::information(nullptr, QStringLiteral("inner"));
        EXPECT_EQ(inner.messageBoxes(), QStringList{QStringLiteral("inner")});
    }
    EXPECT_EQ(recorder.messageBoxes().back(), QString::number(shown - 1)) << "the inner recorder took it";
    gui::Dialogs::information(nullptr, QStringLiteral("after"));
    EXPECT_EQ(recorder.messageBoxes().back(), QStringLiteral("after"));
}

TEST(ModelessWindows, FindsTheNewestLiveWindowOfAKind) {
    gui::ModelessWindows windows;
    // first and second are on the heap so the test can delete them partway through; find then has
    // to skip deleted widgets, falling back from second to first and then to nullptr.
    auto* first = new QWidget;
    auto* second = new QWidget;
    QWidget other;
    windows.add(gui::ModelessKind::Note, first);
    windows.add(gui::ModelessKind::Message, &other);
    windows.add(gui::ModelessKind::Note, second);
    const struct {
        gui::ModelessKind kind;
        QWidget* expected;
    } before[] = {{gui::ModelessKind::Note, second},
                  {gui::ModelessKind::Message, &other},
                  {gui::ModelessKind::Complaint, nullptr}};
    for (const auto& c : before)
        EXPECT_EQ(windows.find(c.kind), c.expected);
    delete second;
    EXPECT_EQ(windows.find(gui::ModelessKind::Note), first);
    delete first;
    EXPECT_EQ(windows.find(gui::ModelessKind::Note), nullptr);
    // count() is 1 once both Note widgets are destroyed, so deleted windows drop out of the
    // registry and only other remains.
    EXPECT_EQ(windows.count(), 1);
}

// Dialogs are sized in units of their own font.
TEST(DialogUnits, FollowTheFontAndSizeTheErrorDialog) {
    QFont small(QStringLiteral("NanumGothic"), 9);
    QFont large(QStringLiteral("NanumGothic"), 18);
    const gui::DialogUnits s(small), l(large);
    EXPECT_GE(s.baseX(), 1);
    EXPECT_GT(l.baseY(), s.baseY());
    // rect(4, 8, 8, 16) equals (baseX, baseY, 2·baseX, 2·baseY), so one horizontal unit is a
    // quarter of baseX and one vertical unit an eighth of baseY.
    EXPECT_EQ(s.rect(4, 8, 8, 16), QRect(s.baseX(), s.baseY(), 2 * s.baseX(), 2 * s.baseY()));

    gui::ErrorDialog dialog(3002, QStringLiteral("<b>설명</b>"), QStringLiteral(BRIMLO_TEST_PROGRAM_DIR));
    const gui::DialogUnits units(dialog.font());
    // The error dialog is 229 by 57 units of its own font, and its text box shows the markup as
    // plain text rather than rendering it.
    EXPECT_EQ(dialog.size(), units.size(229, 57));
    EXPECT_EQ(dialog.codeLabel()->text(), QStringLiteral("3002"));
    EXPECT_EQ(dialog.textBox()->toPlainText(), QStringLiteral("<b>설명</b>"));
}
