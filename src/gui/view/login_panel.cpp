/*
 * Makes the login form as children of the host, shows it only in the Login layout and centres it
 * on each place call. Text goes in and out as UTF-8, except for setIdBoxText, which takes CP949.
 * The button or Enter in the password box emits loginRequested, and Enter in the id box moves
 * focus to the password box.
 */
#include "view/login_panel.h"

#include "common/dialogs.h"
#include "common/qt_text.h"
#include "text/cp949.h"
#include "view/banner.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace brimlo::gui {

LoginPanel::LoginPanel(QWidget* host) : QObject(host), m_host(host) {
    m_idCaption = new QLabel(QStringLiteral("아이디"), host);
    m_pwdCaption = new QLabel(QStringLiteral("패스워드"), host);
    m_idEdit = new QLineEdit(host);
    m_idEdit->setObjectName(QStringLiteral("idBox"));
    // Both boxes accept at most 50 characters.
    m_idEdit->setMaxLength(50);
    m_pwdEdit = new QLineEdit(host);
    m_pwdEdit->setObjectName(QStringLiteral("passwordBox"));
    m_pwdEdit->setMaxLength(50);
    m_pwdEdit->setEchoMode(QLineEdit::Password);
    m_saveId = new QCheckBox(QStringLiteral("Save Id"), host);
    m_loginButton = new QPushButton(QStringLiteral("로그인"), host);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_signUp = new QLabel(QStringLiteral("<u>무료 회원가입</u>"), host);
    m_signUp->setObjectName(QStringLiteral("signUpLink"));
    m_signUp->setAlignment(Qt::AlignCenter);
    connect(m_loginButton, &QPushButton::clicked, this, &LoginPanel::loginRequested);
    // Enter in the password box logs in, like the button.
    connect(m_pwdEdit, &QLineEdit::returnPressed, this, &LoginPanel::loginRequested);
    // Enter in the id box only moves focus on; it does not log in.
    connect(m_idEdit, &QLineEdit::returnPressed, m_pwdEdit, qOverload<>(&QWidget::setFocus));
    // clicked, not toggled: only the member's click writes "Save Id"; the
    // program checking the box after a settings load must not write it back.
    connect(m_saveId, &QCheckBox::clicked, this, &LoginPanel::saveIdToggled);
}

std::string LoginPanel::idText() {
    return toUtf8(m_idEdit->text());
}
std::string LoginPanel::passwordText() {
    return toUtf8(m_pwdEdit->text());
}
void LoginPanel::setIdText(const std::string& s) {
    m_idEdit->setText(fromUtf8(s));
}
void LoginPanel::setPasswordText(const std::string& s) {
    m_pwdEdit->setText(fromUtf8(s));
}
void LoginPanel::focusIdBox() {
    m_idEdit->setFocus(Qt::OtherFocusReason);
}
void LoginPanel::focusPasswordBox() {
    m_pwdEdit->setFocus(Qt::OtherFocusReason);
}
void LoginPanel::messageBox(const std::string& s) {
    Dialogs::information(m_host->window(), fromUtf8(s));
}

void LoginPanel::setSaveIdChecked(bool checked) {
    m_saveId->setChecked(checked);
}
void LoginPanel::setIdBoxText(const std::string& cp949) {
    // The id arrives as CP949 and is decoded before it is shown.
    m_idEdit->setText(fromUtf8(text::fromCp949(cp949)));
}
void LoginPanel::clearPasswordBox() {
    m_pwdEdit->clear();
}

void LoginPanel::showLayout(agent::ViewLayout layout) {
    // Stored so that place skips the layout while the form is hidden.
    m_layout = layout;
    const bool login = layout == agent::ViewLayout::Login;
    for (QWidget* w : std::initializer_list<QWidget*>{m_idCaption, m_pwdCaption, m_idEdit, m_pwdEdit, m_saveId,
                                                      m_loginButton, m_signUp})
        w->setVisible(login);
}

void LoginPanel::place(QSize size) {
    if (m_layout != agent::ViewLayout::Login)
        return;
    const int W = size.width();
    const int H = size.height();
    // The boxes are at most 200 wide and narrower in small windows: W 280 gives 160.
    const int boxW = qMin(200, W - 120);
    // Centres the 66-wide caption plus a 4-pixel gap and the box: W 800 with boxW 200 gives left
    // (800 - 270) / 2 = 265.
    const int left = (W - (70 + boxW)) / 2;
    // Never higher than 30 pixels below the banner (y 86); H 600 gives (600 - 160) / 2 = 220.
    int y = qMax(Banner::kHeight + 30, (H - 160) / 2);
    m_idCaption->setGeometry(left, y, 66, 24);
    m_idEdit->setGeometry(left + 70, y, boxW, 24);
    // The rows are 32 apart, and the spacing after the check box and the button grows so each
    // widget's own height fits.
    y += 32;
    m_pwdCaption->setGeometry(left, y, 66, 24);
    m_pwdEdit->setGeometry(left + 70, y, boxW, 24);
    y += 32;
    m_saveId->setGeometry(left + 70, y, boxW, 22);
    y += 30;
    m_loginButton->setGeometry(left + 70, y, boxW, 30);
    y += 38;
    m_signUp->setGeometry(left + 70, y, boxW, 18);
}

} // namespace brimlo::gui
