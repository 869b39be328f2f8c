/*
 * Switches the banner strip between a local page in a text browser and the site's page in a web
 * pane that is made on the first showSitePage. updateVisibility chooses which of the two shows
 * from the layout and whether the site page loaded, and place gives both the same rectangle.
 * showSitePage, the load callback and showLayout clear m_siteLoaded, so a page still loading, a
 * failed load or a logout falls back to the local page.
 */
#include "view/banner.h"

#include "common/ui_trace.h"
#include "web/web_module_loader.h"

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

namespace brimlo::gui {

Banner::Banner(QWidget* host) : m_host(host) {
    m_browser = new QTextBrowser(host);
    m_browser->setObjectName(QStringLiteral("banner"));
    m_browser->setFrameShape(QFrame::NoFrame);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

Banner::~Banner() {
    if (m_web)
        m_web->detach();
}

QWidget* Banner::webWidget() const {
    return m_web ? m_web->widget() : nullptr;
}

void Banner::showLocalPage(const QString& filePath) {
    m_localPath = filePath;
    m_siteLoaded = false;
    m_browser->setSource(QUrl::fromLocalFile(filePath));
    updateVisibility();
}

void Banner::showSitePage(const QUrl& url) {
    // The pane is only tried once; if it cannot be made, later calls just keep the local page.
    if (!m_webTried) {
        m_webTried = true;
        WebPaneEvents events;
        events.loaded = [this](const WebLoad& load) {
            // Any outcome other than Loaded leaves the local page showing.
            m_siteLoaded = load.outcome == WebLoad::Outcome::Loaded;
            if (!m_siteLoaded) {
                // The local banner stays; the strip never shows an error.
                trace::page("banner", load.url, load.title, {},
                            load.outcome == WebLoad::Outcome::Refused ? "refused" : "unreachable");
                updateVisibility();
                return;
            }
            updateVisibility();
            // The page text is only fetched while tracing is on.
            if (trace::enabled())
                m_web->plainText([url = load.url, title = load.title](const QString& text) {
                    trace::page("banner", url, title, text, "loaded");
                });
            else
                trace::page("banner", load.url, load.title, {}, "loaded");
        };
        events.openExternally = [this](const QUrl& target) {
            if (m_openExternally)
                m_openExternally(target);
        };
        QString error;
        m_web = WebModuleLoader::createPane(m_host, events, &error);
        if (!m_web) {
            // The local banner stays; the program goes on without site pages.
            qWarning("Banner: no web module, the local banner stays: %s", qPrintable(error));
            trace::webModuleMissing(error);
        }
        if (m_web) {
            m_web->widget()->setObjectName(QStringLiteral("bannerWeb"));
            m_web->widget()->hide();
            // Takes the browser's current rectangle, since place may have run before the pane
            // existed.
            m_web->widget()->setGeometry(m_browser->geometry());
        }
    }
    // The new site page stays hidden until its load reports Loaded.
    m_siteLoaded = false;
    updateVisibility();
    if (m_web)
        m_web->get(url);
}

void Banner::updateVisibility() {
    const bool site = m_web && siteShown();
    // The local page is hidden in the Start layout and whenever the site page shows.
    m_browser->setVisible(m_layout != agent::ViewLayout::Start && !site);
    if (m_web)
        m_web->widget()->setVisible(site);
}

void Banner::showLayout(agent::ViewLayout layout) {
    // Logged out: the site's banner belonged to the member.
    if (m_layout == agent::ViewLayout::LoggedIn && layout != agent::ViewLayout::LoggedIn)
        m_siteLoaded = false;
    m_layout = layout;
    updateVisibility();
}

void Banner::place(QSize size) {
    const int W = size.width();
    const int H = size.height();
    QRect r;
    switch (m_layout) {
    case agent::ViewLayout::Start:
        // In the Start layout nothing is placed and both rectangles stay as they were.
        return;
    case agent::ViewLayout::Login:
        r = QRect(0, 0, W, kHeight);
        break;
    case agent::ViewLayout::LoggedIn:
        // 8 pixels above the bottom edge: a height of 600 gives y 536.
        r = QRect(0, H - kHeight - 8, W, kHeight);
        break;
    }
    m_browser->setGeometry(r);
    if (m_web)
        m_web->widget()->setGeometry(r);
}

} // namespace brimlo::gui
