/*
 * Tests SettingsStore against an in-memory backend, a Config, and fake autostart and view objects.
 * LoadSettings writes a default for each missing value, fills Config and the dialog copies, and
 * pushes the ID box, hotkey table and autostart state to the view. Dialog edits change only the
 * copies until ApplySettingsDialog writes the changed values in a fixed order, and
 * CancelSettingsDialog resets them. The window placement is kept as a 44-byte binary value. The
 * last test pairs the store with a real XdgAutoStart.
 */
#include "base/settings_store.h"
#include "base/xdg_autostart.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace brimlo;
using Kind = base::MemorySettingsBackend::Value::Kind;

namespace {

// Members are built in declaration order, and store is last because it keeps the four before it.
// Moving it up would hand it members that are not yet constructed.
struct Fixture {
    base::MemorySettingsBackend backend;
    base::Config config;
    test::FakeAutoStart autoStart;
    test::FakeSettingsView view;
    base::SettingsStore store{backend, config, autoStart, view};
};

// Build backend values of each kind, so the whole stored map can be compared with one EXPECT_EQ.
base::MemorySettingsBackend::Value intValue(int v) {
    base::MemorySettingsBackend::Value x;
    x.kind = Kind::Int;
    x.i = v;
    return x;
}
base::MemorySettingsBackend::Value textValue(std::string s) {
    base::MemorySettingsBackend::Value x;
    x.kind = Kind::Text;
    x.s = std::move(s);
    return x;
}

} // namespace

TEST(SettingsStore, FreshProfileHoldsExactlyTheDefaults) {
    Fixture f;
    f.store.LoadSettings();
    std::map<std::string, base::MemorySettingsBackend::Value, std::less<>> expected = {
        {"Save Run", intValue(1)},
        {"First Start", intValue(1)},
        {"New App Download", intValue(9)},
        {"Cycle Time", intValue(20000)},
        {"Concern Time", intValue(10)},
        {"Connect Count", intValue(5)},
        {"Idle Time", intValue(60000)},
        {"Agent Count", intValue(1)},
        {"Agent0 IP", textValue("127.0.0.1")},
        {"Evidence Count", intValue(1)},
        {"Evidence0 IP", textValue("127.0.0.1")},
        {"Update Count", intValue(1)},
        {"Update0 IP", textValue("127.0.0.1")},
        {"Agent Port", intValue(9290)},
        {"Evidence Port", intValue(9291)},
        {"Update Port", intValue(9292)},
        {"TSA Port", intValue(8230)},
        {"Evidence File Size", intValue(30)},
        {"Windows Auto Start", intValue(1)},
        {"Windows Pos TopMost", intValue(9)},
        {"Windows Save Pos", intValue(9)},
        {"Sound", intValue(1)},
        {"Server Message Noti", intValue(1)},
        {"Save Id", intValue(9)},
        {"MsgBox IdleTime", intValue(4000)},
        {"Capture Combo Key", textValue("Function")},
    };
    // Compares the complete map, so an extra key written on first start fails just like a wrong
    // default.
    EXPECT_EQ(f.backend.values(), expected);
    // Windows Auto Start defaults to 1, so the first load switches autostart on once.
    EXPECT_EQ(f.autoStart.calls, std::vector<bool>{true});
    // In memory: first run, the dates the server has not sent yet, empty list
    // entries (which connect to the built-in address).
    EXPECT_EQ(f.config.firstStart, 0);
    EXPECT_EQ(f.config.configDate.view(), "20000101010100");
    EXPECT_EQ(f.config.serviceExpenseDate.view(), "20000101010100");
    EXPECT_EQ(f.config.tsaIp.view(), "127.0.0.1");
    EXPECT_TRUE(f.config.agent.entries[0].empty());
    EXPECT_EQ(f.config.agent.count, 1);
    EXPECT_EQ(f.view.hotkeyTables, std::vector<std::string>{"Function"});
    EXPECT_EQ(f.store.dialogCopies().captureComboKey, "Function");

    // The second start writes nothing new and remembers First Start 1.
    Fixture g;
    // Copies the first profile into a fresh backend. Clearing the write log afterwards leaves only
    // LoadSettings's own writes in it.
    for (auto& [k, v] : f.backend.values()) {
        if (v.kind == Kind::Int)
            g.backend.writeInt(k, v.i);
        else
            g.backend.writeText(k, v.s);
    }
    g.backend.clearWriteLog();
    g.store.LoadSettings();
    EXPECT_TRUE(g.backend.writeLog().empty());
    EXPECT_EQ(g.config.firstStart, 1);
    // With the stored value already there, the second load makes no autostart call.
    EXPECT_TRUE(g.autoStart.calls.empty());
    EXPECT_EQ(g.config.agent.entries[0].view(), "127.0.0.1");
}

