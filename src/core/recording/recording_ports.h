#pragma once

#include "ui/settings_dialog_model.h"

#include <trqcapture/trqcapture.h>

#include <array>
#include <cstdint>
#include <string>

namespace brimlo::recording {

// The recording's progress bar. Called on the main thread.
class ProgressPort {
public:
    virtual ~ProgressPort() = default;
    virtual void setRange(int low, int high) { (void)low, (void)high; }
    virtual void setPosition(int position) { (void)position; }
};

// The screen-capture component. Called on the main thread; the component
// calls back on a thread of its own (see capture_callbacks.h).
class CaptureComponent {
public:
    virtual ~CaptureComponent() = default;
    virtual int start(const CaptureParams& params) = 0;
    virtual int stillShotOn() = 0;
    virtual int pause() = 0;
    virtual int resume() = 0;
    virtual int stop(int& videoCount, int& stillCount) = 0;
    virtual int abort() = 0;
    // The component's own text for one of its codes (ASCII).
    virtual std::string errorReason(int code) = 0;
};

// The five record buttons, in this order.
enum RecordButton { RecStart = 0, RecPause, RecResume, RecEnd, RecCancel, RecButtonCount };
using RecordLooks = std::array<bool, RecButtonCount>;

class RecordButtonsPort {
public:
    virtual ~RecordButtonsPort() = default;
    // Active or inactive look of each button; all stay clickable.
    virtual void setLooks(const RecordLooks& active) = 0;
    virtual void setTooltips(const ui::RecordTooltips& tips) = 0;
};

// Boxes the recording shows. Texts are UTF-8.
class RecordingDialogsPort {
public:
    virtual ~RecordingDialogsPort() = default;
    // OK and Cancel; true for OK.
    virtual bool confirm(const std::string& text) = 0;
    virtual void messageBox(const std::string& text) = 0;
};

// The trade the member has selected in the tree on display.
class CaptureTradeSource {
public:
    virtual ~CaptureTradeSource() = default;
    // 0 with 'S' or 'B' and the trade's serial; 7001 nothing selected; 7002
    // anything that cannot be recorded.
    virtual int SelectCaptureTrade(char& evidenceType, std::string& serial) = 0;
};

// One key event as the key-hook library decodes it.
struct HookKeyEvent {
    std::uint8_t flags = 0; // 0x01 Alt, 0x04 Ctrl, 0x10 Shift
    char character = 0;     // 0 for a key without one
    std::string name;       // "F9"
};

// The global key hook.
class KeyHookPort {
public:
    virtual ~KeyHookPort() = default;
    virtual long install() = 0;
    virtual long uninstall() = 0;
    // Registers the record keys; `modifierFlags` 0 takes them with any
    // modifiers, otherwise exactly with those flags. Called again, it
    // replaces the keys taken before.
    virtual long addEntry(std::uint8_t modifierFlags) = 0;
    virtual long decode(std::uintptr_t wParam, std::intptr_t lParam, HookKeyEvent& out) = 0;
    // The hook's text for one of its codes (CP949).
    virtual std::string formatError(long code) = 0;
};

} // namespace brimlo::recording
