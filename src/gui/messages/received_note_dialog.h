#pragma once

#include "common/dialog_units.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brimlo::gui {

// What a received note shows, converted for the screen.
struct ReceivedNoteView {
    QString userName;
    QString date; // already formatted, possibly empty
    QString serial;
    QString content;
};

// "받은쪽지": a note from a trade's counterpart. Every note gets its own
// window, which goes when it is closed. Its reply button stays disabled until
// the program enables it for note sending.
class ReceivedNoteDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceivedNoteDialog)
public:
    explicit ReceivedNoteDialog(const ReceivedNoteView& note, QWidget* parent = nullptr);

    QLabel* senderLabel() const { return m_sender; }
    QLabel* dateLabel() const { return m_date; }
    QLabel* serialLabel() const { return m_serial; }
    QPlainTextEdit* contentBox() const { return m_content; }
    QPushButton* replyButton() const { return m_reply; }
    QPushButton* okButton() const { return m_ok; }
    const QString& serial() const { return m_serialText; }

signals:
    // "답변하기" with the note's trade serial.
    void replyRequested(const QString& serial);

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogUnits m_units;
    QString m_serialText;
    QLabel* m_sender = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_serial = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QPushButton* m_reply = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace brimlo::gui
