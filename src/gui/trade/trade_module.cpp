#include "trade/trade_module.h"

#include "app/main_view.h"
#include "view/main_panel.h"

#include <QStackedWidget>

namespace brimlo::gui {

TradeModule::TradeModule(app::MainView& view, MainPanel& panel, const QString& programDir)
    : m_view(view), m_panel(&panel), m_programDir(programDir) {
    m_port = std::make_unique<TradeTreeViews>([this] {
        ensureTrees();
        return std::array<TradeTreeWidget*, 2>{m_selling.data(), m_buying.data()};
    });
    m_records = std::make_unique<trade::TradeRecords>(m_tables, view.errors(), m_messages);
    m_trees = std::make_unique<trade::TradeTrees>(
        m_tables, *m_port, view.errors(), m_recording,
        [&view](int kind, int sound, const std::string& text) { view.status().ShowStatus(kind, sound, text); },
        [&view] { return view.flags().currentPanel; });

    trade::registerTradeRecordHandlers(view.io().agentHandlers(), *m_records);
    view.setTradeSeam(m_trees.get());
    // The trees are not part of the first layouts; they are made when the
    // trade logic or the view first asks for them.
    m_treesNeeded = QObject::connect(&panel, &MainPanel::tradeTreesNeeded, [this] { ensureTrees(); });
}

void TradeModule::ensureTrees() {
    if (m_treesMade)
        return;
    m_treesMade = true;
    m_selling = new TradeTreeWidget(trade::kSellingTree, m_programDir);
    m_buying = new TradeTreeWidget(trade::kBuyingTree, m_programDir);
    for (TradeTreeWidget* w : {m_selling.data(), m_buying.data()}) {
        w->menuTableFor = [this](const std::string& text) { return m_trees->tradeMenuTable(text); };
        w->commandAvailable = [this](int id) { return m_menuCommands.has(id); };
        w->onCommand = [this](int id) { m_menuCommands.run(id); };
        w->onSelectionChanged = [this](int tree) { m_trees->OnTreeSelChanged(tree); };
    }
    if (m_panel) {
        m_panel->installTradeTrees(m_selling, m_buying);
        // The tree shown takes the keyboard, so a member can pick a trade
        // and open its menu without the mouse.
        QObject::connect(m_panel->stack(), &QStackedWidget::currentChanged, m_selling, [this](int) {
            if (!m_panel)
                return;
            QWidget* shown = m_panel->stack()->currentWidget();
            if (shown && (shown == m_selling || shown == m_buying))
                shown->setFocus();
        });
    }
}

TradeModule::~TradeModule() {
    QObject::disconnect(m_treesNeeded);
    // The widgets belong to the main panel and may outlive this module.
    for (TradeTreeWidget* w : {m_selling.data(), m_buying.data()}) {
        if (!w)
            continue;
        w->menuTableFor = {};
        w->commandAvailable = {};
        w->onCommand = {};
        w->onSelectionChanged = {};
    }
    for (const trade::RecordKind& k : trade::kRecordKinds)
        m_view.io().agentHandlers().clear(k.frameType);
    m_view.setTradeSeam(nullptr);
}

} // namespace brimlo::gui
