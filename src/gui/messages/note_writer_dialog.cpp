/*
 * Provides the note-writing dialog and the helpers that count and cut text in CP949 bytes. The
 * constructor cuts the given text to kMaxBytes, and keepWithinLimit then runs on every textChanged
 * to cut overflow and refresh the byte count. Send only emits sendRequested and leaves closing to
 * the receiver, which uses dismiss. dismiss marks the dialog as dismissed so that reject does not
 * emit cancelled; any other close emits cancelled once.
 */
#include "messages/note_writer_dialog.h"

#include "common/qt_text.h"
#include "common/ui_trace.h"
#include "text/cp949.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>

namespace brimlo::gui {

// Counts by converting to CP949: "가a" is 3 bytes, two for the Hangul syllable and one for the
// letter.
int cp949Bytes(const QString& text) {
    return static_cast<int>(text::toCp949(toUtf8(text)).size());
}

QString cutToCp949Bytes(const QString& text, int maxBytes) {
    const std::string cp949 = text::toCp949(toUtf8(text));
    // Text that fits comes back unchanged; only longer text is cut in CP949 and converted back.
    if (cp949.size() <= static_cast<std::size_t>(maxBytes))
        return text;
    return fromUtf8(text::fromCp949(text::cutCp949(cp949, static_cast<std::size_t>(maxBytes))));
}

NoteWriterDialog::NoteWriterDialog(const QString& serial, const QString& text, QWidget* parent)
    : QDialog(parent), m_units(font()), m_serial(serial) {
    setWindowTitle(QStringLiteral("쪽지보내기"));
    setObjectName(QStringLiteral("noteWriter"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(m_units.size(232, 176));

    auto* caption = new QLabel(QStringLiteral("거래번호"), this);
    caption->setGeometry(m_units.rect(7, 8, 40, 9));
    auto* serialLabel = new QLabel(serial, this);
    serialLabel->setTextFormat(Qt::PlainText);
    serialLabel->setObjectName(QStringLiteral("noteWriterSerial"));
    serialLabel->setGeometry(m_units.rect(50, 8, 175, 9));

    m_content = new QPlainTextEdit(this);
    m_content->setObjectName(QStringLiteral("noteWriterContent"));
    m_content->setGeometry(m_units.rect(7, 22, 218, 114));
    // Cut before it is shown, so even a long initial text starts within the limit.
    m_content->setPlainText(cutToCp949Bytes(text, kMaxBytes));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("noteWriterBytes"));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_count->setGeometry(m_units.rect(125, 139, 100, 9));
    connect(m_content, &QPlainTextEdit::textChanged, this, &NoteWriterDialog::keepWithinLimit);
    // The connection came after setPlainText, so this explicit call sets the first count.
    keepWithinLimit();

    m_send = new QPushButton(QStringLiteral("보내기"), this);
    m_send->setObjectName(QStringLiteral("noteWriterSend"));
    m_send->setGeometry(m_units.rect(63, 154, 50, 14));
    // Sending does not close the dialog; the receiver decides what happens next.
    connect(m_send, &QPushButton::clicked, this, [this] { emit sendRequested(m_content->toPlainText()); });
    m_rewrite = new QPushButton(QStringLiteral("다시작성"), this);
    m_rewrite->setGeometry(m_units.rect(119, 154, 50, 14));
    connect(m_rewrite, &QPushButton::clicked, this, [this] {
        // Clearing fires textChanged, which resets the count to 0.
        m_content->clear();
        focusContent();
    });
    m_cancel = new QPushButton(QStringLiteral("취소"), this);
    m_cancel->setGeometry(m_units.rect(175, 154, 50, 14));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_content->setFocus();
}

void NoteWriterDialog::keepWithinLimit() {
    int bytes = cp949Bytes(m_content->toPlainText());
    if (bytes > kMaxBytes) {
        // Typing or pasting past the end drops what does not fit, never half
        // a character; the cursor stays where the member was writing when it
        // still can.
        const int position = m_content->textCursor().position();
        const QString kept = cutToCp949Bytes(m_content->toPlainText(), kMaxBytes);
        {
            // Without the blocker, setPlainText would fire textChanged and re-enter this method.
            const QSignalBlocker blocker(m_content);
            m_content->setPlainText(kept);
        }
        QTextCursor cursor = m_content->textCursor();
        // The old position is clamped to the kept text: a cursor at 1005 in text cut to 998
        // characters ends at 998.
        cursor.setPosition(std::min(position, static_cast<int>(kept.size())));
        m_content->setTextCursor(cursor);
        bytes = cp949Bytes(kept);
    }
    m_count->setText(QStringLiteral("%1 / %2 바이트").arg(bytes).arg(kMaxBytes));
}

void NoteWriterDialog::focusContent() {
    activateWindow();
    m_content->setFocus();
}

void NoteWriterDialog::dismiss() {
    // Marked before hiding, so the later reject path never emits cancelled; deleteLater removes
    // the dialog once control returns to the event loop.
    m_dismissed = true;
    hide();
    deleteLater();
}

void NoteWriterDialog::reject() {
    // cancelled is emitted at most once, and never after dismiss.
    if (!m_dismissed) {
        m_dismissed = true;
        emit cancelled();
    }
    QDialog::reject();
}

void NoteWriterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once placed on the screen: where its buttons are, for tests that click.
    QTimer::singleShot(0, this, [this] {
        trace::button(windowTitle(), m_send->text(), QRect(m_send->mapToGlobal(QPoint(0, 0)), m_send->size()));
    });
}

} // namespace brimlo::gui
