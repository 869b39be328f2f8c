/*
 * Drives the modal settings dialog through the tray's settings action and acts on it from the
 * module's dialogShown signal while its modal run is in progress. The tests check the frame's
 * layout in dialog units. OK writes only what changed, updates the autostart entry and asks the
 * hook to rebuild the hotkey table; Cancel writes nothing. Pages open on copies of the stored
 * values and each defaults button touches only its own page. A reload under the open dialog keeps
 * the member's pick, and a second open while one is shown is refused.
 */
#include "gui_fixture.h"

#include "settings/basic_page.h"
#include "settings/hotkey_page.h"
#include "settings/personal_page.h"
#include "settings/settings_dialog.h"
#include "settings/settings_module.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>

#include <filesystem>
#include <functional>

using namespace brimlo;
using gui::SettingsDialog;

namespace {

// Records each combination key handed to the hotkey table rebuild, so a test can see whether a
// rebuild was asked for and with which key.
class CountingHook : public base::HookSeam {
public:
    void rebuildHotkeyTable(const std::string& comboKey) override { combos.push_back(comboKey); }
    std::vector<std::string> combos;
};

// Opens "환경설정" from the frame's menu action, runs `act` on the shown
// dialog (which must close it), and returns once the modal run is over.
void runDialog(test::GuiHarness& h, const std::function<void(SettingsDialog&)>& act) {
    // acted proves dialogShown fired. Trigger returns only after the modal run ends, so the module
    // must have forgotten the dialog by then.
    bool acted = false;
    auto c = QObject::connect(&h.program->settingsModule(), &gui::SettingsModule::dialogShown, [&](SettingsDialog* d) {
        acted = true;
        act(*d);
    });
    h.tray().settingsAction()->trigger();
    QObject::disconnect(c);
    ASSERT_TRUE(acted);
    EXPECT_EQ(h.program->settingsModule().dialog(), nullptr);
}

// setCurrentIndex alone does not emit activated, so it is emitted by hand to make the change look
// like the member's choice.
void pick(QComboBox* list, int entry) {
    list->setCurrentIndex(entry);
    emit list->activated(entry);
}

} // namespace

TEST(SettingsDialog, FrameIsLaidOutInDialogUnits) {
    test::GuiHarness h(1);
    h.startToLogin();
    EXPECT_TRUE(h.tray().settingsAction()->isEnabled());
    runDialog(h, [](SettingsDialog& d) {
        EXPECT_EQ(d.windowTitle(), "환경설정");
        EXPECT_TRUE(d.isModal());
        EXPECT_EQ(d.size(), d.unitsToPixels(339, 287));
        const int w = d.width();
        const int h = d.height();
        // Both buttons are anchored to the bottom right and are 77 by 23 each: Cancel ends 13
        // pixels from the right edge, and OK sits 9 pixels to its left.
        EXPECT_EQ(d.okButton()->geometry(), QRect(w - 176, h - 50, 77, 23));
        EXPECT_EQ(d.cancelButton()->geometry(), QRect(w - 90, h - 50, 77, 23));
        EXPECT_EQ(d.okButton()->text(), "확인");
        EXPECT_EQ(d.cancelButton()->text(), "취소");
        ASSERT_EQ(d.pageList()->count(), 3);
        const char* names[] = {"기본", "개인", "단축키"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d.pageList()->item(i)->text(), QString::fromUtf8(names[i]));
            EXPECT_FALSE(d.pageList()->item(i)->icon().isNull());
        }
        EXPECT_EQ(d.pageArea()->currentWidget(), d.basicPage());
        d.pageList()->setCurrentRow(2);
        EXPECT_EQ(d.pageArea()->currentWidget(), d.hotkeyPage());
        for (QLabel* key : d.hotkeyPage()->keyTexts())
            EXPECT_EQ(key->palette().color(QPalette::WindowText), QColor(Qt::white));
        d.reject();
    });
}

