#pragma once

#include "agent/ports.h"
#include "common/dialog_units.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brimlo::gui {

// "에러 메시지": the servers' error replies with their code and description,
// laid out in dialog units.
class ErrorDialog : public QDialog {
    Q_OBJECT
public:
    ErrorDialog(int code, const QString& description, const QString& programDir, QWidget* parent = nullptr);

    QLabel* codeLabel() const { return m_code; }
    QPlainTextEdit* textBox() const { return m_text; }
    QPushButton* okButton() const { return m_ok; }
    QRect unitsToPixels(int x, int y, int w, int h) const { return m_units.rect(x, y, w, h); }

private:
    DialogUnits m_units;
    QLabel* m_code = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_ok = nullptr;
};

// The core's error dialog port: one modal ErrorDialog over `parent`'s window
// per error reply.
class ErrorDialogs : public agent::ErrorDialogPort {
public:
    ErrorDialogs(QWidget* parent, QString programDir) : m_parent(parent), m_programDir(std::move(programDir)) {}
    void showErrorDialog(int code, const std::string& utf8Description) override;

private:
    QPointer<QWidget> m_parent;
    QString m_programDir;
};

} // namespace brimlo::gui
