#pragma once

#include "common/dialog_units.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QStackedWidget;

namespace brimlo::ui {
class SettingsDialogModel;
}

namespace brimlo::gui {

class BasicPage;
class HotkeyPage;
class PersonalPage;

// "환경설정": a list of pages on the left, the page on the right, OK and
// Cancel at the bottom. The controls write the model's working copies as
// they are used; the caller decides on the result what becomes of them.
class SettingsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsDialog)
public:
    explicit SettingsDialog(ui::SettingsDialogModel& model, QWidget* parent = nullptr);

    // The working copies changed under the dialog: show them again.
    void showCopies();

    QListWidget* pageList() const { return m_list; }
    QStackedWidget* pageArea() const { return m_pages; }
    BasicPage* basicPage() const { return m_basic; }
    PersonalPage* personalPage() const { return m_personal; }
    HotkeyPage* hotkeyPage() const { return m_hotkey; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QSize unitsToPixels(int w, int h) const { return m_units.size(w, h); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DialogUnits m_units;
    QListWidget* m_list = nullptr;
    QStackedWidget* m_pages = nullptr;
    BasicPage* m_basic = nullptr;
    PersonalPage* m_personal = nullptr;
    HotkeyPage* m_hotkey = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace brimlo::gui
