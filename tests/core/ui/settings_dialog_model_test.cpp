/*
 * Drives SettingsDialogModel against a SettingsStore built on an in-memory backend, with fakes for
 * autostart and the settings view. Each case loads stored values, opens a model on the store, acts
 * as the member would, and then checks the backend's write log, the fakes' records and what a
 * model reads back. The model reads its copies through the store rather than keeping its own, so
 * editing the store's copies changes what an open model reports. A reload under an open model
 * keeps only the choices the member made.
 */
#include "ui/settings_dialog_model.h"

#include "support/fakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace brimlo;
using ui::SettingsCheck;
using ui::SettingsDialogModel;
using ui::SettingsPage;

namespace {

// One store wired to its backend, config and fakes; members are built in declaration order, so the
// store is built after everything it refers to.
struct Fixture {
    base::MemorySettingsBackend backend;
    base::Config config;
    test::FakeAutoStart autoStart;
    test::FakeSettingsView view;
    base::SettingsStore store{backend, config, autoStart, view};

    // Writes the case's stored values plus Save Run = 1 and loads them, then clears the write log
    // and the fakes' records, so a case sees only what the dialog does after it opens.
    explicit Fixture(const std::map<std::string, int>& stored = {}) {
        for (const auto& [name, value] : stored)
            backend.writeInt(name, value);
        backend.writeInt("Save Run", 1);
        store.LoadSettings();
        backend.clearWriteLog();
        autoStart.calls.clear();
        view.hotkeyTables.clear();
        view.saveIdChecked.clear();
    }
};

} // namespace

