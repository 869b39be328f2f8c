/*
 * Drives the main panel's stacked widget. Local pages and the light view go to a text browser at
 * index 0, site pages load through a web pane made on first need, and the trade trees sit at
 * indexes 1 and 2. A site load sets m_request, m_loading and the timer together. onLoaded is
 * reached from the pane's loaded event or from the timer; it clears that state once and brings
 * forward either the pane or the error page, emitting pageFailed on failure. Leaving the logged-in
 * layout drops the request and the pane's session.
 */
#include "view/main_panel.h"

#include "common/dialogs.h"
#include "common/qt_text.h"
#include "common/ui_trace.h"
#include "view/banner.h"
#include "view/geometry.h"
#include "web/browser_forms.h"
#include "web/web_module_loader.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>

namespace brimlo::gui {

namespace {
// Makes a bare, headerless tree parented to the stack; installTradeTrees inserts it, and a later
// real tree takes its index and deletes it.
QTreeWidget* placeholderTree(QWidget* parent, const char* name) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setHeaderHidden(true);
    return tree;
}

// Chromium's own limits are minutes long; the member waits this long at most.
constexpr int kPageTimeoutMs = 20000;
// The error page's link that asks the program (not the page) to load again.
constexpr const char* kRetryLink = "brimlo:retry";
} // namespace

// The text browser is added first and so becomes index 0; the trees inserted later at 1 and 2 land
// after it.
MainPanel::MainPanel(QWidget* host, Banner& banner, QString programDir)
    : QObject(host), m_banner(banner), m_programDir(std::move(programDir)) {
    m_stack = new QStackedWidget(host);
    m_page = new QTextBrowser(m_stack);
    m_page->setObjectName(QStringLiteral("panelPage"));
    m_page->setFrameShape(QFrame::NoFrame);
    // Links are ours to follow: the retry of the error page, anything else
    // to the member's browser.
    m_page->setOpenLinks(false);
    connect(m_page, &QTextBrowser::anchorClicked, this, &MainPanel::openLink);
    // The wait page, the error page and the light view; the trees follow as
    // panels 1 and 2, the web pane after them.
    m_stack->addWidget(m_page);
    // Single-shot: each showSitePage restarts it and onLoaded stops it, so one load gets at most
    // one time-out.
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kPageTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        // A time-out that comes after onLoaded, after a logout reset, or with no pane does
        // nothing.
        if (!m_loading || !m_web || !m_request)
            return;
        // Told here rather than by the engine's own end of the load, which a
        // stop need not bring.
        m_web->stop();
        // Reports Unreachable for the requested URL so the time-out takes the same path as a
        // failed load: error page if waiting, then pageFailed.
        onLoaded(
            WebLoad{WebLoad::Outcome::Unreachable, QUrl(fromUtf8(m_request->url)), {}, QStringLiteral("time-out")});
    });
}

// m_web stays null when ensureWeb failed, so detach is asked only of a pane that was made.
MainPanel::~MainPanel() {
    if (m_web)
        m_web->detach();
}

void MainPanel::setBrowser(BrowserForms* browser) {
    m_browser = browser;
    // The lambda reads m_browser on each call, so a later setBrowser(nullptr) silences the
    // banner's outward links without reinstalling the opener.
    m_banner.setExternalOpener([this](const QUrl& url) {
        if (m_browser)
            m_browser->openUrl(url);
    });
}

QWidget* MainPanel::webWidget() const {
    return m_web ? m_web->widget() : nullptr;
}

void MainPanel::openLink(const QUrl& url) {
    // Only the exact retry URL is handled in the program; any other anchor goes to the browser
    // when one is set and is dropped otherwise.
    if (url == QUrl(QString::fromLatin1(kRetryLink))) {
        retry();
        return;
    }
    if (m_browser)
        m_browser->openUrl(url);
}

void MainPanel::showLocalPage(agent::PageArea area, const std::string& filePath) {
    if (area == agent::PageArea::Banner) {
        m_banner.showLocalPage(fromUtf8(filePath));
        return;
    }
    m_page->setSource(QUrl::fromLocalFile(fromUtf8(filePath)));
    m_stack->setCurrentWidget(m_page);
    traceShownLocalPage("local");
}

