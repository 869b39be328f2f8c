/*
 * Shows a non-modal complaint dialog about one trade that deletes itself when closed, listing the
 * reasons for the trade's table. Picking a reason that cancels the trade replaces the editable
 * text with a read-only red warning. Sending emits the reason, counted from 1, together with the
 * text, which is empty while the warning shows. Cancelling emits cancelled once; dismiss closes
 * the dialog without that signal.
 */
#include "messages/complaint_dialog.h"

#include "common/qt_text.h"
#include "common/ui_trace.h"
#include "notes/complaint_reasons.h"

#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace brimlo::gui {

ComplaintDialog::ComplaintDialog(int table, const QString& display, int reason, const QString& text, QWidget* parent)
    : QDialog(parent), m_units(font()), m_table(table) {
    setWindowTitle(QStringLiteral("신고하기"));
    setObjectName(QStringLiteral("complaint"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(m_units.size(295, 219));

    m_trade = new QLabel(display, this);
    m_trade->setObjectName(QStringLiteral("complaintTrade"));
    // The display text is built from the trade's received values.
    m_trade->setTextFormat(Qt::PlainText);
    m_trade->setGeometry(m_units.rect(7, 7, 281, 18));
    m_trade->setWordWrap(true);

    auto* caption = new QLabel(QStringLiteral("신고사유"), this);
    caption->setGeometry(m_units.rect(7, 30, 40, 12));
    m_reasons = new QComboBox(this);
    m_reasons->setObjectName(QStringLiteral("complaintReasons"));
    m_reasons->setGeometry(m_units.rect(50, 28, 238, 14));
    for (const std::string& r : notes::complaintReasons(table))
        m_reasons->addItem(fromUtf8(r));

    m_content = new QPlainTextEdit(this);
    m_content->setObjectName(QStringLiteral("complaintContent"));
    m_content->setGeometry(m_units.rect(7, 48, 281, 142));

    m_send = new QPushButton(QStringLiteral("신고하기"), this);
    m_send->setObjectName(QStringLiteral("complaintSend"));
    m_send->setGeometry(m_units.rect(126, 198, 50, 14));
    connect(m_send, &QPushButton::clicked, this,
            [this] { emit sendRequested(this->reason(), m_warning ? QString() : m_content->toPlainText()); });
    m_rewrite = new QPushButton(QStringLiteral("다시작성"), this);
    m_rewrite->setGeometry(m_units.rect(182, 198, 50, 14));
    connect(m_rewrite, &QPushButton::clicked, this, [this] {
        if (m_warning)
            return;
        m_content->clear();
        focusContent();
    });
    m_cancel = new QPushButton(QStringLiteral("취소"), this);
    m_cancel->setGeometry(m_units.rect(238, 198, 50, 14));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A reason counted from 1 maps to combo index reason − 1, so 3 selects index 2; a reason out
    // of range leaves the first entry selected.
    if (reason >= 1 && reason <= m_reasons->count())
        m_reasons->setCurrentIndex(reason - 1);
    // The reason is applied before the earlier text is restored, so a cancelling reason drops that
    // text. The change signal is connected only afterwards, so the initial setCurrentIndex does
    // not run applyReason a second time.
    applyReason();
    if (!m_warning)
        m_content->setPlainText(text);
    connect(m_reasons, &QComboBox::currentIndexChanged, this, &ComplaintDialog::applyReason);
}

int ComplaintDialog::reason() const {
    return m_reasons->currentIndex() + 1;
}

void ComplaintDialog::applyReason() {
    const bool cancels = notes::cancelsTrade(m_table, reason());
    if (cancels) {
        QPalette p = m_content->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, QColor(255, 0, 0));
        m_content->setPalette(p);
        // The warning's CRLF line endings become LF, the form the plain-text box uses.
        m_content->setPlainText(
            fromUtf8(notes::kAutoCancelWarning).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        m_content->setReadOnly(true);
    } else if (m_warning) {
        m_content->setPalette(palette());
        m_content->clear();
        m_content->setReadOnly(false);
    }
    m_warning = cancels;
}

void ComplaintDialog::focusContent() {
    activateWindow();
    m_content->setFocus();
}

void ComplaintDialog::dismiss() {
    m_dismissed = true;
    hide();
    deleteLater();
}

void ComplaintDialog::reject() {
    // The flag makes cancelled go out at most once, and never after dismiss.
    if (!m_dismissed) {
        m_dismissed = true;
        emit cancelled();
    }
    QDialog::reject();
}

void ComplaintDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once placed on the screen: where its buttons are, for tests that click.
    QTimer::singleShot(0, this, [this] {
        trace::button(windowTitle(), m_send->text(), QRect(m_send->mapToGlobal(QPoint(0, 0)), m_send->size()));
    });
}

} // namespace brimlo::gui