TEST(SettingsStore, MsgBoxIdleTimeBelow1000IsReplaced) {
    // Stored values below 1000 (999, 0, -5) become 4000 in both Config and the backend; 1000 and
    // above are kept.
    for (auto [stored, expected] : {std::pair{999, 4000}, {1000, 1000}, {0, 4000}, {-5, 4000}, {7000, 7000}}) {
        Fixture f;
        f.backend.writeInt("MsgBox IdleTime", stored);
        f.store.LoadSettings();
        EXPECT_EQ(f.config.msgBoxIdleTime, expected) << stored;
        EXPECT_EQ(f.backend.readInt("MsgBox IdleTime"), expected) << stored;
    }
}

TEST(SettingsStore, OversizedListsAndAddressesNeverOverflow) {
    Fixture f;
    f.backend.writeInt("Agent Count", 12);
    for (int i = 0; i < 12; ++i)
        f.backend.writeText("Agent" + std::to_string(i) + " IP", "10.0.0." + std::to_string(i));
    // Entries 0 to 11 are written, then entry 3 is overwritten with an address that is too long.
    f.backend.writeText("Agent3 IP", "192.168.100.1001"); // 16 characters
    f.store.LoadSettings();
    // A count of 12 is cut to 10, entry 9 still loads, and the over-long entry 3 is left empty
    // instead of shortened.
    EXPECT_EQ(f.config.agent.count, 10);
    EXPECT_EQ(f.config.agent.entries[9].view(), "10.0.0.9");
    EXPECT_TRUE(f.config.agent.entries[3].empty());
}

TEST(SettingsStore, SaveIdCheckBoxAndIdBox) {
    Fixture f;
    f.backend.writeText("User ID", "kim");
    f.backend.writeInt("Save Id", 1);
    // Marked before loading, so that LoadSettings clears the password box exactly once.
    f.store.markPasswordForClearing();
    f.store.LoadSettings();
    EXPECT_EQ(f.view.idBox, "kim");
    EXPECT_EQ(f.view.saveIdChecked, std::vector<bool>{true});
    EXPECT_EQ(f.view.passwordCleared, 1);
    EXPECT_EQ(f.store.storedUserId(), "kim");

    // Checked with an empty ID box stores nothing; unchecked stores 9.
    f.backend.clearWriteLog();
    f.store.OnSaveIdToggled(false, "kim");
    EXPECT_EQ(f.backend.readInt("Save Id"), 9);
    // A check with an empty ID box leaves 9 in both the backend and Config.
    f.store.OnSaveIdToggled(true, "");
    EXPECT_EQ(f.backend.readInt("Save Id"), 9);
    EXPECT_EQ(f.config.saveId, 9);
    // A check with a non-empty ID stores 1 and updates the dialog copy.
    f.store.OnSaveIdToggled(true, "lee");
    EXPECT_EQ(f.backend.readInt("Save Id"), 1);
    EXPECT_EQ(f.store.dialogCopies().saveId, 1);
}

