#pragma once

#include "base/config.h"
#include "base/settings_backend.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brimlo::base {

// Creates or removes the "start with the desktop session" entry.
class AutoStartPort {
public:
    virtual ~AutoStartPort() = default;
    virtual void setAutoStart(bool on) = 0;
};

// What loading and applying settings change on screen. The GUI implements it;
// tests record the calls.
class SettingsViewPort {
public:
    virtual ~SettingsViewPort() = default;
    virtual void setTopMost(bool on) = 0;
    virtual void setSaveIdChecked(bool checked) = 0;
    virtual void setIdBoxText(const std::string& cp949) = 0;
    virtual void clearPasswordBox() = 0;
    // Seam for the hotkey table, filled when the global hotkeys land.
    virtual void rebuildHotkeyTable(const std::string& comboKey) = 0;
};

// The frame placement record as it is stored: eleven 32-bit little-endian
// fields, 44 bytes (length, flags, show state, minimized position, maximized
// position, normal rectangle).
struct WindowPlacement {
    std::uint32_t length = 44;
    std::uint32_t flags = 0;
    std::uint32_t showCmd = 1;
    std::int32_t minX = -1, minY = -1;
    std::int32_t maxX = -1, maxY = -1;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    std::array<unsigned char, 44> encode() const;
    // Anything but exactly 44 bytes whose first field says 44 is refused, so a
    // damaged value never places the window off screen by accident.
    static std::optional<WindowPlacement> decode(const std::vector<unsigned char>& bytes);
    bool operator==(const WindowPlacement&) const = default;
};

class SettingsStore {
public:
    SettingsStore(SettingsBackend& backend, Config& config, AutoStartPort& autoStart, SettingsViewPort& view);

    // Fills the Config record, writing defaults back for missing values.
    // Returns the "Icon" value.
    int LoadSettings();

    void SaveSetting(std::string_view name, int value);
    void SaveSetting(std::string_view name, std::string_view value);
    void SaveSetting(std::string_view name, const char* value) { SaveSetting(name, std::string_view(value)); }
    void SaveBinarySetting(std::string_view name, const std::vector<unsigned char>& value);

    void SetAutoStart(bool on) { m_autoStart.setAutoStart(on); }

    // The dialog's working copies: set from the record at load, edited by the
    // dialog, written back by ApplySettingsDialog, reset on cancel.
    const SettingsDialogCopies& dialogCopies() const { return m_dialog; }
    // The member changed one copy in the dialog.
    void editDialogCopy(SettingsDialogCopies::Field field, int value);
    void editDialogComboKey(std::string_view comboKey);
    // The record changed while the dialog may be open (a new configuration,
    // a reload): every copy the member has not touched follows the record,
    // and the listener (the open dialog) is told so it can show them.
    void refreshDialogCopies();
    void setDialogCopiesListener(std::function<void()> listener) { m_dialogListener = std::move(listener); }
    void ApplySettingsDialog();
    void CancelSettingsDialog();

    // The login panel's "Save Id" check box was toggled.
    void OnSaveIdToggled(bool checked, std::string_view idBoxText);

    void SaveWindowPlacement(const WindowPlacement& placement);
    std::optional<WindowPlacement> RestoreWindowPlacement();

    // The ID of the last login as stored ("User ID"), read by LoadSettings.
    const std::string& storedUserId() const { return m_storedUserId; }
    // After a logout the next load empties the password box.
    void markPasswordForClearing() { m_clearPasswordPending = true; }

    Config& config() { return m_config; }

private:
    int readIntOr0(std::string_view name);
    std::string readTextOrEmpty(std::string_view name);
    int loadIntDefault(std::string_view name, int def);
    int loadOnOff(std::string_view name, int def);
    void loadAddressList(const char* countName, const char* entryFmt, AddressList& list);
    void resetDialogCopies();

    SettingsBackend& m_backend;
    Config& m_config;
    AutoStartPort& m_autoStart;
    SettingsViewPort& m_view;
    SettingsDialogCopies m_dialog;
    std::function<void()> m_dialogListener;
    std::string m_storedUserId;
    bool m_clearPasswordPending = false;
};

} // namespace brimlo::base
