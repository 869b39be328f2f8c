#pragma once

#include "common/dialog_units.h"
#include "market/auto_registration.h"
#include "market/registration_form.h"
#include "market/registration_tab.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace brimlo::gui {

// "자동등록": the item fields without services, the interval and count,
// add/modify/delete, and the grid of entries with its "BUSINESS" menu. The
// entries belong to the view's market state; the tab only shows them.
class AutoRegistrationTab final : public QWidget, public market::RegistrationFormPort {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoRegistrationTab)
public:
    AutoRegistrationTab(market::AutoRegistration& entries, QWidget* parent = nullptr);

    ItemFields& fields() { return *m_fields; }
    QComboBox* intervalBox() const { return m_interval; }
    QLineEdit* countEdit() const { return m_count; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* modifyButton() const { return m_modify; }
    QPushButton* deleteButton() const { return m_delete; }
    QTableWidget* grid() const { return m_grid; }
    // The entry of the selected row, or -1.
    int selectedEntry() const;
    // Selects the row of an entry and loads it into the form.
    void selectEntry(int entry);
    // The "BUSINESS" menu for the selected row (null without one).
    QMenu* buildMenu(QWidget* parent);
    void refreshGrid();

    // market::RegistrationFormPort
    void messageBox(const std::string& text) override;
    void focus(market::Field field) override;

private:
    void loadEntry(int entry);
    int intervalMinutes() const;

    market::AutoRegistration& m_entries;
    market::RegistrationForm m_form{*this};
    DialogUnits m_units;
    ItemFields* m_fields = nullptr;
    QComboBox* m_interval = nullptr;
    QLineEdit* m_count = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QTableWidget* m_grid = nullptr;
};

} // namespace brimlo::gui
