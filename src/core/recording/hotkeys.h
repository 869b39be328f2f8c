#pragma once

#include "base/seams.h"
#include "net/error_sink.h"
#include "recording/recording_controller.h"
#include "recording/recording_ports.h"
#include "ui/status_line.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brimlo::recording {

enum class HotkeyAction { None, Start, End, Cancel, PauseResume };

// What one key event does under the member's modifier setting ("Function",
// "Alt", "Shift", "Ctrl", "Alt,Ctrl"): "Function" takes the keys with any
// modifiers, the others only with exactly their own.
HotkeyAction hotkeyActionFor(const HookKeyEvent& event, std::string_view comboKey);
// "<F9>" for a key without a character, else the character.
std::string hotkeyKeyText(const HookKeyEvent& event);
// "Alt", "Ctrl", "Shift" as set, joined by ","; empty for none.
std::string hotkeyModifierText(std::uint8_t flags);
// The modifier flags the hook is to take the keys with; 0 means any.
std::uint8_t hotkeyGrabFlags(std::string_view comboKey);

// The global record keys: F9 starts, F10 ends, F11 cancels, F12 pauses and
// resumes. Installed at login, removed at logout and exit.
class Hotkeys : public base::HookSeam {
public:
    Hotkeys(RecordingController& controller, KeyHookPort& hook, net::ErrorSink& errors, ui::StatusLine& status,
            RecordButtonsPort& buttons);

    int HookStart() override;
    void UninstallKeyHook() override;
    // The setting changed (or was loaded): tooltips follow, and an installed
    // hook takes the keys with the new modifiers at once.
    void rebuildHotkeyTable(const std::string& comboKey) override;

    // One key event the hook posted. 0, or 2196 after a reported failure.
    int OnHookMessage(std::uintptr_t wParam, std::intptr_t lParam);

    bool installed() const { return m_installed; }
    const std::string& comboKey() const { return m_combo; }
    // Why the keys cannot be had (UTF-8); empty while they work.
    const std::string& unavailableReason() const { return m_reason; }

private:
    int fail(long rc);
    void showTooltips();

    RecordingController& m_controller;
    KeyHookPort& m_hook;
    net::ErrorSink& m_errors;
    ui::StatusLine& m_status;
    RecordButtonsPort& m_buttons;
    std::string m_combo = "Function";
    std::string m_reason;
    bool m_installed = false;
};

} // namespace brimlo::recording
