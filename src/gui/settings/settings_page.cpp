/*
 * Base for the three pages: holds the model and the dialog units, and creates the defaults button.
 * placeDefaultsButton puts that button 6 units in from the lower right corner.
 */
#include "settings/settings_page.h"

#include <QPushButton>

namespace brimlo::gui {

SettingsPage::SettingsPage(ui::SettingsDialogModel& model, const DialogUnits& units, QWidget* parent)
    : QWidget(parent), m_model(model), m_units(units) {
    m_defaults = new QPushButton(QStringLiteral("초기값적용"), this);
    m_defaults->setObjectName(QStringLiteral("defaults"));
    // Not auto-default, so a focused defaults button does not take Enter from the dialog's OK.
    m_defaults->setAutoDefault(false);
}

void SettingsPage::placeDefaultsButton() {
    const QSize s = m_units.size(50, 14);
    m_defaults->setGeometry(width() - s.width() - m_units.size(6, 0).width(),
                            height() - s.height() - m_units.size(0, 6).height(), s.width(), s.height());
}

} // namespace brimlo::gui
