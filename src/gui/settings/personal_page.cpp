/*
 * Builds the "개인" page: three check boxes from a table, as on the basic page, plus two combos for
 * the message hold time and the interest-search interval. Both combos are filled from the model's
 * entry lists, so a combo index is the model's index. Every control writes the model only on the
 * member's action. showCopies runs at construction and after defaults, and reads all five controls
 * back from the model.
 */
#include "settings/personal_page.h"

#include "ui/settings_dialog_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace brimlo::gui {

namespace {
// An empty optional clears the selection (index -1) rather than leaving a stale entry shown.
void select(QComboBox* list, std::optional<int> entry) {
    list->setCurrentIndex(entry.value_or(-1));
}
} // namespace

PersonalPage::PersonalPage(ui::SettingsDialogModel& model, const DialogUnits& units, const QSize& size, QWidget* parent)
    : SettingsPage(model, units, parent) {
    resize(size);
    // Binding by reference lets the loop assign the three member pointers. Rows sit 16 units
    // apart, at y 12, 28 and 44.
    const struct {
        QCheckBox*& box;
        const char* caption;
        const char* name;
        ui::SettingsCheck check;
        int y;
    } boxes[] = {{m_saveId, "아이디 저장하기", "saveId", ui::SettingsCheck::SaveId, 12},
                 {m_sound, "음성 및 음향 지원", "sound", ui::SettingsCheck::Sound, 28},
                 {m_noti, "서버로 부터 온 메시지 실시간 알림 서비스", "serverMessageNoti",
                  ui::SettingsCheck::ServerMessageNoti, 44}};
    for (const auto& b : boxes) {
        b.box = new QCheckBox(QString::fromUtf8(b.caption), this);
        b.box->setObjectName(QString::fromLatin1(b.name));
        // At 180 units, the boxes are wider than the basic page's 160, so the long notice caption
        // has room.
        b.box->setGeometry(units.rect(10, b.y, 180, 10));
        connect(b.box, &QCheckBox::clicked, this,
                [this, check = b.check](bool on) { m_model.onCheckClicked(check, on); });
    }

    auto* idleLabel = new QLabel(QStringLiteral("서버로부터 받은 메시지 유지 시간"), this);
    idleLabel->setGeometry(units.rect(10, 66, 120, 10));
    m_idleTime = new QComboBox(this);
    m_idleTime->setObjectName(QStringLiteral("idleTime"));
    m_idleTime->setGeometry(units.rect(132, 64, 34, 14));
    // Entries are added in array order, and onIdleTimeSelected receives the row index, not the
    // shown text.
    for (const char* e : ui::SettingsDialogModel::kIdleTimeEntries)
        m_idleTime->addItem(QString::fromLatin1(e));
    (new QLabel(QStringLiteral("초"), this))->setGeometry(units.rect(170, 66, 14, 10));

    auto* concernLabel = new QLabel(QStringLiteral("관심물품 검색 시간"), this);
    concernLabel->setGeometry(units.rect(10, 86, 120, 10));
    m_concern = new QComboBox(this);
    m_concern->setObjectName(QStringLiteral("concernTime"));
    m_concern->setGeometry(units.rect(132, 84, 34, 14));
    // Each entry is shown as a plain number of minutes. The index handed to onConcernSelected is
    // its position in kConcernMinutes.
    for (int minutes : ui::SettingsDialogModel::kConcernMinutes)
        m_concern->addItem(QString::number(minutes));
    (new QLabel(QStringLiteral("분"), this))->setGeometry(units.rect(170, 86, 14, 10));

    // activated, not currentIndexChanged: only the member's pick writes.
    connect(m_idleTime, &QComboBox::activated, this, [this](int i) { m_model.onIdleTimeSelected(i); });
    connect(m_concern, &QComboBox::activated, this, [this](int i) { m_model.onConcernSelected(i); });

    placeDefaultsButton();
    connect(defaultsButton(), &QPushButton::clicked, this, [this] {
        // applyDefaults is told which page asked; showCopies then brings all five controls in line
        // with the model.
        m_model.applyDefaults(ui::SettingsPage::Personal);
        showCopies();
    });
    showCopies();
}

void PersonalPage::showCopies() {
    m_saveId->setChecked(m_model.checked(ui::SettingsCheck::SaveId));
    m_sound->setChecked(m_model.checked(ui::SettingsCheck::Sound));
    m_noti->setChecked(m_model.checked(ui::SettingsCheck::ServerMessageNoti));
    select(m_idleTime, m_model.idleTimeIndex());
    select(m_concern, m_model.concernIndex());
}

} // namespace brimlo::gui
