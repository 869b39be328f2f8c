/*
 * Builds the non-modal window for one received note: plain-text labels for sender, date and trade
 * serial, a read-only box for the content, a reply button and an OK button, all placed in units
 * measured from the dialog's font. The serial is also kept as text, so the reply button's signal
 * carries it unchanged. The window deletes itself when closed. Each time it is shown, it reports
 * both buttons' screen rectangles to the UI trace after the show has finished.
 */
#include "messages/received_note_dialog.h"

#include "common/ui_trace.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace brimlo::gui {

namespace {
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The sender's name is the counterpart's own text: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}
} // namespace

ReceivedNoteDialog::ReceivedNoteDialog(const ReceivedNoteView& note, QWidget* parent)
    : QDialog(parent), m_units(font()), m_serialText(note.serial) {
    setWindowTitle(QStringLiteral("받은쪽지"));
    setObjectName(QStringLiteral("receivedNote"));
    // With OK wired to close, pressing it also deletes the dialog, so holders of a plain pointer
    // to it must not use that pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(m_units.size(232, 176));

    plainLabel(QStringLiteral("보낸사람"), this)->setGeometry(m_units.rect(7, 8, 40, 9));
    m_sender = plainLabel(note.userName, this);
    m_sender->setObjectName(QStringLiteral("noteSender"));
    m_sender->setGeometry(m_units.rect(50, 8, 175, 9));
    plainLabel(QStringLiteral("날짜"), this)->setGeometry(m_units.rect(7, 20, 40, 9));
    m_date = plainLabel(note.date, this);
    m_date->setObjectName(QStringLiteral("noteDate"));
    m_date->setGeometry(m_units.rect(50, 20, 175, 9));
    plainLabel(QStringLiteral("거래번호"), this)->setGeometry(m_units.rect(7, 32, 40, 9));
    m_serial = plainLabel(note.serial, this);
    m_serial->setObjectName(QStringLiteral("noteSerial"));
    m_serial->setGeometry(m_units.rect(50, 32, 175, 9));

    m_content = new QPlainTextEdit(note.content, this);
    m_content->setObjectName(QStringLiteral("noteContent"));
    m_content->setReadOnly(true);
    m_content->setGeometry(m_units.rect(7, 46, 218, 102));

    m_reply = new QPushButton(QStringLiteral("답변하기"), this);
    m_reply->setObjectName(QStringLiteral("noteReply"));
    m_reply->setGeometry(m_units.rect(119, 154, 50, 14));
    // Enabled by whoever can send the reply; a window on its own cannot.
    m_reply->setEnabled(false);
    // The lambda captures this, and the connection has this as its context, so it ends when the
    // dialog is destroyed.
    connect(m_reply, &QPushButton::clicked, this, [this] { emit replyRequested(m_serialText); });
    m_ok = new QPushButton(QStringLiteral("확인"), this);
    m_ok->setGeometry(m_units.rect(175, 154, 50, 14));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::close);
}

void ReceivedNoteDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once placed on the screen: where its buttons are, for tests that click.
    QTimer::singleShot(0, this, [this] {
        trace::button(windowTitle(), m_reply->text(), QRect(m_reply->mapToGlobal(QPoint(0, 0)), m_reply->size()));
        trace::button(windowTitle(), m_ok->text(), QRect(m_ok->mapToGlobal(QPoint(0, 0)), m_ok->size()));
    });
}

} // namespace brimlo::gui
