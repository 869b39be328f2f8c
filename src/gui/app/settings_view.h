#pragma once

#include "base/settings_store.h"

#include <QObject>

namespace brimlo::gui {

class LoginPanel;
class MainWindow;

// What a settings load changes on screen, spread over the parts it concerns:
// the frame's top-most state and the login boxes.
class SettingsView : public QObject, public base::SettingsViewPort {
    Q_OBJECT
public:
    SettingsView(MainWindow& frame, LoginPanel& login);

    void setTopMost(bool on) override;
    void setSaveIdChecked(bool checked) override;
    void setIdBoxText(const std::string& cp949) override;
    void clearPasswordBox() override;
    void rebuildHotkeyTable(const std::string& comboKey) override;

signals:
    // For the global keys, when they are part of the program.
    void hotkeyTableChanged(const std::string& comboKey);

private:
    MainWindow& m_frame;
    LoginPanel& m_login;
};

} // namespace brimlo::gui
