/*
 * Connects the settings dialog's controls to the store's working copies. Check boxes read and
 * write on/off fields through two matching switches. Lists convert between an entry index and the
 * stored value: idle time in milliseconds, concern time in minutes and the combo key name. The
 * hotkey and record-tooltip texts are built from the combo key's prefix. Every edit goes only to
 * the dialog copies through editDialogCopy or editDialogComboKey; ok() and cancel() then apply
 * them or throw them away.
 */
#include "ui/settings_dialog_model.h"

#include "base/config.h"

namespace brimlo::ui {

namespace {

using F = base::SettingsDialogCopies;

// fieldOf and copyOf must map each box to the same field; the return after the switch is reached
// only for a value outside the enum.
F::Field fieldOf(SettingsCheck box) {
    switch (box) {
    case SettingsCheck::AutoStart:
        return F::WindowsAutoStart;
    case SettingsCheck::TopMost:
        return F::WindowsPosTopMost;
    case SettingsCheck::SavePos:
        return F::WindowsSavePos;
    case SettingsCheck::SaveId:
        return F::SaveId;
    case SettingsCheck::Sound:
        return F::Sound;
    case SettingsCheck::ServerMessageNoti:
        return F::ServerMessageNoti;
    }
    return F::Sound;
}

// Returns 0 for a value outside the enum.
int copyOf(const F& d, SettingsCheck box) {
    switch (box) {
    case SettingsCheck::AutoStart:
        return d.windowsAutoStart;
    case SettingsCheck::TopMost:
        return d.windowsPosTopMost;
    case SettingsCheck::SavePos:
        return d.windowsSavePos;
    case SettingsCheck::SaveId:
        return d.saveId;
    case SettingsCheck::Sound:
        return d.sound;
    case SettingsCheck::ServerMessageNoti:
        return d.serverMessageNoti;
    }
    return 0;
}

} // namespace

// Only exact strings match, so "Ctrl,Alt" or "alt" gets no prefix, just as "Function" does.
std::string hotkeyPrefix(std::string_view comboKey) {
    if (comboKey == "Alt")
        return "Alt+";
    if (comboKey == "Shift")
        return "Shift+";
    if (comboKey == "Ctrl")
        return "Ctrl+";
    if (comboKey == "Alt,Ctrl")
        return "Alt+Ctrl+";
    return {};
}

HotkeyTexts hotkeyTexts(std::string_view comboKey) {
    const std::string p = hotkeyPrefix(comboKey);
    // F9 to F12 go to start, end, cancel and pause in that order, e.g. "Alt" gives "Alt+<F9>" for
    // start.
    return {p + "<F9>", p + "<F10>", p + "<F11>", p + "<F12>"};
}

RecordTooltips recordTooltips(std::string_view comboKey) {
    const HotkeyTexts k = hotkeyTexts(comboKey);
    // Pause and resume share the pause key's text.
    return {"녹화시작 " + k.start, "녹화중지 " + k.pause, "녹화계속 " + k.pause, "녹화종료 " + k.end,
            "녹화취소 " + k.cancel};
}

bool SettingsDialogModel::checked(SettingsCheck box) const {
    // Only a copy equal to kOn shows ticked; any other stored value shows unticked.
    return copyOf(copies(), box) == base::kOn;
}

void SettingsDialogModel::onCheckClicked(SettingsCheck box, bool ticked) {
    m_store.editDialogCopy(fieldOf(box), ticked ? base::kOn : base::kOff);
}

std::optional<int> SettingsDialogModel::idleTimeIndex() const {
    // Integer division maps milliseconds to an entry: 4000 and 4500 both give index 3 (entry "4").
    // 500 gives -1 and 11000 gives 10, and both fall outside the list.
    const int index = copies().msgBoxIdleTime / 1000 - 1;
    if (index < 0 || index >= int(kIdleTimeEntries.size()))
        return std::nullopt;
    return index;
}

void SettingsDialogModel::onIdleTimeSelected(int index) {
    if (index < 0 || index >= int(kIdleTimeEntries.size()))
        return;
    // This is the reverse of idleTimeIndex: index 3 stores 4000.
    m_store.editDialogCopy(F::MsgBoxIdleTime, (index + 1) * 1000);
}

std::optional<int> SettingsDialogModel::concernIndex() const {
    // Only exact minutes match, so a stored 25 opens with no entry chosen.
    for (int i = 0; i < int(kConcernMinutes.size()); ++i)
        if (kConcernMinutes[i] == copies().concernTime)
            return i;
    return std::nullopt;
}

void SettingsDialogModel::onConcernSelected(int index) {
    if (index < 0 || index >= int(kConcernMinutes.size()))
        return;
    m_store.editDialogCopy(F::ConcernTime, kConcernMinutes[index]);
}

std::optional<int> SettingsDialogModel::comboIndex() const {
    // The stored key must equal one of the values exactly; "Function" gives 0.
    for (int i = 0; i < int(kComboValues.size()); ++i)
        if (copies().captureComboKey == kComboValues[i])
            return i;
    return std::nullopt;
}

void SettingsDialogModel::onComboSelected(int index) {
    if (index < 0 || index >= int(kComboValues.size()))
        return;
    m_store.editDialogComboKey(kComboValues[index]);
}

// The defaults fall on list entries: 4000 ms opens on "4", 10 minutes on index 1 and "Function" on
// index 0.
void SettingsDialogModel::applyDefaults(SettingsPage page) {
    switch (page) {
    case SettingsPage::Basic:
        m_store.editDialogCopy(F::WindowsAutoStart, base::kOn);
        m_store.editDialogCopy(F::WindowsPosTopMost, base::kOff);
        m_store.editDialogCopy(F::WindowsSavePos, base::kOff);
        break;
    case SettingsPage::Personal:
        m_store.editDialogCopy(F::SaveId, base::kOff);
        m_store.editDialogCopy(F::Sound, base::kOn);
        m_store.editDialogCopy(F::ServerMessageNoti, base::kOn);
        m_store.editDialogCopy(F::MsgBoxIdleTime, 4000);
        m_store.editDialogCopy(F::ConcernTime, 10);
        break;
    case SettingsPage::Hotkeys:
        m_store.editDialogComboKey("Function");
        break;
    }
}

} // namespace brimlo::ui
