/*
 * Builds the "단축키" page: a combo of the model's modifier entries and four dark labels showing the
 * keys that modifier yields. A pick writes the model first, then showKeys reads the resulting key
 * texts back. showCopies also resets the combo selection from the model.
 */
#include "settings/hotkey_page.h"

#include "ui/settings_dialog_model.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace brimlo::gui {

HotkeyPage::HotkeyPage(ui::SettingsDialogModel& model, const DialogUnits& units, const QSize& size, QWidget* parent)
    : SettingsPage(model, units, parent) {
    resize(size);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("comboKey"));
    m_combo->setGeometry(units.rect(10, 12, 100, 14));
    // Rows follow the order of kComboEntries, so a combo index is the value the model takes and
    // returns.
    for (const char* e : ui::SettingsDialogModel::kComboEntries)
        m_combo->addItem(QString::fromUtf8(e));

    const char* const captions[4] = {"녹화시작", "녹화 종료", "녹화 취소", "녹화 중지"};
    for (int i = 0; i < 4; ++i) {
        // Labels are 50 units apart and 46 wide, so x runs 10, 60, 110, 160 with a 4-unit gap
        // between them.
        const int x = 10 + i * 50;
        (new QLabel(QString::fromUtf8(captions[i]), this))->setGeometry(units.rect(x, 36, 46, 10));
        m_keys[i] = new QLabel(this);
        m_keys[i]->setObjectName(QStringLiteral("keyText%1").arg(i));
        m_keys[i]->setGeometry(units.rect(x, 48, 46, 12));
        m_keys[i]->setAlignment(Qt::AlignCenter);
        // White key texts need a dark ground to be read at all.
        m_keys[i]->setAutoFillBackground(true);
        QPalette p = m_keys[i]->palette();
        p.setColor(QPalette::Window, QColor(0x40, 0x48, 0x58));
        p.setColor(QPalette::WindowText, Qt::white);
        m_keys[i]->setPalette(p);
    }

    // activated fires on the member's pick only, not on setCurrentIndex in showCopies, so showing
    // copies writes nothing back. The warning goes out after the new keys are shown.
    connect(m_combo, &QComboBox::activated, this, [this](int i) {
        m_model.onComboSelected(i);
        showKeys();
        if (ui::SettingsDialogModel::comboNeedsXServerWarning(i))
            emit xServerKeysPicked();
    });
    placeDefaultsButton();
    connect(defaultsButton(), &QPushButton::clicked, this, [this] {
        m_model.applyDefaults(ui::SettingsPage::Hotkeys);
        showCopies();
    });
    showCopies();
}

void HotkeyPage::showCopies() {
    // When the model gives no index, -1 leaves the combo with no entry selected.
    m_combo->setCurrentIndex(m_model.comboIndex().value_or(-1));
    showKeys();
}

void HotkeyPage::showKeys() {
    const ui::HotkeyTexts k = m_model.keyTexts();
    // The pointers keep the order start, end, cancel, pause, matching the four captions above.
    const std::string* texts[4] = {&k.start, &k.end, &k.cancel, &k.pause};
    for (int i = 0; i < 4; ++i)
        m_keys[i]->setText(QString::fromStdString(*texts[i]));
}

} // namespace brimlo::gui