// The dialog's behaviour as the member meets it: open, act, close, and what
// the settings and the screen then hold.
TEST(SettingsDialogModel, EdgeCases) {
    // One scenario: the values the backend starts with, an action on a freshly opened model, the
    // exact names the backend must then have written in order, and checks run afterwards on the
    // whole fixture.
    struct Case {
        const char* name;
        std::map<std::string, int> stored;
        std::function<void(SettingsDialogModel&)> act;
        std::vector<std::string> written;
        std::function<void(Fixture&)> check;
    };
    const Case cases[] = {
        {"idle time no entry stands for opens on nothing, picking 2 gives 2000",
         {{"MsgBox IdleTime", 12000}},
         [](SettingsDialogModel& m) {
             // 12000 matches none of the ten entries from 1000 to 10000, so no entry is shown;
             // entry 1 then stands for (1 + 1) * 1000 = 2000.
             EXPECT_EQ(m.idleTimeIndex(), std::nullopt);
             m.onIdleTimeSelected(1);
             EXPECT_EQ(m.copies().msgBoxIdleTime, 2000);
             m.ok();
         },
         {"MsgBox IdleTime"},
         [](Fixture& f) { EXPECT_EQ(f.backend.readInt("MsgBox IdleTime"), 2000); }},
        {"basic defaults then cancel change nothing, a reopened dialog shows the stored values",
         {{"Windows Auto Start", 9}, {"Windows Pos TopMost", 1}, {"Windows Save Pos", 1}},
         [](SettingsDialogModel& m) {
             // Basic defaults tick autostart and clear save-position in the model's copies only;
             // cancel drops them, so nothing is written, autostart is never called and a new model
             // still shows the stored 9 as unticked.
             m.applyDefaults(SettingsPage::Basic);
             EXPECT_TRUE(m.checked(SettingsCheck::AutoStart));
             EXPECT_FALSE(m.checked(SettingsCheck::SavePos));
             m.cancel();
         },
         {},
         [](Fixture& f) {
             SettingsDialogModel reopened(f.store);
             EXPECT_FALSE(reopened.checked(SettingsCheck::AutoStart));
             EXPECT_TRUE(reopened.checked(SettingsCheck::TopMost));
             EXPECT_TRUE(reopened.checked(SettingsCheck::SavePos));
             EXPECT_TRUE(f.autoStart.calls.empty());
         }},
        {"unticking autostart and OK removes the autostart entry",
         {},
         [](SettingsDialogModel& m) {
             // With nothing stored, clearing autostart is a change, so OK writes 9 for the name
             // and calls the autostart fake once, with false.
             m.onCheckClicked(SettingsCheck::AutoStart, false);
             m.ok();
         },
         {"Windows Auto Start"},
         [](Fixture& f) {
             EXPECT_EQ(f.autoStart.calls, std::vector<bool>{false});
             EXPECT_EQ(f.backend.readInt("Windows Auto Start"), 9);
         }},
        {"Alt+기능키 and OK rebuilds the hotkeys once with Alt",
         {},
         [](SettingsDialogModel& m) {
             // Entry 1 is "Alt"; the key text follows the copy at once, while the hotkey table is
             // rebuilt once, with "Alt", only at OK.
             m.onComboSelected(1);
             EXPECT_EQ(m.keyTexts().start, "Alt+<F9>");
             m.ok();
         },
         {"Capture Combo Key"},
         [](Fixture& f) {
             EXPECT_EQ(f.view.hotkeyTables, std::vector<std::string>{"Alt"});
             EXPECT_EQ(ui::recordTooltips(f.config.captureComboKey.view()).start, "녹화시작 Alt+<F9>");
         }},
        {"a combination picked back to the stored one reaches nothing",
         {},
         [](SettingsDialogModel& m) {
             // OK compares the copy with the stored value rather than counting picks: 3 then 0
             // ends on "Function", the stored value, so nothing is written and no table is
             // rebuilt.
             m.onComboSelected(3);
             m.onComboSelected(0);
             m.ok();
         },
         {},
         [](Fixture& f) { EXPECT_TRUE(f.view.hotkeyTables.empty()); }},
        {"cancel after a new combination reaches no hotkey table",
         {},
         [](SettingsDialogModel& m) {
             // Entry 4 is "Alt,Ctrl"; cancel leaves the store's copy at the stored "Function" and
             // reaches no hotkey table.
             m.onComboSelected(4);
             m.cancel();
         },
         {},
         [](Fixture& f) {
             EXPECT_TRUE(f.view.hotkeyTables.empty());
             EXPECT_EQ(f.store.dialogCopies().captureComboKey, "Function");
         }},
        {"check boxes write 1 ticked and 9 cleared",
         {{"Sound", 1}, {"Save Id", 9}},
         [](SettingsDialogModel& m) {
             // Sound stored 1 becomes 9 when cleared and Save Id stored 9 becomes 1 when ticked;
             // after OK the view hears the new Save Id state once.
             m.onCheckClicked(SettingsCheck::Sound, false);
             m.onCheckClicked(SettingsCheck::SaveId, true);
             EXPECT_EQ(m.copies().sound, 9);
             EXPECT_EQ(m.copies().saveId, 1);
             m.ok();
         },
         {"Sound", "Save Id"},
         [](Fixture& f) { EXPECT_EQ(f.view.saveIdChecked, std::vector<bool>{true}); }},
        {"concern minutes no entry stands for opens on nothing and stays unless picked",
         {{"Concern Time", 7}},
         [](SettingsDialogModel& m) {
             // 7 is none of the minute entries, so none is shown; since the member picks none, OK
             // writes Sound only and 7 stays stored.
             EXPECT_EQ(m.concernIndex(), std::nullopt);
             m.onCheckClicked(SettingsCheck::Sound, false);
             m.ok();
         },
         {"Sound"},
         [](Fixture& f) { EXPECT_EQ(f.backend.readInt("Concern Time"), 7); }},
        {"personal defaults touch the personal page only",
         {{"Windows Save Pos", 1}, {"Concern Time", 60}, {"MsgBox IdleTime", 9000}, {"Save Id", 1}},
         [](SettingsDialogModel& m) {
             // Personal defaults select idle entry 3 (4000) and minute entry 1 (10 minutes); all
             // three personal values differ from the stored ones, so each is written, while
             // Windows Save Pos on the basic page keeps its 1.
             m.applyDefaults(SettingsPage::Personal);
             EXPECT_EQ(m.idleTimeIndex(), 3);
             EXPECT_EQ(m.concernIndex(), 1);
             m.ok();
         },
         {"Save Id", "MsgBox IdleTime", "Concern Time"},
         [](Fixture& f) { EXPECT_EQ(f.config.windowsSavePos, 1); }},
        {"hotkey defaults go back to function keys alone",
         {},
         [](SettingsDialogModel& m) {
             // Picking Shift and then restoring hotkey defaults brings the combination back to
             // entry 0, "Function", which is stored already, so OK writes nothing.
             m.onComboSelected(2);
             m.applyDefaults(SettingsPage::Hotkeys);
             EXPECT_EQ(m.comboIndex(), 0);
             m.ok();
         },
         {},
         [](Fixture& f) { EXPECT_TRUE(f.view.hotkeyTables.empty()); }},
    };
    // Each case gets a new fixture and model, so no state crosses cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.stored);
        SettingsDialogModel model(f.store);
        c.act(model);
        // The write log must equal the expected names exactly, order included.
        EXPECT_EQ(f.backend.writeLog(), c.written);
        c.check(f);
    }
}

