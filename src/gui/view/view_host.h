#pragma once

#include "agent/ports.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace brimlo::gui {

class Banner;
class LoginPanel;
class MainPanel;
class MemberHeader;
class ModelessWindows;
class PanelButtons;
class StatusLabel;
class ViewPart;

// The main view: a white area hosting the three layouts (start, login,
// logged in). It owns the parts every layout is made of and switches them;
// feature modules add their own parts (the record row) with addPart.
class ViewHost : public QWidget, public agent::LayoutPort {
    Q_OBJECT
public:
    ViewHost(QString programDir, ModelessWindows& modeless, QWidget* parent = nullptr);
    ~ViewHost() override;

    // LayoutPort
    void applyLayout(agent::ViewLayout layout) override;
    // Closes every registered modeless window, wherever it is parented.
    void closeChildDialogs() override;

    // A part of a feature module, shown and placed with the others from the
    // next layout on; it must live as long as the host.
    void addPart(ViewPart& part);

    agent::ViewLayout layout() const { return m_layout; }
    Banner& banner() { return *m_banner; }
    MainPanel& panel() { return *m_panel; }
    LoginPanel& login() { return *m_login; }
    StatusLabel& status() { return *m_status; }
    MemberHeader& header() { return *m_header; }
    PanelButtons& buttons() { return *m_buttons; }

signals:
    // Once, the first time the login layout is on screen.
    void loginLayoutShown();
    // Each time the logged-in layout is applied.
    void loggedInLayoutShown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    ModelessWindows& m_modeless;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
    bool m_loginShownOnce = false;
    // Plain parts first, then the QObject ones the host's children own.
    std::unique_ptr<Banner> m_banner;
    std::unique_ptr<StatusLabel> m_status;
    std::unique_ptr<MemberHeader> m_header;
    MainPanel* m_panel = nullptr;
    LoginPanel* m_login = nullptr;
    PanelButtons* m_buttons = nullptr;
    std::vector<ViewPart*> m_parts;
};

} // namespace brimlo::gui
