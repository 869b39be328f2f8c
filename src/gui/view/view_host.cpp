#include "view/view_host.h"

#include "common/modeless_windows.h"
#include "common/ui_trace.h"
#include "view/banner.h"
#include "view/login_panel.h"
#include "view/main_panel.h"
#include "view/member_header.h"
#include "view/panel_buttons.h"
#include "view/status_label.h"

#include <QLineEdit>

namespace brimlo::gui {

ViewHost::ViewHost(QString programDir, ModelessWindows& modeless, QWidget* parent)
    : QWidget(parent), m_modeless(modeless) {
    setObjectName(QStringLiteral("mainView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Made in this order so the stacking (and the tab order) stays: the
    // status label over the panel, the login boxes in reading order.
    m_banner = std::make_unique<Banner>(this);
    m_panel = new MainPanel(this, *m_banner, programDir);
    m_login = new LoginPanel(this);
    m_status = std::make_unique<StatusLabel>(this);
    // These two make their widgets only when the logged-in layout shows.
    m_header = std::make_unique<MemberHeader>(this, programDir);
    m_buttons = new PanelButtons(this, *m_panel, programDir);
    m_parts = {m_banner.get(), m_panel, m_login, m_status.get(), m_header.get(), m_buttons};

    applyLayout(agent::ViewLayout::Start);
}

ViewHost::~ViewHost() = default;

void ViewHost::addPart(ViewPart& part) {
    m_parts.push_back(&part);
    part.showLayout(m_layout);
    part.place(size());
}

void ViewHost::applyLayout(agent::ViewLayout layout) {
    m_layout = layout;
    for (ViewPart* part : m_parts)
        part->showLayout(layout);
    // Widgets made just now went on top; the status line stays above them.
    m_status->raise();
    relayout();
    const bool login = layout == agent::ViewLayout::Login;
    trace::layout(layout == agent::ViewLayout::Start ? "start" : login ? "login" : "loggedIn");
    if (login && !m_loginShownOnce) {
        m_loginShownOnce = true;
        if (m_login->idEdit()->text().isEmpty())
            m_login->focusIdBox();
        else
            m_login->focusPasswordBox();
        emit loginLayoutShown();
    }
    if (layout == agent::ViewLayout::LoggedIn)
        emit loggedInLayoutShown();
}

void ViewHost::closeChildDialogs() {
    m_modeless.closeAll();
}

void ViewHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ViewHost::relayout() {
    for (ViewPart* part : m_parts)
        part->place(size());
}

} // namespace brimlo::gui