TEST(SettingsStore, ApplySettingsDialogWritesOnlyChangesInOrder) {
    Fixture f;
    f.store.LoadSettings();
    f.backend.clearWriteLog();
    using F = base::SettingsDialogCopies;
    // A reference to the dialog copies, so it still shows their state after CancelSettingsDialog.
    const auto& d = f.store.dialogCopies();
    f.store.editDialogComboKey("Ctrl");
    f.store.editDialogCopy(F::WindowsPosTopMost, 1);
    f.store.editDialogCopy(F::WindowsAutoStart, 9);
    f.store.editDialogCopy(F::ConcernTime, 15);
    f.store.ApplySettingsDialog();
    // The edits were made as combo key, top-most, autostart, concern time. The log follows the
    // store's own order instead: autostart, top-most, concern time, then combo key.
    EXPECT_EQ(f.backend.writeLog(), (std::vector<std::string>{"Windows Auto Start", "Windows Pos TopMost",
                                                              "Concern Time", "Capture Combo Key"}));
    // The first true comes from LoadSettings and the false from applying 9.
    EXPECT_EQ(f.autoStart.calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(f.view.topMost, std::vector<bool>{true});
    EXPECT_EQ(f.view.hotkeyTables.back(), "Ctrl");
    EXPECT_EQ(f.config.concernTime, 15);

    // Cancel resets the copies from the record and writes nothing.
    f.backend.clearWriteLog();
    // Sound goes from 1 to 9 in the copy only; cancelling brings the copy back to 1, so the Apply
    // that follows has nothing to write.
    f.store.editDialogCopy(F::Sound, 9);
    f.store.CancelSettingsDialog();
    EXPECT_EQ(d.sound, 1);
    f.store.ApplySettingsDialog();
    EXPECT_TRUE(f.backend.writeLog().empty());
}

TEST(SettingsStore, WindowPlacementRoundTripsAs44Bytes) {
    Fixture f;
    base::WindowPlacement p;
    p.left = 10;
    p.top = 20;
    p.right = 400;
    p.bottom = 450;
    p.minX = -32000;
    f.store.SaveWindowPlacement(p);
    auto bytes = f.backend.readBinary("WindowPos");
    ASSERT_TRUE(bytes);
    // Byte 0 holds the record length 44, and byte 28 holds the low byte of left (10).
    ASSERT_EQ(bytes->size(), 44u);
    EXPECT_EQ((*bytes)[0], 44);
    EXPECT_EQ((*bytes)[28], 10);
    EXPECT_EQ(f.store.RestoreWindowPlacement(), p);

    // A 43-byte value is refused, and restoring gives nothing.
    f.backend.writeBinary("WindowPos", std::vector<unsigned char>(43, 0));
    EXPECT_FALSE(f.store.RestoreWindowPlacement());
}

TEST(XdgAutoStart, SwitchedOffInDialogStaysOffAcrossStarts) {
    test::TempDir dir;
    base::XdgAutoStart autostart(dir.path() / "autostart", "/opt/brimlo dir/brimlo");
    base::MemorySettingsBackend backend;
    test::FakeSettingsView view;
    {
        base::Config config;
        base::SettingsStore store(backend, config, autostart, view);
        store.LoadSettings();
        ASSERT_TRUE(std::filesystem::exists(autostart.entryPath()));
        EXPECT_NE(dir.read("autostart/Brimlo.desktop").find("Exec=\"/opt/brimlo dir/brimlo\""), std::string::npos);
        // The first store's load created the entry from the default 1; applying 9 removes it.
        store.editDialogCopy(base::SettingsDialogCopies::WindowsAutoStart, 9);
        store.ApplySettingsDialog();
        EXPECT_FALSE(std::filesystem::exists(autostart.entryPath()));
    }
    // A second store on the same backend reads the stored 9, so loading neither recreates the
    // entry nor resets the setting.
    base::Config config;
    base::SettingsStore store(backend, config, autostart, view);
    store.LoadSettings();
    EXPECT_FALSE(std::filesystem::exists(autostart.entryPath()));
    EXPECT_EQ(config.windowsAutoStart, 9);
}