// OK writes what changed and the autostart entry follows; Cancel and the
// window's close write nothing and reach no hotkey table.
TEST(SettingsDialog, ClosingDecidesWhatIsWritten) {
    // Unchecking autostart and choosing the Shift combination, then pressing OK, removes the
    // entry, stores 9 and rebuilds the table with Shift; Cancel keeps the entry, leaves the stored
    // 1 and asks for no rebuild.
    const struct {
        const char* name;
        bool ok;
        bool autostartAfter;
        int storedAutoStart;
        std::vector<std::string> combos;
    } cases[] = {{"OK", true, false, 9, {"Shift"}}, {"Cancel", false, true, 1, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::GuiHarness h(1);
        CountingHook hook;
        h.program->setHookSeam(&hook);
        h.settings.writeInt("Save Run", 0);
        h.startToLogin();
        const auto entry = h.dir.path() / "autostart" / "Brimlo.desktop";
        ASSERT_TRUE(std::filesystem::exists(entry));
        // Start-up may rebuild the table itself, so only rebuilds caused by the dialog are
        // counted.
        hook.combos.clear();
        runDialog(h, [&](SettingsDialog& d) {
            // The click at 4,4 lands on the check indicator, so the box toggles the way a member's
            // click would.
            QTest::mouseClick(d.basicPage()->autoStart(), Qt::LeftButton, {}, QPoint(4, 4));
            EXPECT_FALSE(d.basicPage()->autoStart()->isChecked());
            // The shown key texts follow the choice at once, before anything is written.
            pick(d.hotkeyPage()->combination(), 2);
            EXPECT_EQ(d.hotkeyPage()->keyTexts()[0]->text(), "Shift+<F9>");
            QTest::mouseClick(c.ok ? d.okButton() : d.cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(std::filesystem::exists(entry), c.autostartAfter);
        EXPECT_EQ(h.settings.readInt("Windows Auto Start"), c.storedAutoStart);
        EXPECT_EQ(hook.combos, c.combos);
    }
}

TEST(SettingsDialog, PagesOpenOnTheCopiesAndDefaultsStayOnTheirPage) {
    test::GuiHarness h(1);
    h.settings.writeInt("MsgBox IdleTime", 12000);
    h.settings.writeInt("Concern Time", 20);
    h.settings.writeInt("Windows Save Pos", 1);
    h.settings.writeText("Capture Combo Key", "Alt,Ctrl");
    h.startToLogin();
    runDialog(h, [](SettingsDialog& d) {
        // 12000 matches no entry of the list, so nothing is selected.
        EXPECT_EQ(d.personalPage()->idleTime()->currentIndex(), -1);
        EXPECT_EQ(d.personalPage()->concernTime()->currentText(), "20");
        EXPECT_EQ(d.hotkeyPage()->combination()->currentText(), "Alt+Ctrl+기능키");
        EXPECT_EQ(d.hotkeyPage()->keyTexts()[3]->text(), "Alt+Ctrl+<F12>");
        // The personal defaults reset that page only; the saved-position box and the stored
        // Alt,Ctrl combination at index 4 stay as they were.
        QTest::mouseClick(d.personalPage()->defaultsButton(), Qt::LeftButton);
        EXPECT_EQ(d.personalPage()->idleTime()->currentText(), "4");
        EXPECT_EQ(d.personalPage()->concernTime()->currentText(), "10");
        EXPECT_TRUE(d.basicPage()->savePos()->isChecked());
        EXPECT_EQ(d.hotkeyPage()->combination()->currentIndex(), 4);
        d.reject();
    });
    // Rejecting after the defaults leaves the stored value untouched.
    EXPECT_EQ(h.settings.readInt("MsgBox IdleTime"), 12000);
    runDialog(h, [](SettingsDialog& d) {
        QTest::mouseClick(d.basicPage()->defaultsButton(), Qt::LeftButton);
        EXPECT_FALSE(d.basicPage()->savePos()->isChecked());
        EXPECT_EQ(d.personalPage()->concernTime()->currentText(), "20");
        d.accept();
    });
    // The basic defaults unchecked the box, which is written as 9 on accept, while the concern
    // time untouched on that page stays 20.
    EXPECT_EQ(h.settings.readInt("Windows Save Pos"), 9);
    EXPECT_EQ(h.settings.readInt("Concern Time"), 20);
}

// A reload under the open dialog (what a forced logout does): the member's
// pick stays on screen, the untouched boxes show the new record, and OK
// writes the pick only.
TEST(SettingsDialog, ReloadUnderTheDialogKeepsTheShownChoice) {
    test::GuiHarness h(1);
    h.startToLogin();
    runDialog(h, [&h](SettingsDialog& d) {
        // Index 5 shows 60. The stored concern time is then changed to 30 and the settings are
        // reloaded, yet the shown pick must stay.
        pick(d.personalPage()->concernTime(), 5);
        h.settings.writeInt("Sound", 9);
        h.settings.writeInt("Concern Time", 30);
        h.core().settings().LoadSettings();
        EXPECT_EQ(d.personalPage()->concernTime()->currentText(), "60");
        // Sound was not touched in the dialog, so it follows the reloaded record.
        EXPECT_FALSE(d.personalPage()->sound()->isChecked());
        // Clearing the log keeps only the writes done by OK, which must be the single picked
        // value.
        h.settings.clearWriteLog();
        d.accept();
    });
    EXPECT_EQ(h.settings.writeLog(), std::vector<std::string>{"Concern Time"});
    EXPECT_EQ(h.settings.readInt("Concern Time"), 60);
}

TEST(SettingsDialog, OneAtATime) {
    test::GuiHarness h(1);
    h.startToLogin();
    int shown = 0;
    QObject::connect(&h.program->settingsModule(), &gui::SettingsModule::dialogShown, [&shown] { ++shown; });
    runDialog(h, [&h](SettingsDialog& d) {
        // Triggering again while the dialog runs returns to the same dialog and must not show
        // another.
        h.tray().settingsAction()->trigger();
        EXPECT_EQ(h.program->settingsModule().dialog(), &d);
        d.reject();
    });
    // Lets any queued show run before counting, so a late second dialogShown would be caught.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
}
