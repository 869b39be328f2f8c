/*
 * Loads the "Settings" section into the main view's Config, writing back a default for most values
 * that were never stored, and keeps the settings dialog's copies in step with that record.
 * LoadSettings reads every value in a fixed order and ends by refreshing the dialog copies. The
 * dialog edits copies through editDialogCopy and editDialogComboKey; ApplySettingsDialog writes
 * back only values that differ from the record, and CancelSettingsDialog reloads the copies from
 * it. All reads and writes go through the one backend, and write failures are ignored. Window
 * placement travels as a 44-byte binary value.
 */
#include "base/settings_store.h"

#include "text/cp949.h"

namespace brimlo::base {

#ifndef BRIMLO_DEFAULT_SERVER_ADDRESS
#define BRIMLO_DEFAULT_SERVER_ADDRESS "127.0.0.1"
#endif

const char* builtinServerAddress() {
    return BRIMLO_DEFAULT_SERVER_ADDRESS;
}

namespace {
constexpr const char* kDefaultDate = "20000101010100";

// Writes v as four bytes, lowest first, whatever the host's byte order.
void putLe32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
// Reverses putLe32.
std::uint32_t getLe32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
} // namespace

// Lays out the eleven fields as consecutive 32-bit little-endian words, 4 × 11 = 44 bytes. Signed
// coordinates keep their two's complement bits, so a left of -8 is stored as F8 FF FF FF.
std::array<unsigned char, 44> WindowPlacement::encode() const {
    std::array<unsigned char, 44> out{};
    const std::uint32_t fields[11] = {length,
                                      flags,
                                      showCmd,
                                      static_cast<std::uint32_t>(minX),
                                      static_cast<std::uint32_t>(minY),
                                      static_cast<std::uint32_t>(maxX),
                                      static_cast<std::uint32_t>(maxY),
                                      static_cast<std::uint32_t>(left),
                                      static_cast<std::uint32_t>(top),
                                      static_cast<std::uint32_t>(right),
                                      static_cast<std::uint32_t>(bottom)};
    for (int i = 0; i < 11; ++i)
        putLe32(out.data() + 4 * i, fields[i]);
    return out;
}

// Accepts only exactly 44 bytes whose first word, the length field, also reads 44; any other value
// yields nothing. Casting back to int32 restores negative coordinates.
std::optional<WindowPlacement> WindowPlacement::decode(const std::vector<unsigned char>& bytes) {
    if (bytes.size() != 44 || getLe32(bytes.data()) != 44)
        return std::nullopt;
    WindowPlacement p;
    const unsigned char* b = bytes.data();
    p.length = getLe32(b);
    p.flags = getLe32(b + 4);
    p.showCmd = getLe32(b + 8);
    p.minX = static_cast<std::int32_t>(getLe32(b + 12));
    p.minY = static_cast<std::int32_t>(getLe32(b + 16));
    p.maxX = static_cast<std::int32_t>(getLe32(b + 20));
    p.maxY = static_cast<std::int32_t>(getLe32(b + 24));
    p.left = static_cast<std::int32_t>(getLe32(b + 28));
    p.top = static_cast<std::int32_t>(getLe32(b + 32));
    p.right = static_cast<std::int32_t>(getLe32(b + 36));
    p.bottom = static_cast<std::int32_t>(getLe32(b + 40));
    return p;
}

SettingsStore::SettingsStore(SettingsBackend& backend, Config& config, AutoStartPort& autoStart, SettingsViewPort& view)
    : m_backend(backend), m_config(config), m_autoStart(autoStart), m_view(view) {}

// A missing value and one stored as another kind both read as 0, so callers cannot tell them from
// a stored 0.
int SettingsStore::readIntOr0(std::string_view name) {
    return m_backend.readInt(name).value_or(0);
}

std::string SettingsStore::readTextOrEmpty(std::string_view name) {
    return m_backend.readText(name).value_or("");
}

// Zero counts as unset: a missing, mistyped or stored 0 becomes def, and def is written back, so a
// first run stores "Cycle Time" as 20000. Any other value, negative ones included, is kept.
int SettingsStore::loadIntDefault(std::string_view name, int def) {
    int v = readIntOr0(name);
    if (v == 0) {
        v = def;
        SaveSetting(name, v);
    }
    return v;
}

// Follows the same rule as loadIntDefault: any non-zero stored value is kept as it is, so callers
// that compare with kOn treat every other value as off.
int SettingsStore::loadOnOff(std::string_view name, int def) {
    return loadIntDefault(name, def);
}

void SettingsStore::loadAddressList(const char* countName, const char* entryFmt, AddressList& list) {
    // Entries are cleared first so that entries beyond the new count, or ones rejected below, keep
    // nothing from an earlier load.
    for (auto& e : list.entries)
        e.clear();
    int count = readIntOr0(countName);
    if (count <= 0) {
        // Entry 0 is written for the next start; the in-memory entry stays
        // empty, which the connection code maps to the built-in address.
        SaveSetting(text::format(entryFmt, 0), builtinServerAddress());
        SaveSetting(countName, 1);
        list.count = 1;
        return;
    }
    // Only ten entries fit the lists; a larger stored count is cut to ten
    // rather than read past the table.
    if (count > kMaxAddresses)
        count = kMaxAddresses;
    // For example, a stored count of 12 reads entries 0 to 9 and sets count to 10; the cut count
    // is not written back.
    list.count = count;
    for (int i = 0; i < count; ++i) {
        std::string value = readTextOrEmpty(text::format(entryFmt, i));
        // An address longer than 15 characters cannot be a dotted IPv4
        // address; cutting it could name a different host, so the entry is
        // left empty and the built-in address is used in its place.
        if (value.size() <= 15)
            list.entries[i] = value;
    }
}

// Writes made along the way store defaults for values that were never stored. Returns the stored
// "Icon" value, or 0 when it is missing.
int SettingsStore::LoadSettings() {
    Config& c = m_config;

    // 1. The autostart entry is made once, on the very first run.
    c.saveRun = readIntOr0("Save Run");
    // Any value other than 1, including a missing one, counts as a first run, so autostart is
    // turned on before the marker is written.
    if (c.saveRun != 1) {
        SetAutoStart(true);
        SaveSetting("Save Run", 1);
        c.saveRun = 1;
    }

    // 2.
    m_storedUserId = readTextOrEmpty("User ID");

    // 3. The in-memory value stays 0 during the first run.
    c.firstStart = readIntOr0("First Start");
    if (c.firstStart == 0)
        SaveSetting("First Start", 1);

    // 4.
    c.newAppDownload = readIntOr0("New App Download");
    // A stored 0 or a missing value becomes 9, the same number as kOff, and is written back.
    if (c.newAppDownload == 0) {
        SaveSetting("New App Download", 9);
        c.newAppDownload = 9;
    }

    // 5.
    c.cycleTime = loadIntDefault("Cycle Time", 20000);
    std::string confDate = readTextOrEmpty("Config Date");
    // Unlike loadIntDefault, this does not write the default date back, so the setting stays
    // unstored until something else writes it.
    c.configDate = confDate.empty() ? std::string(kDefaultDate) : confDate;
    c.concernTime = loadIntDefault("Concern Time", 10);
    c.connectCount = loadIntDefault("Connect Count", 5);
    c.idleTime = loadIntDefault("Idle Time", 60000);

    // 6.
    loadAddressList("Agent Count", "Agent%d IP", c.agent);
    loadAddressList("Evidence Count", "Evidence%d IP", c.evidence);
    loadAddressList("Update Count", "Update%d IP", c.update);

    // 7.
    std::string tsa = readTextOrEmpty("TSA IP");
    // An unusable TSA address falls back to the built-in one in memory only; the stored value is
    // left as it is.
    c.tsaIp = (tsa.empty() || tsa.size() > 15) ? std::string(builtinServerAddress()) : tsa;
    c.agentPort = loadIntDefault("Agent Port", 9290);
    c.evidencePort = loadIntDefault("Evidence Port", 9291);
    c.updatePort = loadIntDefault("Update Port", 9292);
    c.tsaPort = loadIntDefault("TSA Port", 8230);
    c.evidenceFileSize = loadIntDefault("Evidence File Size", 30);

    // 8.
    c.windowsAutoStart = loadOnOff("Windows Auto Start", kOn);
    c.windowsPosTopMost = loadOnOff("Windows Pos TopMost", kOff);
    // Only kOn calls the view here; any other value leaves the window untouched.
    if (c.windowsPosTopMost == kOn)
        m_view.setTopMost(true);
    c.windowsSavePos = loadOnOff("Windows Save Pos", kOff);
    c.sound = loadOnOff("Sound", kOn);
    c.serverMessageNoti = loadOnOff("Server Message Noti", kOn);
    c.saveId = loadOnOff("Save Id", kOff);
    if (c.saveId == kOn)
        m_view.setSaveIdChecked(true);
    c.msgBoxIdleTime = readIntOr0("MsgBox IdleTime");
    // Values below 1000, including 0 and a missing value, are replaced by 4000, and that is
    // written back.
    if (c.msgBoxIdleTime < 1000) {
        c.msgBoxIdleTime = 4000;
        SaveSetting("MsgBox IdleTime", 4000);
    }
    std::string combo = readTextOrEmpty("Capture Combo Key");
    if (combo.empty()) {
        combo = "Function";
        SaveSetting("Capture Combo Key", combo);
    }
    c.captureComboKey = combo;

    // 9.
    m_view.rebuildHotkeyTable(c.captureComboKey.str());

    // 10.
    if (c.saveId == kOn)
        m_view.setIdBoxText(m_storedUserId);
    // The pending flag is consumed here: the password box is cleared once and the flag is reset,
    // so a later LoadSettings leaves the box alone.
    if (m_clearPasswordPending) {
        m_view.clearPasswordBox();
        m_clearPasswordPending = false;
    }

    // 11.
    std::string sed = readTextOrEmpty("Service Expense Date");
    c.serviceExpenseDate = sed.empty() ? std::string(kDefaultDate) : sed;
    c.m1 = readIntOr0("M1");
    c.m2 = readIntOr0("M2");
    c.s1 = readIntOr0("S1");
    c.s2 = readIntOr0("S2");
    c.tab = readIntOr0("Tab");
    c.icon = readIntOr0("Icon");

    // 12.
    refreshDialogCopies();
    return c.icon;
}

// The write result is dropped, so a failed write leaves the in-memory record unchanged and
// unreported.
void SettingsStore::SaveSetting(std::string_view name, int value) {
    m_backend.writeInt(name, value);
}

// Also takes const char* arguments such as builtinServerAddress(), which convert to string_view
// and so pick this text overload.
void SettingsStore::SaveSetting(std::string_view name, std::string_view value) {
    m_backend.writeText(name, value);
}

void SettingsStore::SaveBinarySetting(std::string_view name, const std::vector<unsigned char>& value) {
    m_backend.writeBinary(name, value);
}

void SettingsStore::resetDialogCopies() {
    // Clearing the marks first makes the refresh below overwrite every copy from the record.
    m_dialog.edited = 0;
    refreshDialogCopies();
}

void SettingsStore::refreshDialogCopies() {
    using F = SettingsDialogCopies;
    const Config& c = m_config;
    SettingsDialogCopies& d = m_dialog;
    // Copies the record's value only into copies whose bit is not set in edited, so a choice the
    // member made stays on screen.
    const auto follow = [&d](F::Field f, int& copy, int value) {
        if (!(d.edited & f))
            copy = value;
    };
    follow(F::WindowsAutoStart, d.windowsAutoStart, c.windowsAutoStart);
    follow(F::WindowsPosTopMost, d.windowsPosTopMost, c.windowsPosTopMost);
    follow(F::WindowsSavePos, d.windowsSavePos, c.windowsSavePos);
    follow(F::Sound, d.sound, c.sound);
    follow(F::SaveId, d.saveId, c.saveId);
    follow(F::ServerMessageNoti, d.serverMessageNoti, c.serverMessageNoti);
    follow(F::MsgBoxIdleTime, d.msgBoxIdleTime, c.msgBoxIdleTime);
    follow(F::ConcernTime, d.concernTime, c.concernTime);
    if (!(d.edited & F::CaptureComboKey))
        d.captureComboKey = c.captureComboKey.str();
    // When set, the listener hears of every refresh, whether from LoadSettings, a cancel or the
    // Save Id check box.
    if (m_dialogListener)
        m_dialogListener();
}

void SettingsStore::editDialogCopy(SettingsDialogCopies::Field field, int value) {
    using F = SettingsDialogCopies;
    SettingsDialogCopies& d = m_dialog;
    int* copy = nullptr;
    switch (field) {
    case F::WindowsAutoStart:
        copy = &d.windowsAutoStart;
        break;
    case F::WindowsPosTopMost:
        copy = &d.windowsPosTopMost;
        break;
    case F::WindowsSavePos:
        copy = &d.windowsSavePos;
        break;
    case F::Sound:
        copy = &d.sound;
        break;
    case F::SaveId:
        copy = &d.saveId;
        break;
    case F::ServerMessageNoti:
        copy = &d.serverMessageNoti;
        break;
    case F::MsgBoxIdleTime:
        copy = &d.msgBoxIdleTime;
        break;
    case F::ConcernTime:
        copy = &d.concernTime;
        break;
    // The combo key is a string and is edited through editDialogComboKey, so this case returns
    // without marking anything.
    case F::CaptureComboKey:
        return;
    }
    // A value outside the enum matches no case, leaves copy null and changes nothing.
    if (!copy)
        return;
    *copy = value;
    // Setting the bit keeps later refreshes from overwriting this copy.
    d.edited |= field;
}

void SettingsStore::editDialogComboKey(std::string_view comboKey) {
    m_dialog.captureComboKey = std::string(comboKey);
    m_dialog.edited |= SettingsDialogCopies::CaptureComboKey;
}

// Each copy that differs from the record updates the record, runs its side effect and is written.
// An unchanged copy causes no write and no call to the view or to autostart.
void SettingsStore::ApplySettingsDialog() {
    Config& c = m_config;
    const SettingsDialogCopies& d = m_dialog;
    if (d.windowsAutoStart != c.windowsAutoStart) {
        c.windowsAutoStart = d.windowsAutoStart;
        SetAutoStart(c.windowsAutoStart == kOn);
        SaveSetting("Windows Auto Start", c.windowsAutoStart);
    }
    if (d.windowsPosTopMost != c.windowsPosTopMost) {
        c.windowsPosTopMost = d.windowsPosTopMost;
        m_view.setTopMost(c.windowsPosTopMost == kOn);
        SaveSetting("Windows Pos TopMost", c.windowsPosTopMost);
    }
    if (d.windowsSavePos != c.windowsSavePos) {
        c.windowsSavePos = d.windowsSavePos;
        SaveSetting("Windows Save Pos", c.windowsSavePos);
    }
    if (d.sound != c.sound) {
        c.sound = d.sound;
        SaveSetting("Sound", c.sound);
    }
    if (d.saveId != c.saveId) {
        c.saveId = d.saveId;
        m_view.setSaveIdChecked(c.saveId == kOn);
        SaveSetting("Save Id", c.saveId);
    }
    if (d.serverMessageNoti != c.serverMessageNoti) {
        c.serverMessageNoti = d.serverMessageNoti;
        SaveSetting("Server Message Noti", c.serverMessageNoti);
    }
    if (d.msgBoxIdleTime != c.msgBoxIdleTime) {
        c.msgBoxIdleTime = d.msgBoxIdleTime;
        SaveSetting("MsgBox IdleTime", c.msgBoxIdleTime);
    }
    if (d.concernTime != c.concernTime) {
        c.concernTime = d.concernTime;
        SaveSetting("Concern Time", c.concernTime);
    }
    // Compared as text; the stored key and the hotkey table change together, and only when the key
    // differs.
    if (d.captureComboKey != c.captureComboKey.view()) {
        c.captureComboKey = d.captureComboKey;
        SaveSetting("Capture Combo Key", c.captureComboKey.view());
        m_view.rebuildHotkeyTable(c.captureComboKey.str());
    }
    // Everything the member chose is now the record.
    m_dialog.edited = 0;
}

void SettingsStore::CancelSettingsDialog() {
    resetDialogCopies();
}

// Acts on the record at once, without waiting for OK, then refreshes the copies so the dialog's
// Save Id follows unless the member has edited it there. Checking the box with an empty ID box
// changes nothing: no write and no refresh.
void SettingsStore::OnSaveIdToggled(bool checked, std::string_view idBoxText) {
    if (checked) {
        // Remembering an empty ID would only show an empty box next time.
        if (idBoxText.empty())
            return;
        m_config.saveId = kOn;
    } else {
        m_config.saveId = kOff;
    }
    SaveSetting("Save Id", m_config.saveId);
    refreshDialogCopies();
}

void SettingsStore::SaveWindowPlacement(const WindowPlacement& placement) {
    auto bytes = placement.encode();
    SaveBinarySetting("WindowPos", std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// Returns nothing when the value is missing, stored as another kind, or fails decode's length
// checks.
std::optional<WindowPlacement> SettingsStore::RestoreWindowPlacement() {
    auto bytes = m_backend.readBinary("WindowPos");
    if (!bytes)
        return std::nullopt;
    return WindowPlacement::decode(*bytes);
}

} // namespace brimlo::base
