#include "view/main_panel.h"

#include "common/dialogs.h"
#include "common/qt_text.h"
#include "view/banner.h"
#include "view/geometry.h"
#include "web/browser_forms.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

namespace brimlo::gui {

namespace {
QTreeWidget* placeholderTree(QWidget* parent, const char* name) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setHeaderHidden(true);
    return tree;
}
} // namespace

MainPanel::MainPanel(QWidget* host, Banner& banner) : QObject(host), m_banner(banner) {
    m_stack = new QStackedWidget(host);
    m_page = new QTextBrowser(m_stack);
    m_page->setObjectName(QStringLiteral("panelPage"));
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setOpenExternalLinks(true);
    // Site pages and the wait page; the trees follow as panels 1 and 2.
    m_stack->addWidget(m_page);
}

void MainPanel::showLocalPage(agent::PageArea area, const std::string& filePath) {
    if (area == agent::PageArea::Banner) {
        m_banner.showLocalPage(fromUtf8(filePath));
        return;
    }
    m_page->setSource(QUrl::fromLocalFile(fromUtf8(filePath)));
    m_stack->setCurrentWidget(m_page);
}

void MainPanel::showSitePage(agent::PageArea area, const ui::PageRequest& request) {
    const QUrl url(fromUtf8(request.url));
    m_lastSitePage = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    if (area == agent::PageArea::Panel) {
        m_page->setHtml(QStringLiteral("<p align=\"center\">%1</p>").arg(m_lastSitePage.toHtmlEscaped()));
        m_stack->setCurrentWidget(m_page);
    }
}

int MainPanel::openInBrowser(const ui::PageRequest& request) {
    return m_browser ? m_browser->open(request) : 31;
}

int MainPanel::openWithDesktop(const std::string& url) {
    return m_browser ? m_browser->openUrl(QUrl(fromUtf8(url))) : 31;
}

void MainPanel::warnHyperlinkFailed(const std::string& utf8Text) {
    QApplication::beep();
    Dialogs::information(m_stack->window(), fromUtf8(utf8Text));
}

void MainPanel::ensureTradeTrees() {
    if (m_sellingTree && m_buyingTree)
        return;
    emit tradeTreesNeeded();
    if (!m_sellingTree || !m_buyingTree)
        installTradeTrees(m_sellingTree ? nullptr : placeholderTree(m_stack, "sellingTree"),
                          m_buyingTree ? nullptr : placeholderTree(m_stack, "buyingTree"));
}

QWidget* MainPanel::sellingTree() {
    ensureTradeTrees();
    return m_sellingTree;
}

QWidget* MainPanel::buyingTree() {
    ensureTradeTrees();
    return m_buyingTree;
}

void MainPanel::showTree(agent::TradeTab tab) {
    ensureTradeTrees();
    m_stack->setCurrentWidget(tab == agent::TradeTab::Selling ? m_sellingTree : m_buyingTree);
}

void MainPanel::refreshTrees() {
    if (!m_sellingTree || !m_buyingTree)
        return; // nothing drawn yet; made trees draw what they hold
    m_sellingTree->update();
    m_buyingTree->update();
}

void MainPanel::installTradeTrees(QWidget* selling, QWidget* buying) {
    const bool sellingShown = m_sellingTree && m_stack->currentWidget() == m_sellingTree;
    const bool buyingShown = m_buyingTree && m_stack->currentWidget() == m_buyingTree;
    auto swap = [this](QWidget*& slot, QWidget* tree, int panelIndex) {
        if (!tree || tree == slot)
            return;
        if (!slot) {
            m_stack->insertWidget(panelIndex, tree);
            slot = tree;
            return;
        }
        const int index = m_stack->indexOf(slot);
        m_stack->removeWidget(slot);
        slot->deleteLater();
        m_stack->insertWidget(index, tree);
        slot = tree;
    };
    swap(m_sellingTree, selling, 1);
    swap(m_buyingTree, buying, 2);
    if (sellingShown)
        m_stack->setCurrentWidget(m_sellingTree);
    else if (buyingShown)
        m_stack->setCurrentWidget(m_buyingTree);
}

void MainPanel::showLayout(agent::ViewLayout layout) {
    m_layout = layout;
    if (layout == agent::ViewLayout::LoggedIn)
        ensureTradeTrees();
    m_stack->setVisible(layout == agent::ViewLayout::Start || layout == agent::ViewLayout::LoggedIn);
}

void MainPanel::place(QSize size) {
    const int W = size.width();
    const int H = size.height();
    switch (m_layout) {
    case agent::ViewLayout::Start:
        m_stack->setGeometry(0, 0, W, H);
        break;
    case agent::ViewLayout::Login:
        break;
    case agent::ViewLayout::LoggedIn: {
        const int panelY = viewgeo::kTabsY + 26;
        const int recY = viewgeo::recordRowY(H);
        m_stack->setGeometry(5, panelY, W - 10, qMax(40, recY - panelY - 2));
        break;
    }
    }
}

} // namespace brimlo::gui
