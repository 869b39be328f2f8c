/*
 * Holds the member's name, grade, money and message count as values until the labels exist, then
 * mirrors them onto labels made on the host on first need. Setters always store the text and touch
 * a label only if it exists, and ensureWidgets copies the stored text in once. The grade picture
 * loads from the program's Images folder only in the logged-in layout and only when the grade
 * changed since the last load. Placement takes the money and message rectangles the core sends and
 * lays captions and units around them.
 */
#include "view/member_header.h"

#include "common/qt_text.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace brimlo::gui {

namespace {
// Credit grade pictures by the resource ids the core names: 237 grade 1,
// 240 grade 2, 238 grade 3, 241 grade 4, 242 grade 5, 239 grade 6.
int gradeOfResource(int id) {
    // Any other id gives 0, which setGradePicture ignores, so the previous grade stays.
    switch (id) {
    case 237:
        return 1;
    case 240:
        return 2;
    case 238:
        return 3;
    case 241:
        return 4;
    case 242:
        return 5;
    case 239:
        return 6;
    default:
        return 0;
    }
}

// A label for text that comes from the servers: shown as it is, never read
// as markup, whatever the member or the site put in it.
QLabel* serverTextLabel(QWidget* host, const char* name) {
    auto* label = new QLabel(host);
    label->setObjectName(QString::fromLatin1(name));
    // Plain-text format turns off QLabel's automatic rich-text detection, so markup-like text is
    // shown literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

MemberHeader::MemberHeader(QWidget* host, QString programDir) : m_host(host), m_programDir(std::move(programDir)) {}

void MemberHeader::ensureWidgets() {
    if (m_made)
        return;
    // Set first and checked on every call; all nine labels are made together, so setVisible and
    // place can use them without null checks.
    m_made = true;
    m_memberName = serverTextLabel(m_host, "memberName");
    QFont bold = m_memberName->font();
    bold.setBold(true);
    m_memberName->setFont(bold);
    m_gradeCaption = new QLabel(QStringLiteral("신용도:"), m_host);
    m_grade = new QLabel(m_host);
    m_grade->setObjectName(QStringLiteral("gradePicture"));
    m_moneyCaption = new QLabel(QStringLiteral("사용가능 rez:"), m_host);
    m_money = serverTextLabel(m_host, "moneyLabel");
    m_money->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_moneyUnit = new QLabel(QStringLiteral("원"), m_host);
    m_messageCaption = new QLabel(QStringLiteral("메시지:"), m_host);
    m_message = serverTextLabel(m_host, "messageLabel");
    m_message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_messageUnit = new QLabel(QStringLiteral("통"), m_host);

    // What the port said before the widgets existed.
    m_memberName->setText(m_memberNameText);
    m_money->setText(m_moneyText);
    m_message->setText(m_messageText);
    // Visibility follows the current layout, so labels made early through an accessor stay hidden
    // until logged in.
    setVisible(m_layout == agent::ViewLayout::LoggedIn);
}

void MemberHeader::setVisible(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_memberName, m_gradeCaption, m_grade, m_moneyCaption, m_money,
                                                      m_moneyUnit, m_messageCaption, m_message, m_messageUnit})
        w->setVisible(on);
}

QLabel* MemberHeader::memberNameLabel() {
    ensureWidgets();
    return m_memberName;
}
QLabel* MemberHeader::moneyLabel() {
    ensureWidgets();
    return m_money;
}
QLabel* MemberHeader::messageLabel() {
    ensureWidgets();
    return m_message;
}
QLabel* MemberHeader::gradePicture() {
    ensureWidgets();
    return m_grade;
}

void MemberHeader::applyGrade() {
    // Decoded when the logged-in layout shows it, not when the core names it.
    if (!m_grade || m_layout != agent::ViewLayout::LoggedIn || m_gradeApplied == m_gradeShown)
        return;
    m_gradeApplied = m_gradeShown;
    // e.g. grade 3 loads programDir + "Images/grade_3.png".
    m_grade->setPixmap(QPixmap(m_programDir + QStringLiteral("Images/grade_%1.png").arg(m_gradeShown)));
}

void MemberHeader::setMemberName(const std::string& s) {
    m_memberNameText = fromUtf8(s);
    if (m_memberName)
        m_memberName->setText(m_memberNameText);
}

void MemberHeader::setGradePicture(int resourceId) {
    const int grade = gradeOfResource(resourceId);
    if (grade == 0)
        return;
    m_gradeShown = grade;
    applyGrade();
}

void MemberHeader::setMoneyLabel(const std::string& s) {
    m_moneyText = fromUtf8(s);
    if (m_money)
        m_money->setText(m_moneyText);
}

void MemberHeader::setMessageLabel(const std::string& s) {
    m_messageText = fromUtf8(s);
    if (m_message)
        m_message->setText(m_messageText);
}

void MemberHeader::setMoneyLabelGeometry(int x, int y, int w, int h) {
    m_moneyRect = QRect(x, y, w, h);
    // Lays out again at the host's current size; place itself does nothing until logged in with
    // labels made.
    place(m_host->size());
}

void MemberHeader::setMessageLabelGeometry(int x, int y, int w, int h) {
    m_messageRect = QRect(x, y, w, h);
    place(m_host->size());
}

void MemberHeader::showLayout(agent::ViewLayout layout) {
    m_layout = layout;
    const bool in = layout == agent::ViewLayout::LoggedIn;
    if (in)
        ensureWidgets();
    // Hides only labels that exist; the other layouts never create them.
    if (m_made)
        setVisible(in);
    applyGrade();
}

void MemberHeader::place(QSize size) {
    if (m_layout != agent::ViewLayout::LoggedIn || !m_made)
        return;
    const int W = size.width();
    m_memberName->setGeometry(10, 6, W - 20, 18);
    m_gradeCaption->setGeometry(10, 28, 42, 14);
    m_grade->setGeometry(54, 28, 40, 14);
    // With the default money rect (175,47,64,13), the caption spans x 101 to 172 and the unit
    // starts at right() + 2 = 240.
    m_moneyCaption->setGeometry(m_moneyRect.x() - 74, m_moneyRect.y(), 72, m_moneyRect.height());
    m_money->setGeometry(m_moneyRect);
    m_moneyUnit->setGeometry(m_moneyRect.right() + 2, m_moneyRect.y(), 14, m_moneyRect.height());
    // The message caption sits 42 px left of its rect, 40 wide, leaving a 2 px gap.
    m_messageCaption->setGeometry(m_messageRect.x() - 42, m_messageRect.y(), 40, m_messageRect.height());
    m_message->setGeometry(m_messageRect);
    m_messageUnit->setGeometry(m_messageRect.right() + 2, m_messageRect.y(), 14, m_messageRect.height());
}

} // namespace brimlo::gui
