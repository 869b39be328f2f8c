/*
 * Forwards each settings-view request to the frame or the login panel; a hotkey table rebuild is
 * only re-emitted as a signal.
 */
#include "app/settings_view.h"

#include "app/main_window.h"
#include "view/login_panel.h"

namespace brimlo::gui {

// The frame is the QObject parent and deletes this object, so both referenced widgets outlive it.
SettingsView::SettingsView(MainWindow& frame, LoginPanel& login) : QObject(&frame), m_frame(frame), m_login(login) {}

void SettingsView::setTopMost(bool on) {
    m_frame.setTopMost(on);
}
void SettingsView::setSaveIdChecked(bool checked) {
    m_login.setSaveIdChecked(checked);
}
void SettingsView::setIdBoxText(const std::string& cp949) {
    m_login.setIdBoxText(cp949);
}
void SettingsView::clearPasswordBox() {
    m_login.clearPasswordBox();
}
void SettingsView::rebuildHotkeyTable(const std::string& comboKey) {
    emit hotkeyTableChanged(comboKey);
}

} // namespace brimlo::gui
