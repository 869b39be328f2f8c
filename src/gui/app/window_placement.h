#pragma once

class QWidget;

namespace brimlo::base {
class SettingsStore;
}

namespace brimlo::gui {

// The frame's position and size kept in the settings between runs.
class WindowPlacement {
public:
    WindowPlacement(QWidget& frame, base::SettingsStore& settings) : m_frame(frame), m_settings(settings) {}

    // Applies the kept placement when it is whole and on a screen that is
    // there. True when it was applied.
    bool restore();
    // Writes the frame's placement (its normal one when maximized); a
    // minimized frame keeps the last one written.
    void save();

private:
    QWidget& m_frame;
    base::SettingsStore& m_settings;
};

} // namespace brimlo::gui
