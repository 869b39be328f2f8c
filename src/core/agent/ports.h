#pragma once

#include "ui/site_pages.h"

#include <array>
#include <string>

// What login, the cycle and logout need from the screen and the platform.
// The GUI implements these; tests record the calls. Every text handed to a
// port is UTF-8 (received CP949 values are converted before they get here).
namespace brimlo::agent {

// The login panel: ID and password boxes, their focus and the message box.
// (Filling the ID box and emptying the password box after a settings load go
// through base::SettingsViewPort.)
class LoginPanelPort {
public:
    virtual ~LoginPanelPort() = default;
    virtual std::string idText() = 0;
    virtual std::string passwordText() = 0;
    virtual void setIdText(const std::string& utf8) = 0;
    virtual void setPasswordText(const std::string& utf8) = 0;
    virtual void focusIdBox() = 0;
    virtual void focusPasswordBox() = 0;
    // A modal message box with an OK button; returns after the member has
    // closed it.
    virtual void messageBox(const std::string& utf8) = 0;
};

// The member labels of the logged-in layout.
class MemberLabelsPort {
public:
    virtual ~MemberLabelsPort() = default;
    // "%s (%s)": the member's ID and display name.
    virtual void setMemberName(const std::string& utf8) = 0;
    // The bitmap resource id of the credit grade (237 to 242).
    virtual void setGradePicture(int resourceId) = 0;
    // The money label shows the mileage with thousands separators; the GUI
    // keeps the fixed captions "사용가능 rez:" and "원" around it.
    virtual void setMoneyLabel(const std::string& utf8) = 0;
    // The message label shows the web message count between "메시지:" and "통".
    virtual void setMessageLabel(const std::string& utf8) = 0;
    // Positions in pixels of the view's client area.
    virtual void setMoneyLabelGeometry(int x, int y, int width, int height) = 0;
    virtual void setMessageLabelGeometry(int x, int y, int width, int height) = 0;
};

enum class TradeTab {
    Selling = 1, // "판매물품"
    Buying = 2,  // "구매물품"
};

// The two tab buttons above the trees and the ten top buttons.
class TabButtonsPort {
public:
    virtual ~TabButtonsPort() = default;
    // Presses the tab button and shows its tree in the main panel.
    virtual void selectTab(TradeTab tab) = 0;
    // Redraws both trade trees.
    virtual void refreshTradeTrees() = 0;
    // Captions of the ten top buttons, left to right.
    virtual void setTopButtonCaptions(const std::array<std::string, 10>& captions) = 0;
    // Every pressed top button back to its normal picture.
    virtual void resetTopButtons() = 0;
};

// The view's browser controls and the member's browser: the requests are
// built by ui::SitePages.
using PageArea = ui::PageArea;
using PagePort = ui::PagePort;

// The modal "에러 메시지" dialog for error replies of the servers.
class ErrorDialogPort {
public:
    virtual ~ErrorDialogPort() = default;
    // Shows `code` (written as "%d") and the description; returns after OK.
    virtual void showErrorDialog(int code, const std::string& utf8Description) = 0;
};

enum class ViewLayout {
    Start,    // the wait page during the first seconds
    Login,    // ID box, password box, "Save Id", login button, tab captions
    LoggedIn, // member labels, top and tab buttons, trees, record buttons, status line
};

// The view as a whole.
class LayoutPort {
public:
    virtual ~LayoutPort() = default;
    // Shows the controls of `layout`, hides the others and places them.
    virtual void applyLayout(ViewLayout layout) = 0;
    // Closes the open child dialogs of the view (note, complaint, detail and
    // message dialogs).
    virtual void closeChildDialogs() = 0;
};

} // namespace brimlo::agent
