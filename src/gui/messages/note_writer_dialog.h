#pragma once

#include "common/dialog_units.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brimlo::gui {

// "쪽지보내기": a note to a trade's counterpart. The box holds as much as the
// counterpart's note record can take, counted in CP949 bytes, and is cut
// only between characters.
class NoteWriterDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteWriterDialog)
public:
    static constexpr int kMaxBytes = 1000;

    NoteWriterDialog(const QString& serial, const QString& text, QWidget* parent = nullptr);

    QPlainTextEdit* contentBox() const { return m_content; }
    QLabel* byteCount() const { return m_count; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* rewriteButton() const { return m_rewrite; }
    QPushButton* cancelButton() const { return m_cancel; }
    const QString& serial() const { return m_serial; }

    // Goes away without asking for anything: the note has been taken to send
    // or the writer was forgotten.
    void dismiss();
    // After a refusal: the box gets the keyboard back.
    void focusContent();

    void reject() override;

signals:
    void sendRequested(const QString& text);
    // Closed without sending (취소, the title bar, Escape, logging out).
    void cancelled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void keepWithinLimit();

    DialogUnits m_units;
    QString m_serial;
    bool m_dismissed = false;
    QPlainTextEdit* m_content = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_rewrite = nullptr;
    QPushButton* m_cancel = nullptr;
};

// `text` cut to at most `maxBytes` CP949 bytes without splitting a character.
QString cutToCp949Bytes(const QString& text, int maxBytes);
int cp949Bytes(const QString& text);

} // namespace brimlo::gui
