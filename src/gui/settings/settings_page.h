#pragma once

#include "common/dialog_units.h"

#include <QWidget>

class QPushButton;

namespace brimlo::ui {
class SettingsDialogModel;
}

namespace brimlo::gui {

// What the three pages of "환경설정" share: the model they write to, the
// dialog units they are laid out in, and their own "초기값적용" button.
class SettingsPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsPage)
public:
    SettingsPage(ui::SettingsDialogModel& model, const DialogUnits& units, QWidget* parent);

    // Shows the working copies again (after defaults, or after the record
    // changed under the open dialog).
    virtual void showCopies() = 0;
    QPushButton* defaultsButton() const { return m_defaults; }

protected:
    // Places the defaults button at the page's lower right; pages call it
    // once they know their size.
    void placeDefaultsButton();

    ui::SettingsDialogModel& m_model;
    const DialogUnits& m_units;

private:
    QPushButton* m_defaults = nullptr;
};

} // namespace brimlo::gui