void MainPanel::traceShownLocalPage(const char* outcome) {
    if (trace::enabled())
        trace::page("panel", m_page->source(), m_page->documentTitle(), m_page->toPlainText(), outcome);
}

// Tries to make the pane only once: after a failure m_webTried makes later calls return false at
// once, so every site page then takes the light view.
bool MainPanel::ensureWeb() {
    if (m_webTried)
        return m_web != nullptr;
    m_webTried = true;
    WebPaneEvents events;
    // The pane's load results funnel into onLoaded, the same place the time-out reports to.
    events.loaded = [this](const WebLoad& load) { onLoaded(load); };
    events.openExternally = [this](const QUrl& url) {
        if (m_browser)
            m_browser->openUrl(url);
    };
    QString error;
    m_web = WebModuleLoader::createPane(m_stack, events, &error);
    if (!m_web) {
        // The pages are lost, not the program: the light view names them.
        qWarning("MainPanel: no web module, site pages show in the light view: %s", qPrintable(error));
        trace::webModuleMissing(error);
        return false;
    }
    m_web->widget()->setObjectName(QStringLiteral("panelWeb"));
    // The pane is appended, so it sits after whatever the stack already holds.
    m_stack->addWidget(m_web->widget());
    return true;
}

void MainPanel::showLight(const ui::PageRequest& request) {
    const QUrl url(fromUtf8(request.url));
    m_page->setHtml(QStringLiteral("<p align=\"center\">%1</p>").arg(m_lastSitePage.toHtmlEscaped()));
    m_stack->setCurrentWidget(m_page);
    trace::page("panel", url, {}, m_page->toPlainText(), "light");
}

void MainPanel::showSitePage(agent::PageArea area, const ui::PageRequest& request) {
    const QUrl url(fromUtf8(request.url));
    if (area == agent::PageArea::Banner) {
        m_banner.showSitePage(url);
        return;
    }
    // Set before the web check so both the light view and lastSitePage() name the page whether or
    // not the module loaded.
    m_lastSitePage = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    if (!ensureWeb()) {
        showLight(request);
        return;
    }
    // The wait page (shown by the caller) stays until the page has loaded.
    m_request = request;
    m_loading = true;
    m_timeout.start();
    if (request.isPost())
        m_web->post(url, QByteArray::fromStdString(request.body), QByteArray::fromStdString(request.contentType));
    else
        m_web->get(url);
}

void MainPanel::retry() {
    // Nothing to retry before any site page, after a logout reset, or while a load is still
    // pending.
    if (!m_request || m_loading)
        return;
    // Copied because showSitePage assigns m_request, which is the very object it would otherwise
    // be reading from.
    const ui::PageRequest request = *m_request;
    // The wait page goes up first so that onLoaded's waiting check sees the page and swaps in the
    // result.
    const QString wait = m_programDir + QStringLiteral("HTML/Wait.html");
    m_page->setSource(QUrl::fromLocalFile(wait));
    m_stack->setCurrentWidget(m_page);
    showSitePage(agent::PageArea::Panel, request);
}

void MainPanel::onLoaded(const WebLoad& load) {
    // Ignores any second report for the same load, such as the pane's event after a time-out
    // already reported, or a result after logout.
    if (!m_loading)
        return;
    m_loading = false;
    m_timeout.stop();
    // The member may have gone to a tree meanwhile: the page waits behind it.
    const bool waiting = m_stack->currentWidget() == m_page;
    // The error page replaces only the wait page; if a tree is in front it stays, and pageFailed
    // is emitted either way.
    if (load.outcome == WebLoad::Outcome::Unreachable) {
        qWarning("MainPanel: the site did not answer (%s)", qPrintable(load.error));
        if (waiting)
            showErrorPage();
        emit pageFailed();
        return;
    }
    // The site's own page, its refusal (an expired OTP) included: shown, and
    // never posted again by us.
    if (waiting)
        m_stack->setCurrentWidget(m_web->widget());
    // Any outcome other than Loaded that reaches here is traced as refused.
    const char* outcome = load.outcome == WebLoad::Outcome::Loaded ? "loaded" : "refused";
    if (trace::enabled())
        m_web->plainText([url = load.url, title = load.title, outcome](const QString& text) {
            trace::page("panel", url, title, text, outcome);
        });
    else
        trace::page("panel", load.url, load.title, {}, outcome);
    // A refused page is shown like any other but still counts as a failure for pageFailed
    // receivers.
    if (load.outcome == WebLoad::Outcome::Refused)
        emit pageFailed();
}

