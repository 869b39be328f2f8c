/*
 * Builds the four-tab marketplace window and, for scripted runs, reports where the tab bar and the
 * shown tab's controls lie on screen. Showing the window, switching tabs, changing pictures in
 * either item form and the setup tab showing its lists each queue traceControls() on a zero timer,
 * so it runs after the change has been laid out. traceControls() reports every tab, every visible
 * button and named input of the current tab, and for the setup, search and auto tabs also their
 * rows and row text. All entries go under the one window name "market".
 */
#include "market/market_dialog.h"

#include "market/auto_registration_tab.h"
#include "market/registration_tab.h"
#include "market/search_tab.h"
#include "market/setup_tab.h"

#include "common/ui_trace.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace brimlo::gui {

MarketDialog::MarketDialog(market::AutoRegistration& entries, market::GameLists& lists, market::MarketClient& client,
                           QWidget* parent)
    : QDialog(parent), m_units(font()) {
    setObjectName(QStringLiteral("market"));
    setWindowTitle(QStringLiteral("물품 등록/검색"));
    // Closing deletes the window; holders that keep it in a QPointer then see null.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(m_units.size(408, 318));

    m_tabs = new QTabWidget(this);
    m_tabs->setGeometry(m_units.rect(4, 4, 400, 310));
    m_registration = new RegistrationTab(m_tabs);
    m_auto = new AutoRegistrationTab(entries, m_tabs);
    m_tabs->addTab(m_registration, QStringLiteral("물품등록"));
    // Both item forms retrace on picture changes, since the shown controls can change with them.
    for (ItemFields* fields : {&m_registration->fields(), &m_auto->fields()})
        connect(fields, &ItemFields::picturesChanged, this,
                [this] { QTimer::singleShot(0, this, [this] { traceControls(); }); });
    m_tabs->addTab(m_auto, QStringLiteral("자동등록"));
    m_setup = new SetupTab(lists, m_tabs);
    connect(m_setup, &SetupTab::listsShown, this, [this] { QTimer::singleShot(0, this, [this] { traceControls(); }); });
    m_tabs->addTab(m_setup, QStringLiteral("게임/서버등록"));
    m_search = new SearchTab(client, lists, m_tabs);
    m_tabs->addTab(m_search, QStringLiteral("물품검색"));
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { traceControls(); }); });
}

void MarketDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, [this] { traceControls(); });
}

namespace {

const QString kWindow = QStringLiteral("market");

// Keeps the size and moves the top-left corner into screen coordinates.
QRect onScreen(QWidget* w, QRect local) {
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

// Null or hidden widgets are left out.
void traceWidget(const QString& name, QWidget* w) {
    if (w && w->isVisible())
        trace::button(kWindow, name, onScreen(w, w->rect()));
}

// Each top-level item is reported as prefix plus its text, then the names as one list under the
// prefix minus its last character: "left:" lists as "left".
void traceTree(const QString& prefix, QTreeWidget* tree) {
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        names << item->text(0);
        trace::button(kWindow, prefix + item->text(0), onScreen(tree->viewport(), tree->visualItemRect(item)));
    }
    trace::rows(kWindow, prefix.chopped(1), names);
}

// Every row adds its text in `column` to the list, empty when that cell is missing, so list
// positions match row numbers. The row's button, named like "search:2", sits on its column-0 cell
// and is left out when that cell is missing.
void traceGrid(const QString& list, QTableWidget* grid, int column) {
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        rows << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
        if (grid->item(r, 0))
            trace::button(kWindow, QStringLiteral("%1:%2").arg(list).arg(r),
                          onScreen(grid->viewport(), grid->visualItemRect(grid->item(r, 0))));
    }
    trace::rows(kWindow, list, rows);
}

} // namespace

void MarketDialog::traceControls() {
    // Does nothing unless tracing is on and the window is visible, so queued calls after a hide
    // are harmless.
    if (!trace::enabled() || !isVisible())
        return;
    QTabBar* bar = m_tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        trace::button(kWindow, QStringLiteral("tab:") + bar->tabText(i), onScreen(bar, bar->tabRect(i)));
    // Every named control of the shown tab, by its object name or caption.
    QWidget* tab = m_tabs->currentWidget();
    for (QWidget* w : tab->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        // Buttons go by caption with mnemonic '&' removed ("&Add" becomes "Add"); other inputs
        // count only when they have an object name.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            traceWidget(b->text().remove(QLatin1Char('&')), b);
        else if (!w->objectName().isEmpty() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                                qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QListWidget*>(w)))
            traceWidget(w->objectName(), w);
    }
    // The search grid lists column 3 and the auto grid column 1.
    if (tab == m_setup) {
        traceTree(QStringLiteral("left:"), m_setup->leftList());
        traceTree(QStringLiteral("right:"), m_setup->rightList());
    } else if (tab == m_search) {
        traceGrid(QStringLiteral("search"), m_search->grid(), 3);
    } else if (tab == m_auto) {
        traceGrid(QStringLiteral("auto"), m_auto->grid(), 1);
    }
}

} // namespace brimlo::gui