// Edges of the idle list: 999 and 11000 fall outside 1000..10000 and map to no entry, while 4000
// maps to entry 3 and 10000 to entry 9.
TEST(SettingsDialogModel, ListsMapEntriesToValues) {
    Fixture f;
    SettingsDialogModel m(f.store);
    const struct {
        int stored;
        std::optional<int> entry;
    } idle[] = {{999, std::nullopt}, {1000, 0}, {4000, 3}, {10000, 9}, {11000, std::nullopt}};
    for (const auto& c : idle) {
        // Editing the store's copy under the open model shows that idleTimeIndex reads the copy
        // each time it is asked.
        f.store.editDialogCopy(base::SettingsDialogCopies::MsgBoxIdleTime, c.stored);
        EXPECT_EQ(m.idleTimeIndex(), c.entry) << c.stored;
    }
    for (int i = 0; i < 10; ++i) {
        m.onIdleTimeSelected(i);
        EXPECT_EQ(m.copies().msgBoxIdleTime, (i + 1) * 1000);
    }
    // The minute entries are not evenly spaced, so each index maps to a fixed list value and back.
    const int minutes[] = {5, 10, 15, 20, 30, 60};
    for (int i = 0; i < 6; ++i) {
        m.onConcernSelected(i);
        EXPECT_EQ(m.copies().concernTime, minutes[i]);
        EXPECT_EQ(m.concernIndex(), i);
    }
    const char* values[] = {"Function", "Alt", "Shift", "Ctrl", "Alt,Ctrl"};
    for (int i = 0; i < 5; ++i) {
        m.onComboSelected(i);
        EXPECT_EQ(m.copies().captureComboKey, values[i]);
        EXPECT_EQ(m.comboIndex(), i);
        // Only entry 4, "Alt,Ctrl", asks for the X server warning.
        EXPECT_EQ(SettingsDialogModel::comboNeedsXServerWarning(i), i == 4);
    }
    // A combination outside the five entries, such as "Meta", selects none.
    f.store.editDialogComboKey("Meta");
    EXPECT_EQ(m.comboIndex(), std::nullopt);
}