void MainPanel::showErrorPage() {
    m_page->setSource(QUrl::fromLocalFile(m_programDir + QStringLiteral("HTML/NetError.html")));
    m_stack->setCurrentWidget(m_page);
    traceShownLocalPage("unreachable");
    if (!trace::enabled())
        return;
    // Where the retry link sits, for tests that click it.
    QTextDocument* doc = m_page->document();
    // Walks every text fragment for the first anchor whose href equals the retry link; only that
    // one is traced.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().anchorHref() != QLatin1String(kRetryLink))
                continue;
            QTextCursor c(doc);
            c.setPosition(f.position());
            const QRect start = m_page->cursorRect(c);
            c.setPosition(f.position() + f.length());
            const QRect end = m_page->cursorRect(c);
            // The box runs from the cursor rectangle before the link's first character to the one
            // after its last, taking its top and bottom from the start.
            const QRect link(start.topLeft(), QPoint(end.left(), start.bottom()));
            // Viewport coordinates are mapped to global so the traced rectangle is in screen
            // coordinates.
            const QPoint global = m_page->viewport()->mapToGlobal(link.topLeft());
            trace::button(QStringLiteral("panel"), f.text(), QRect(global, link.size()));
            return;
        }
}

int MainPanel::openInBrowser(const ui::PageRequest& request) {
    // Returns the browser's result, or 31 when no browser has been set.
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
    // With a directly connected receiver the emit runs it at once, so a module answering with
    // installTradeTrees has filled the slots before the check below.
    emit tradeTreesNeeded();
    // Only a slot still empty gets a placeholder; nullptr for a filled one makes swap leave it
    // alone.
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
    // A page still loading stays behind the tree.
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
    // Records whether a tree about to be replaced is in front, since removing it changes the
    // stack's current widget.
    const bool sellingShown = m_sellingTree && m_stack->currentWidget() == m_sellingTree;
    const bool buyingShown = m_buyingTree && m_stack->currentWidget() == m_buyingTree;
    // Puts a tree into an empty slot at panelIndex, or at the old tree's own index, deleting the
    // old one; a null tree or the same tree is ignored.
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
        // deleteLater defers destruction to the event loop, so a tree replaced from inside one of
        // its own signals is not destroyed under it.
        slot->deleteLater();
        m_stack->insertWidget(index, tree);
        slot = tree;
    };
    // Selling is placed before buying so that index 2 lands after it.
    swap(m_sellingTree, selling, 1);
    swap(m_buyingTree, buying, 2);
    // Brings the replacement forward when its predecessor was showing.
    if (sellingShown)
        m_stack->setCurrentWidget(m_sellingTree);
    else if (buyingShown)
        m_stack->setCurrentWidget(m_buyingTree);
}

void MainPanel::showLayout(agent::ViewLayout layout) {
    // Only the step out of LoggedIn resets; moves between other layouts keep the request.
    if (m_layout == agent::ViewLayout::LoggedIn && layout != agent::ViewLayout::LoggedIn) {
        // Logged out: the site forgets the member here too.
        m_request.reset();
        m_loading = false;
        m_timeout.stop();
        if (m_web) {
            m_web->stop();
            m_web->clearSession();
        }
        m_stack->setCurrentWidget(m_page);
    }
    m_layout = layout;
    // Logging in makes the trees, asking the module first.
    if (layout == agent::ViewLayout::LoggedIn)
        ensureTradeTrees();
    // The stack is hidden in every layout except Start and LoggedIn.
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
        // Login leaves the stack where it was, since it is hidden in that layout.
        break;
    case agent::ViewLayout::LoggedIn: {
        // The panel starts 26 px below the tabs' top and ends 2 px above the record row, at least
        // 40 high; e.g. kTabsY 100 and recordRowY 300 give height 300-126-2 = 172.
        const int panelY = viewgeo::kTabsY + 26;
        const int recY = viewgeo::recordRowY(H);
        m_stack->setGeometry(5, panelY, W - 10, qMax(40, recY - panelY - 2));
        break;
    }
    }
}

} // namespace brimlo::gui
