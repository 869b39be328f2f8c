#pragma once

#include "settings/settings_page.h"

class QCheckBox;

namespace brimlo::gui {

// "기본": start with the session, stay on top, start where the window was.
class BasicPage final : public SettingsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasicPage)
public:
    BasicPage(ui::SettingsDialogModel& model, const DialogUnits& units, const QSize& size, QWidget* parent);
    void showCopies() override;

    QCheckBox* autoStart() const { return m_autoStart; }
    QCheckBox* topMost() const { return m_topMost; }
    QCheckBox* savePos() const { return m_savePos; }

private:
    QCheckBox* m_autoStart = nullptr;
    QCheckBox* m_topMost = nullptr;
    QCheckBox* m_savePos = nullptr;
};

} // namespace brimlo::gui
