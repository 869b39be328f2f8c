#pragma once

#include "view/view_part.h"

#include <QString>
#include <QUrl>

#include <functional>

class QTextBrowser;
class QWidget;

namespace brimlo::gui {

class WebPane;

// The banner strip: above the login boxes, below everything when logged in.
// Local pages show in a light text view; the site's banner (logged in only)
// in a pane of the web module, with the local page kept when the site
// cannot be reached or the module is missing.
class Banner : public ViewPart {
public:
    explicit Banner(QWidget* host);
    // The web pane's view outlives the banner (a child of the host): it
    // reports nothing more.
    ~Banner() override;

    void showLocalPage(const QString& filePath);
    void showSitePage(const QUrl& url);
    QTextBrowser* browser() const { return m_browser; }
    // Where links asking for a window of their own go (the member's browser).
    void setExternalOpener(std::function<void(const QUrl&)> open) { m_openExternally = std::move(open); }
    // The web pane's widget once made (null before the first site banner).
    QWidget* webWidget() const;
    // The site's banner is what shows now.
    bool siteShown() const { return m_siteLoaded && m_layout == agent::ViewLayout::LoggedIn; }

    void showLayout(agent::ViewLayout layout) override;
    void place(QSize size) override;

    static constexpr int kHeight = 56;

private:
    void updateVisibility();

    QWidget* m_host = nullptr;
    QTextBrowser* m_browser = nullptr;
    WebPane* m_web = nullptr;
    bool m_webTried = false;
    bool m_siteLoaded = false;
    QString m_localPath;
    std::function<void(const QUrl&)> m_openExternally;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
};

} // namespace brimlo::gui