// Key texts put the combination's names joined by '+' before F9 to F12; each tooltip keeps its
// fixed label and adds a key text, with the second and third tooltips both on F12.
TEST(SettingsDialogModel, KeyTextsAndTooltipsFollowTheCombination) {
    const struct {
        const char* combo;
        ui::HotkeyTexts keys;
        ui::RecordTooltips tips;
    } cases[] = {
        {"Function",
         {"<F9>", "<F10>", "<F11>", "<F12>"},
         {"녹화시작 <F9>", "녹화중지 <F12>", "녹화계속 <F12>", "녹화종료 <F10>", "녹화취소 <F11>"}},
        {"Alt",
         {"Alt+<F9>", "Alt+<F10>", "Alt+<F11>", "Alt+<F12>"},
         {"녹화시작 Alt+<F9>", "녹화중지 Alt+<F12>", "녹화계속 Alt+<F12>", "녹화종료 Alt+<F10>", "녹화취소 Alt+<F11>"}},
        {"Shift",
         {"Shift+<F9>", "Shift+<F10>", "Shift+<F11>", "Shift+<F12>"},
         {"녹화시작 Shift+<F9>", "녹화중지 Shift+<F12>", "녹화계속 Shift+<F12>", "녹화종료 Shift+<F10>",
          "녹화취소 Shift+<F11>"}},
        {"Ctrl",
         {"Ctrl+<F9>", "Ctrl+<F10>", "Ctrl+<F11>", "Ctrl+<F12>"},
         {"녹화시작 Ctrl+<F9>", "녹화중지 Ctrl+<F12>", "녹화계속 Ctrl+<F12>", "녹화종료 Ctrl+<F10>",
          "녹화취소 Ctrl+<F11>"}},
        {"Alt,Ctrl",
         {"Alt+Ctrl+<F9>", "Alt+Ctrl+<F10>", "Alt+Ctrl+<F11>", "Alt+Ctrl+<F12>"},
         {"녹화시작 Alt+Ctrl+<F9>", "녹화중지 Alt+Ctrl+<F12>", "녹화계속 Alt+Ctrl+<F12>", "녹화종료 Alt+Ctrl+<F10>",
          "녹화취소 Alt+Ctrl+<F11>"}},
        {"Ctrl,Alt",
         {"<F9>", "<F10>", "<F11>", "<F12>"},
         {"녹화시작 <F9>", "녹화중지 <F12>", "녹화계속 <F12>", "녹화종료 <F10>", "녹화취소 <F11>"}},
    };
    // "Ctrl,Alt" is not one of the listed spellings, so it falls back to the bare function keys;
    // order counts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        EXPECT_EQ(ui::hotkeyTexts(c.combo), c.keys);
        EXPECT_EQ(ui::recordTooltips(c.combo), c.tips);
    }
}

// A forced logout reloads the settings under the open dialog: the member's
// choices stay on screen and in the copies, the rest follows the reload.
TEST(SettingsDialogModel, ReloadUnderTheOpenDialogKeepsTheMembersChoices) {
    // Stored 10 minutes opens on entry 1; the member then picks entry 2 (15 minutes) before a
    // forced logout reloads the store.
    Fixture f({{"Concern Time", 10}});
    SettingsDialogModel m(f.store);
    int refreshed = 0;
    // Counts how often the store tells the open dialog that its copies changed; the reload must
    // tell it once.
    f.store.setDialogCopiesListener([&refreshed] { ++refreshed; });
    m.onConcernSelected(2);
    // These writes go straight to the backend, so the reload brings them in as stored values, not
    // as member choices.
    f.backend.writeInt("Sound", 9);
    f.backend.writeInt("Concern Time", 30);
    f.store.markPasswordForClearing();
    f.store.LoadSettings();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(m.concernIndex(), 2);
    // Sound follows the reload to 9 and shows unticked, while the concern entry stays the member's
    // 2.
    EXPECT_FALSE(m.checked(SettingsCheck::Sound));
    // Clearing the log after the reload isolates OK's writes: only the member's choice is written,
    // as 15, and the reloaded Sound 9 stays.
    f.backend.clearWriteLog();
    m.ok();
    EXPECT_EQ(f.backend.writeLog(), std::vector<std::string>{"Concern Time"});
    EXPECT_EQ(f.backend.readInt("Concern Time"), 15);
    EXPECT_EQ(f.backend.readInt("Sound"), 9);
}
