/*
 * Asks for the code sent by text or e-mail. Two labels name the channel, a field takes at most
 * five digits, and OK and Cancel close the dialog. OK goes through the overridden accept, which
 * closes only on a non-empty field and emits codeEntered first. code() reads the field afterwards.
 */
#include "trade/auth_code_dialog.h"

#include "common/dialogs.h"
#include "common/ui_trace.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace brimlo::gui {

namespace {
constexpr int kCodeLength = 5;
} // namespace

AuthCodeDialog::AuthCodeDialog(int authMethod, QWidget* parent) : QDialog(parent), m_units(font()) {
    setWindowTitle(QStringLiteral("인증코드입력"));
    setModal(true);
    // The dialog is 178×99 dialog units; only the size of the rect is used, not its position.
    setFixedSize(unitsToPixels(0, 0, 178, 99).size());

    // Only method 1 picks the phone text; any other value shows the e-mail text.
    m_first = new QLabel(authMethod == 1 ? QStringLiteral("등록된 휴대폰으로 인증코드를 보냈습니다.")
                                         : QStringLiteral("등록된 E-Mail로 인증코드를 보냈습니다."),
                         this);
    m_first->setGeometry(unitsToPixels(7, 8, 164, 10));
    m_second = new QLabel(QStringLiteral("인증코드 확인 후 입력해 주세요"), this);
    m_second->setGeometry(unitsToPixels(7, 22, 164, 10));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("authCode"));
    m_field->setGeometry(unitsToPixels(44, 40, 90, 14));
    // This matches the validator's upper bound. The pattern also allows an empty field, which
    // accept handles.
    m_field->setMaxLength(kCodeLength);
    // The server compares numbers: a letter could only make the code wrong,
    // so none gets in.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_field));

    m_ok = new QPushButton(QStringLiteral("확인"), this);
    m_ok->setGeometry(unitsToPixels(33, 70, 50, 16));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("취소"), this);
    m_cancel->setGeometry(unitsToPixels(95, 70, 50, 16));
    connect(m_ok, &QPushButton::clicked, this, &AuthCodeDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_field->setFocus();
    trace::dialog(windowTitle(), m_first->text());
}

QString AuthCodeDialog::code() const {
    return m_field->text();
}

void AuthCodeDialog::accept() {
    if (m_field->text().isEmpty()) {
        // Nobody is there to type in a scripted run; the dialog gives up
        // instead of asking for ever.
        if (Dialogs::autoCloseMs() >= 0) {
            // Rejecting gives the caller no code, the same result as Cancel.
            reject();
            return;
        }
        Dialogs::information(this, QStringLiteral("인증코드를 입력해 주세요"));
        m_field->setFocus();
        return;
    }
    // codeEntered goes out while the dialog is still open, before QDialog::accept closes it.
    emit codeEntered(m_field->text());
    QDialog::accept();
}

} // namespace brimlo::gui
