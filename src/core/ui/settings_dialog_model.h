#pragma once

#include "base/settings_store.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brimlo::ui {

enum class SettingsPage { Basic, Personal, Hotkeys };

// The dialog's check boxes, each bound to one on/off working copy.
enum class SettingsCheck { AutoStart, TopMost, SavePos, SaveId, Sound, ServerMessageNoti };

// The record buttons' hotkeys in the order the hotkey page shows them.
struct HotkeyTexts {
    std::string start, end, cancel, pause;
    bool operator==(const HotkeyTexts&) const = default;
};

struct RecordTooltips {
    std::string start, pause, resume, end, cancel;
    bool operator==(const RecordTooltips&) const = default;
};

// "Alt,Ctrl" gives "Alt+Ctrl+"; "Function" and anything unknown no prefix.
std::string hotkeyPrefix(std::string_view comboKey);
HotkeyTexts hotkeyTexts(std::string_view comboKey);
RecordTooltips recordTooltips(std::string_view comboKey);

// What the settings dialog's controls show and write, on the store's
// working copies. Every control writes its copy at once; only ok() writes
// to the settings, cancel() throws the copies away. Texts are UTF-8.
class SettingsDialogModel {
public:
    static constexpr std::array<const char*, 10> kIdleTimeEntries = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    static constexpr std::array<int, 6> kConcernMinutes = {5, 10, 15, 20, 30, 60};
    static constexpr std::array<const char*, 5> kComboEntries = {"기능키만 사용", "Alt+기능키", "Shift+기능키",
                                                                 "Ctrl+기능키", "Alt+Ctrl+기능키"};
    static constexpr std::array<const char*, 5> kComboValues = {"Function", "Alt", "Shift", "Ctrl", "Alt,Ctrl"};

    explicit SettingsDialogModel(base::SettingsStore& store) : m_store(store) {}

    bool checked(SettingsCheck box) const;
    void onCheckClicked(SettingsCheck box, bool ticked);

    // The entry a list opens on, or nothing when its copy is none of them.
    // A stored value no entry stands for stays as it is until the member
    // picks an entry.
    std::optional<int> idleTimeIndex() const;
    void onIdleTimeSelected(int index);
    std::optional<int> concernIndex() const;
    void onConcernSelected(int index);
    std::optional<int> comboIndex() const;
    void onComboSelected(int index);

    HotkeyTexts keyTexts() const { return hotkeyTexts(copies().captureComboKey); }
    // Ctrl+Alt+F-keys switch terminals on a stock X server, which then takes
    // the key before any program sees it.
    static bool comboNeedsXServerWarning(int index) { return index == 4; }

    // "초기값적용": the page's own settings only.
    void applyDefaults(SettingsPage page);

    void ok() { m_store.ApplySettingsDialog(); }
    void cancel() { m_store.CancelSettingsDialog(); }

    const base::SettingsDialogCopies& copies() const { return m_store.dialogCopies(); }

private:
    base::SettingsStore& m_store;
};

} // namespace brimlo::ui
