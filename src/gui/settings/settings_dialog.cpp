/*
 * Lays out the "환경설정" dialog in dialog units inside fixed pixel bands. A page list on the left
 * drives a stacked area holding the basic, personal and hotkey pages, all built on the same model
 * and units. OK maps to accept and Cancel to reject. paintEvent colours the four bands around the
 * page area after the base paint, and showCopies asks each page to reread the model.
 */
#include "settings/settings_dialog.h"

#include "common/dialogs.h"
#include "common/ui_trace.h"
#include "settings/basic_page.h"
#include "settings/hotkey_page.h"
#include "settings/personal_page.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>

namespace brimlo::gui {

namespace {
// The frame's bands, in pixels like its buttons.
constexpr int kTopBand = 17;
// kLeftBand is also the page area's x, and the list width is this band minus 16.
constexpr int kLeftBand = 128;
constexpr int kBottomBand = 80;
constexpr int kRightBand = 11;
constexpr int kButtonW = 77;
constexpr int kButtonH = 23;
} // namespace

// m_units is built from the dialog font before anything is sized, so every units.rect and
// units.size below depends on it.
SettingsDialog::SettingsDialog(ui::SettingsDialogModel& model, QWidget* parent) : QDialog(parent), m_units(font()) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("환경설정"));
    setModal(true);
    // The dialog is 339×287 dialog units; w and h below are the resulting pixels and the base of
    // all pixel geometry.
    setFixedSize(m_units.size(339, 287));
    const int w = width();
    const int h = height();

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("pageList"));
    // The list sits 8 px inside the left band: x 8, y kTopBand+8, width 128-16=112, and its height
    // ends 8 px above the bottom band.
    m_list->setGeometry(8, kTopBand + 8, kLeftBand - 16, h - kTopBand - kBottomBand - 16);
    m_list->setIconSize(QSize(32, 32));
    const QStyle::StandardPixmap icons[3] = {QStyle::SP_ComputerIcon, QStyle::SP_DirHomeIcon,
                                             QStyle::SP_FileDialogDetailedView};
    const char* const names[3] = {"기본", "개인", "단축키"};
    for (int i = 0; i < 3; ++i)
        m_list->addItem(new QListWidgetItem(style()->standardIcon(icons[i]), QString::fromUtf8(names[i])));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pageArea"));
    // The page area fills what the bands leave: it starts at x 128, y 17 and is w-139 wide and
    // h-97 high.
    m_pages->setGeometry(kLeftBand, kTopBand, w - kLeftBand - kRightBand, h - kTopBand - kBottomBand);
    // Pages get the area's size now, so each can place its defaults button at its lower right
    // inside its constructor.
    const QSize pageSize = m_pages->size();
    m_basic = new BasicPage(model, m_units, pageSize, m_pages);
    m_personal = new PersonalPage(model, m_units, pageSize, m_pages);
    m_hotkey = new HotkeyPage(model, m_units, pageSize, m_pages);
    // Pages are added in the same order as the names, so a list row number is also the stack
    // index.
    for (QWidget* page :
         {static_cast<QWidget*>(m_basic), static_cast<QWidget*>(m_personal), static_cast<QWidget*>(m_hotkey)})
        m_pages->addWidget(page);
    // Connecting before setCurrentRow(0) makes the first row also select the first page.
    connect(m_list, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);
    m_list->setCurrentRow(0);

    m_ok = new QPushButton(QStringLiteral("확인"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    // Both buttons sit 50 px above the bottom. OK ends at w-99 and Cancel at w-13, which leaves 9
    // px between them and 2 px before the right band.
    m_ok->setGeometry(w - 176, h - 50, kButtonW, kButtonH);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("취소"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setGeometry(w - 90, h - 50, kButtonW, kButtonH);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Answers the hotkey page's signal with an information box parented to this dialog.
    connect(m_hotkey, &HotkeyPage::xServerKeysPicked, this, [this] {
        Dialogs::information(this, QStringLiteral("Ctrl+Alt+기능키는 X 서버가 화면 전환에 먼저 쓸 수 있어 "
                                                  "녹화 단축키로 동작하지 않을 수 있습니다."));
    });
    // The keyboard reaches the first choice at once.
    m_basic->autoStart()->setFocus();
    trace::dialog(windowTitle(), m_list->item(0)->text());
}

void SettingsDialog::showCopies() {
    m_basic->showCopies();
    m_personal->showCopies();
    m_hotkey->showCopies();
}

void SettingsDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    const QColor band(0x5a, 0x7a, 0xb0);
    const int w = width();
    const int h = height();
    // Later fills cover earlier ones at the corners. The left band covers the top band's left end,
    // the bottom band covers the left band's foot, and the right band covers both right corners.
    p.fillRect(0, 0, w, kTopBand, band);
    p.fillRect(0, 0, kLeftBand, h, band.lighter(170));
    p.fillRect(0, h - kBottomBand, w, kBottomBand, band.lighter(185));
    p.fillRect(w - kRightBand, 0, kRightBand, h, band);
}

} // namespace brimlo::gui
