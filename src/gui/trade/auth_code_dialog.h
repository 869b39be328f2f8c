#pragma once

#include "common/dialog_units.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brimlo::gui {

// "인증코드입력": the member types the authentication code the site has sent
// by text message or e-mail. Five digits at most, digits only.
class AuthCodeDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthCodeDialog)
public:
    // authMethod 1: the code went to the registered phone; else by e-mail.
    explicit AuthCodeDialog(int authMethod, QWidget* parent = nullptr);

    // The digits typed, once accepted.
    QString code() const;

    QLabel* firstLine() const { return m_first; }
    QLabel* secondLine() const { return m_second; }
    QLineEdit* codeField() const { return m_field; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QRect unitsToPixels(int x, int y, int w, int h) const { return m_units.rect(x, y, w, h); }

    // OK: an empty field asks for the code and keeps the dialog open.
    void accept() override;

signals:
    void codeEntered(const QString& code);

private:
    DialogUnits m_units;
    QLabel* m_first = nullptr;
    QLabel* m_second = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace brimlo::gui
