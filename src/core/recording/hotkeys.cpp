/*
 * Turns events from a global keyboard hook into recording actions: F9 starts, F10 ends, F11
 * cancels and F12 pauses or resumes, all subject to the member's modifier setting. The free
 * functions decide an event's action from its key and modifier flags. Hotkeys installs the hook
 * and tells it which modifiers to grab. When the keys cannot be had, it keeps a UTF-8 reason and
 * appends it to the record buttons' tooltips. OnHookMessage decodes each posted event, drives the
 * RecordingController and then refreshes the buttons.
 */
#include "recording/hotkeys.h"

#include "base/codes.h"
#include "text/cp949.h"
#include "ui/settings_dialog_model.h"

namespace brimlo::recording {

namespace {

// The bits in event.flags, and the flags addEntry takes.
constexpr std::uint8_t kAlt = 0x01;
constexpr std::uint8_t kCtrl = 0x04;
constexpr std::uint8_t kShift = 0x10;

struct Slot {
    const char* keyText;
    HotkeyAction action;
};
// Matched against hotkeyKeyText. Only keys without a character produce a bracketed name, so a key
// with a character never matches an entry.
constexpr Slot kSlots[] = {{"<F9>", HotkeyAction::Start},
                           {"<F10>", HotkeyAction::End},
                           {"<F11>", HotkeyAction::Cancel},
                           {"<F12>", HotkeyAction::PauseResume}};

} // namespace

// Character 'a' gives "a"; a key named "F9" with no character gives "<F9>".
std::string hotkeyKeyText(const HookKeyEvent& event) {
    if (event.character != 0)
        return std::string(1, event.character);
    return "<" + event.name + ">";
}

// The fixed order Alt, Ctrl, Shift lets the result compare equal to the setting strings. Flags
// 0x05 give "Alt,Ctrl"; other bits are ignored.
std::string hotkeyModifierText(std::uint8_t flags) {
    std::string text;
    auto add = [&text](const char* name) {
        if (!text.empty())
            text += ',';
        text += name;
    };
    if (flags & kAlt)
        add("Alt");
    if (flags & kCtrl)
        add("Ctrl");
    if (flags & kShift)
        add("Shift");
    return text;
}

std::uint8_t hotkeyGrabFlags(std::string_view comboKey) {
    if (comboKey == "Alt")
        return kAlt;
    if (comboKey == "Shift")
        return kShift;
    if (comboKey == "Ctrl")
        return kCtrl;
    if (comboKey == "Alt,Ctrl")
        return kAlt | kCtrl;
    // "Function", "Alt,Shift" and any other unknown setting give 0.
    return 0;
}

HotkeyAction hotkeyActionFor(const HookKeyEvent& event, std::string_view comboKey) {
    // Under "Function" the comparison always passes. Otherwise the pressed modifiers must be
    // exactly the setting: with setting "Alt" and Alt+Shift pressed, "Alt,Shift" differs and gives
    // None.
    const std::string modifiers = comboKey == "Function" ? std::string("Function") : hotkeyModifierText(event.flags);
    if (modifiers != comboKey)
        return HotkeyAction::None;
    const std::string key = hotkeyKeyText(event);
    for (const Slot& slot : kSlots)
        if (key == slot.keyText)
            return slot.action;
    return HotkeyAction::None;
}

Hotkeys::Hotkeys(RecordingController& controller, KeyHookPort& hook, net::ErrorSink& errors, ui::StatusLine& status,
                 RecordButtonsPort& buttons)
    : m_controller(controller), m_hook(hook), m_errors(errors), m_status(status), m_buttons(buttons) {}

// The hook's CP949 text is sent as is, and kept as UTF-8 for the tooltips. The code is narrowed to
// int for the caller.
int Hotkeys::fail(long rc) {
    const std::string text = m_hook.formatError(rc);
    m_reason = text::fromCp949(text);
    m_errors.SendError(code::HookFailed, text);
    showTooltips();
    return static_cast<int>(rc);
}

int Hotkeys::HookStart() {
    // 1.
    long rc = m_hook.install();
    // On a failed install the hook is also uninstalled, and m_installed stays false.
    if (rc != 0) {
        const int result = fail(rc);
        m_hook.uninstall();
        return result;
    }
    m_installed = true;
    // 2. The hook stays installed; the keys can be had after a change of
    // the setting.
    rc = m_hook.addEntry(hotkeyGrabFlags(m_combo));
    // m_installed stays true here, so a later rebuildHotkeyTable with another setting retries
    // addEntry.
    if (rc != 0)
        return fail(rc);
    m_reason.clear();
    showTooltips();
    return 0;
}

void Hotkeys::UninstallKeyHook() {
    m_hook.uninstall();
    m_installed = false;
}

void Hotkeys::rebuildHotkeyTable(const std::string& comboKey) {
    // An unchanged setting sends nothing to the hook. When not installed, the setting is only
    // stored for the next HookStart.
    const bool changed = comboKey != m_combo;
    m_combo = comboKey;
    if (m_installed && changed) {
        const long rc = m_hook.addEntry(hotkeyGrabFlags(m_combo));
        if (rc != 0) {
            fail(rc);
            m_status.ShowStatus(3, 500, "단축키 기능을 사용할 수 없습니다. 사용하려면 재 로그인 해주세요");
            return;
        }
        m_reason.clear();
    }
    showTooltips();
}

void Hotkeys::showTooltips() {
    // The reason is appended on a new line to all five tooltips.
    ui::RecordTooltips tips = ui::recordTooltips(m_combo);
    if (!m_reason.empty())
        for (std::string* tip : {&tips.start, &tips.pause, &tips.resume, &tips.end, &tips.cancel})
            *tip += "\n" + m_reason;
    m_buttons.setTooltips(tips);
}

int Hotkeys::OnHookMessage(std::uintptr_t wParam, std::intptr_t lParam) {
    HookKeyEvent event;
    // Events the hook cannot decode are ignored and return 0.
    if (m_hook.decode(wParam, lParam, event) != 0)
        return 0;
    const HotkeyAction action = hotkeyActionFor(event, m_combo);
    if (action == HotkeyAction::None)
        return 0;

    int result = 0;
    if (action == HotkeyAction::Start) {
        // startFrom reports its own failures and returns the code it reported.
        result = m_controller.startFrom(1);
    } else if (!m_controller.capturing()) {
        m_status.ShowStatus(5, 218, "먼저 녹화를 해주세요");
    } else {
        const char* operation = nullptr;
        int rc = 0;
        switch (action) {
        case HotkeyAction::End:
            operation = "CaptureEnd";
            rc = m_controller.CaptureEnd(RecordingController::Caller::Hotkey);
            break;
        case HotkeyAction::Cancel:
            operation = "CaptureStop";
            rc = m_controller.CaptureStop();
            // The component has deleted what it wrote; anything it left
            // goes as it does for the cancel button.
            m_controller.removeRecordingFiles();
            break;
        default:
            // PauseResume toggles: Recording pauses, and any other capturing state resumes.
            if (m_controller.state() == RecordingController::Recording) {
                operation = "CapturePause";
                rc = m_controller.CapturePause();
            } else {
                operation = "CaptureResume";
                rc = m_controller.CaptureResume();
            }
            break;
        }
        if (rc != 0) {
            m_errors.SendError(code::HotkeyActionFailed,
                               text::format("OnHookMessage: failure in %s. ret=[%d]", operation, rc));
            result = code::HotkeyActionFailed;
        }
    }
    // The buttons are refreshed after every matched key, including refused ones.
    m_controller.UpdateRecordButtons();
    return result;
}

} // namespace brimlo::recording
