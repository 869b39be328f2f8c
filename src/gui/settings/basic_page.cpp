/*
 * Builds the "기본" page's three check boxes from one table. Each click writes straight into the
 * model's working copy. The boxes are filled from the model at construction and after defaults,
 * and showCopies only reads the model, never writes it.
 */
#include "settings/basic_page.h"

#include "ui/settings_dialog_model.h"

#include <QCheckBox>
#include <QPushButton>

namespace brimlo::gui {

BasicPage::BasicPage(ui::SettingsDialogModel& model, const DialogUnits& units, const QSize& size, QWidget* parent)
    : SettingsPage(model, units, parent) {
    resize(size);
    // Each row binds a member pointer by reference, so the loop fills m_autoStart, m_topMost and
    // m_savePos. Rows step by 16 dialog units: y is 12, 28 and 44.
    const struct {
        QCheckBox*& box;
        const char* caption;
        const char* name;
        ui::SettingsCheck check;
        int y;
    } boxes[] = {{m_autoStart, "윈도우 시작시 자동실행", "autoStart", ui::SettingsCheck::AutoStart, 12},
                 {m_topMost, "항상 위에 보이기", "topMost", ui::SettingsCheck::TopMost, 28},
                 {m_savePos, "시작시 이전 위치로 실행", "savePos", ui::SettingsCheck::SavePos, 44}};
    for (const auto& b : boxes) {
        b.box = new QCheckBox(QString::fromUtf8(b.caption), this);
        b.box->setObjectName(QString::fromLatin1(b.name));
        b.box->setGeometry(units.rect(10, b.y, 160, 10));
        // clicked, not toggled: showing a copy again must not count as the
        // member's choice.
        connect(b.box, &QCheckBox::clicked, this,
                [this, check = b.check](bool on) { m_model.onCheckClicked(check, on); });
    }
    // Runs after resize so the button lands at the lower right of the page's final size.
    placeDefaultsButton();
    connect(defaultsButton(), &QPushButton::clicked, this, [this] {
        m_model.applyDefaults(ui::SettingsPage::Basic);
        // applyDefaults changes only the model; showCopies brings the boxes in line with it.
        showCopies();
    });
    showCopies();
}

void BasicPage::showCopies() {
    m_autoStart->setChecked(m_model.checked(ui::SettingsCheck::AutoStart));
    m_topMost->setChecked(m_model.checked(ui::SettingsCheck::TopMost));
    m_savePos->setChecked(m_model.checked(ui::SettingsCheck::SavePos));
}

} // namespace brimlo::gui
