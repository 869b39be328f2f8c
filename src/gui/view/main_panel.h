#pragma once

#include "agent/ports.h"
#include "view/view_part.h"

#include <QObject>
#include <QString>

class QStackedWidget;
class QTextBrowser;
class QWidget;

namespace brimlo::gui {

class Banner;

// The main panel: the page area (site pages, the wait page) and the two
// trade trees in one stacked widget. Banner pages go to the banner.
class MainPanel : public QObject, public ViewPart, public agent::PagePort {
    Q_OBJECT
public:
    MainPanel(QWidget* host, Banner& banner);

    // PagePort
    void showLocalPage(agent::PageArea area, const std::string& filePath) override;
    void showSitePage(agent::PageArea area, const std::string& sitePath) override;
    void OpenPanelPage(const std::string& page, const std::string& cp949UserId, const std::string& otp) override;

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

private:
    void ensureTradeTrees();

    QStackedWidget* m_stack = nullptr;
    QTextBrowser* m_page = nullptr;
    QWidget* m_sellingTree = nullptr;
    QWidget* m_buyingTree = nullptr;
    Banner& m_banner;
    QString m_lastSitePage;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
};

} // namespace brimlo::gui
