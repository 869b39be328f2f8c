#pragma once

#include "settings/settings_page.h"

class QCheckBox;
class QComboBox;

namespace brimlo::gui {

// "개인": the ID memory, sounds, server-message notices and how long they
// stay, the interest-search interval.
class PersonalPage final : public SettingsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonalPage)
public:
    PersonalPage(ui::SettingsDialogModel& model, const DialogUnits& units, const QSize& size, QWidget* parent);
    void showCopies() override;

    QCheckBox* saveId() const { return m_saveId; }
    QCheckBox* sound() const { return m_sound; }
    QCheckBox* serverMessageNoti() const { return m_noti; }
    QComboBox* idleTime() const { return m_idleTime; }
    QComboBox* concernTime() const { return m_concern; }

private:
    QCheckBox* m_saveId = nullptr;
    QCheckBox* m_sound = nullptr;
    QCheckBox* m_noti = nullptr;
    QComboBox* m_idleTime = nullptr;
    QComboBox* m_concern = nullptr;
};

} // namespace brimlo::gui
