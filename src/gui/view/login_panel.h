#pragma once

#include "agent/ports.h"
#include "view/view_part.h"

#include <QObject>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace brimlo::gui {

// The login layout's boxes: ID, password, "Save Id" and the login button.
class LoginPanel : public QObject, public ViewPart, public agent::LoginPanelPort {
    Q_OBJECT
public:
    explicit LoginPanel(QWidget* host);

    // LoginPanelPort
    std::string idText() override;
    std::string passwordText() override;
    void setIdText(const std::string& utf8) override;
    void setPasswordText(const std::string& utf8) override;
    void focusIdBox() override;
    void focusPasswordBox() override;
    void messageBox(const std::string& utf8) override;

    // What a settings load does to the boxes.
    void setSaveIdChecked(bool checked);
    void setIdBoxText(const std::string& cp949);
    void clearPasswordBox();

    QLineEdit* idEdit() const { return m_idEdit; }
    QLineEdit* passwordEdit() const { return m_pwdEdit; }
    QCheckBox* saveIdBox() const { return m_saveId; }
    QPushButton* loginButton() const { return m_loginButton; }
    // "무료 회원가입": the site's sign-up page (linked by the composition).
    QLabel* signUpLink() const { return m_signUp; }

    void showLayout(agent::ViewLayout layout) override;
    void place(QSize size) override;

signals:
    // The login button or Enter in the password box.
    void loginRequested();
    // The member clicked "Save Id"; the program checking it does not count.
    void saveIdToggled(bool checked);

private:
    QWidget* m_host;
    QLabel* m_idCaption = nullptr;
    QLabel* m_pwdCaption = nullptr;
    QLineEdit* m_idEdit = nullptr;
    QLineEdit* m_pwdEdit = nullptr;
    QCheckBox* m_saveId = nullptr;
    QPushButton* m_loginButton = nullptr;
    QLabel* m_signUp = nullptr;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
};

} // namespace brimlo::gui
