#pragma once

#include "base/config.h"
#include "base/timer_port.h"

#include <string>

namespace brimlo::ui {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The one-line status label near the bottom of the main window.
class StatusLabelPort {
public:
    virtual ~StatusLabelPort() = default;
    virtual void setTextColor(Rgb colour) = 0;
    // UTF-8 text, already converted for the screen.
    virtual void setText(const std::string& utf8) = 0;
    virtual void setWhiteBackground() = 0;
    virtual void placeLabel(int left, int top, int width, int height) = 0;
    virtual void clientSize(int& width, int& height) = 0;
};

// Plays a WAV file without waiting for it. Returns non-zero when playback
// was started.
class SoundPort {
public:
    virtual ~SoundPort() = default;
    virtual int play(const std::string& path) = 0;
};

// The sound file of an id ("" for ids without a file).
const char* soundFile(int soundId);

class StatusLine {
public:
    StatusLine(const base::Config& config, std::string programDir, base::TimerPort& timers, StatusLabelPort& label,
               SoundPort& sound);

    // Short feedback: a sound (when enabled) and a blinking text. `text` is
    // UTF-8; an empty text only recolours the label (what each blink tick does).
    int ShowStatus(int kind, int soundId, const std::string& text);
    int PlayStatusSound(int soundId);
    void StopStatusBlink(int kind);
    // Timer ids 4 to 9; returns false for other ids.
    bool onTimer(int id);

    int blinkCount() const { return m_blinkCount; }
    int blinkKind() const { return m_blinkKind; }

    static int timerOfKind(int kind);
    static Rgb colourOf(int kind, int blinkCount);

private:
    const base::Config& m_config;
    std::string m_programDir;
    base::TimerPort& m_timers;
    StatusLabelPort& m_label;
    SoundPort& m_sound;
    int m_blinkCount = 0;
    int m_blinkKind = 1;
};

} // namespace brimlo::ui
