#pragma once

#include "common/dialog_units.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brimlo::gui {

// "인스턴트 메시지 확인": one stored message again, with its category and
// time. Modeless; it goes when closed.
class MessageViewDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageViewDialog)
public:
    MessageViewDialog(const QString& category, const QString& time, const QString& text, QWidget* parent = nullptr);

    QLabel* categoryLabel() const { return m_category; }
    QLabel* timeLabel() const { return m_time; }
    QPlainTextEdit* textBox() const { return m_text; }
    QPushButton* okButton() const { return m_ok; }

private:
    DialogUnits m_units;
    QLabel* m_category = nullptr;
    QLabel* m_time = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace brimlo::gui
