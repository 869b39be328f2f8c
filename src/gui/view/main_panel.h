#pragma once

#include "agent/ports.h"
#include "view/view_part.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QStackedWidget;
class QTextBrowser;
class QWidget;

namespace brimlo::gui {

class Banner;
class BrowserForms;
class WebPane;
struct WebLoad;

// The main panel: the page area (site pages, the wait page) and the two
// trade trees in one stacked widget. Banner pages go to the banner.
class MainPanel : public QObject, public ViewPart, public agent::PagePort {
    Q_OBJECT
public:
    // `programDir` ends in "/": the error page is its HTML/NetError.html.
    MainPanel(QWidget* host, Banner& banner, QString programDir = {});
    // The web pane's view outlives the panel (a child of the stack): it
    // reports nothing more.
    ~MainPanel() override;

    // PagePort
    void showLocalPage(agent::PageArea area, const std::string& filePath) override;
    // Site pages load in a pane of the web module while the wait page stays
    // up; without the module the light view names the page (address without
    // query; never the form, which holds the OTP).
    void showSitePage(agent::PageArea area, const ui::PageRequest& request) override;
    int openInBrowser(const ui::PageRequest& request) override;
    int openWithDesktop(const std::string& url) override;
    void warnHyperlinkFailed(const std::string& utf8Text) override;

    // Where pages for the member's browser go; null: nowhere (reason 31).
    void setBrowser(BrowserForms* browser);
    // Loads the last site page again (the error page's retry).
    void retry();
    // A load that gets no answer in this time counts as unreachable.
    void setPageTimeout(int ms) { m_timeout.setInterval(ms); }
    // The web pane's widget once made (null before the first site page).
    QWidget* webWidget() const;

    // The trade trees (a widget each, made by the trade module) take the
    // places of the placeholders, or join the panel when there were none.
    void installTradeTrees(QWidget* selling, QWidget* buying);
    // Each accessor makes what it hands out: callers may come before the
    // logged-in layout.
    QWidget* sellingTree();
    QWidget* buyingTree();
    // Brings the tree of `tab` to the front.
    void showTree(agent::TradeTab tab);
    void refreshTrees();

    QStackedWidget* stack() const { return m_stack; }
    QTextBrowser* page() const { return m_page; }
    const QString& lastSitePage() const { return m_lastSitePage; }

    void showLayout(agent::ViewLayout layout) override;
    void place(QSize size) override;

signals:
    // The trees are needed for the first time; a module that makes them
    // answers with installTradeTrees. Unanswered, plain trees stand in.
    void tradeTreesNeeded();
    // The panel's site page did not load (no answer, or the site refused it).
    void pageFailed();

private:
    void ensureTradeTrees();
    bool ensureWeb();
    void onLoaded(const WebLoad& load);
    void showErrorPage();
    void showLight(const ui::PageRequest& request);
    void traceShownLocalPage(const char* outcome);
    void openLink(const QUrl& url);

    QStackedWidget* m_stack = nullptr;
    QTextBrowser* m_page = nullptr;
    QWidget* m_sellingTree = nullptr;
    QWidget* m_buyingTree = nullptr;
    Banner& m_banner;
    BrowserForms* m_browser = nullptr;
    QString m_lastSitePage;
    WebPane* m_web = nullptr;
    bool m_webTried = false;
    // The site page being loaded or last loaded, for the retry. Memory only.
    std::optional<ui::PageRequest> m_request;
    bool m_loading = false;
    QTimer m_timeout;
    QString m_programDir;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
};

} // namespace brimlo::gui
