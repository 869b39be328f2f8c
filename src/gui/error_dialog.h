#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brimlo::gui {

// "에러 메시지": the servers' error replies with their code and description,
// laid out in dialog units of the dialog's font so it keeps its proportions
// on any font size.
class ErrorDialog : public QDialog {
    Q_OBJECT
public:
    ErrorDialog(int code, const QString& description, const QString& programDir, QWidget* parent = nullptr);

    QLabel* codeLabel() const { return m_code; }
    QPlainTextEdit* textBox() const { return m_text; }
    QPushButton* okButton() const { return m_ok; }
    // Dialog units to pixels for this dialog's font.
    QRect unitsToPixels(int x, int y, int w, int h) const;

private:
    QLabel* m_code = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_ok = nullptr;
    int m_baseX = 1;
    int m_baseY = 1;
};

} // namespace brimlo::gui
