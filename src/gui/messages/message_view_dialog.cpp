/*
 * Shows one stored message again in a fixed-size dialog: a category label, a time label and a
 * read-only plain text box, placed in dialog units through m_units, with OK closing it.
 */
#include "messages/message_view_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace brimlo::gui {

namespace {
// Plain-text labels, so a category or time drawn from a message is never read as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

MessageViewDialog::MessageViewDialog(const QString& category, const QString& time, const QString& text, QWidget* parent)
    : QDialog(parent), m_units(font()) {
    setWindowTitle(QStringLiteral("인스턴트 메시지 확인"));
    setObjectName(QStringLiteral("messageView"));
    // OK only closes; with this attribute the close deletes the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(m_units.size(232, 150));

    plainLabel(QStringLiteral("구분"), this)->setGeometry(m_units.rect(7, 8, 30, 9));
    m_category = plainLabel(category, this);
    m_category->setObjectName(QStringLiteral("messageCategory"));
    m_category->setGeometry(m_units.rect(40, 8, 70, 9));
    plainLabel(QStringLiteral("날짜"), this)->setGeometry(m_units.rect(115, 8, 22, 9));
    m_time = plainLabel(time, this);
    m_time->setObjectName(QStringLiteral("messageTime"));
    m_time->setGeometry(m_units.rect(140, 8, 85, 9));
    // A plain-text box: nothing a message holds is taken as markup.
    m_text = new QPlainTextEdit(text, this);
    m_text->setObjectName(QStringLiteral("messageText"));
    m_text->setReadOnly(true);
    m_text->setGeometry(m_units.rect(7, 22, 218, 100));
    m_ok = new QPushButton(QStringLiteral("확인"), this);
    m_ok->setGeometry(m_units.rect(175, 128, 50, 14));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace brimlo::gui
