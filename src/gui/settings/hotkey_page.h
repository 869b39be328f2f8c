#pragma once

#include "settings/settings_page.h"

#include <array>

class QComboBox;
class QLabel;

namespace brimlo::gui {

// "단축키": the modifier of the recording keys and the four keys it makes.
class HotkeyPage final : public SettingsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HotkeyPage)
public:
    HotkeyPage(ui::SettingsDialogModel& model, const DialogUnits& units, const QSize& size, QWidget* parent);
    void showCopies() override;

    QComboBox* combination() const { return m_combo; }
    // Start, end, cancel, pause, as the labels above them.
    const std::array<QLabel*, 4>& keyTexts() const { return m_keys; }

signals:
    // Alt+Ctrl was picked: the X server may take those keys first.
    void xServerKeysPicked();

private:
    void showKeys();

    QComboBox* m_combo = nullptr;
    std::array<QLabel*, 4> m_keys{};
};

} // namespace brimlo::gui
