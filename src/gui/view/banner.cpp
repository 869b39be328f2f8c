#include "view/banner.h"

#include <QTextBrowser>
#include <QUrl>

namespace brimlo::gui {

Banner::Banner(QWidget* host) {
    m_browser = new QTextBrowser(host);
    m_browser->setObjectName(QStringLiteral("banner"));
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void Banner::showLocalPage(const QString& filePath) {
    m_browser->setSource(QUrl::fromLocalFile(filePath));
}

void Banner::showLayout(agent::ViewLayout layout) {
    m_layout = layout;
    m_browser->setVisible(layout != agent::ViewLayout::Start);
}

void Banner::place(QSize size) {
    const int W = size.width();
    const int H = size.height();
    switch (m_layout) {
    case agent::ViewLayout::Start:
        break;
    case agent::ViewLayout::Login:
        m_browser->setGeometry(0, 0, W, kHeight);
        break;
    case agent::ViewLayout::LoggedIn:
        m_browser->setGeometry(0, H - kHeight - 8, W, kHeight);
        break;
    }
}

} // namespace brimlo::gui
