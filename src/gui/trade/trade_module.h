#pragma once

#include "base/seams.h"
#include "trade/trade_menu.h"
#include "trade/trade_records.h"
#include "trade/trade_tables.h"
#include "trade/trade_tree_port.h"
#include "trade/trade_tree_widget.h"
#include "trade/trade_trees.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace brimlo::app {
class MainView;
}

namespace brimlo::gui {

class MainPanel;

// The trade tables, the record handlers and both trees, plugged into the
// main view: handlers into the Agent dispatch, the trees into the main
// panel, the trade seam into the view.
class TradeModule {
public:
    TradeModule(app::MainView& view, MainPanel& panel, const QString& programDir);
    ~TradeModule();
    TradeModule(const TradeModule&) = delete;
    TradeModule& operator=(const TradeModule&) = delete;

    trade::TradeTables& tables() { return m_tables; }
    trade::TradeTrees& trees() { return *m_trees; }
    // The trees are made the first time they are needed, not at start.
    TradeTreeWidget* sellingTree() {
        ensureTrees();
        return m_selling;
    }
    TradeTreeWidget* buyingTree() {
        ensureTrees();
        return m_buying;
    }

    // Later subsystems plug in here; null restores doing nothing.
    void setMessageSeam(base::MessageSeam* seam) { m_messages.target = seam; }
    void setRecordSelectionPort(trade::RecordSelectionPort* port) { m_recording.target = port; }
    // Each area registers its own trade-menu commands here.
    trade::TradeMenuCommands& menuCommands() { return m_menuCommands; }

private:
    void ensureTrees();

    struct ForwardMessages : base::MessageSeam {
        base::MessageSeam* target = nullptr;
        void AnnounceArrival(const std::string& text, int kind) override {
            if (target)
                target->AnnounceArrival(text, kind);
        }
        void storeMessage(int code, const std::string& date, const std::string& text) override {
            if (target)
                target->storeMessage(code, date, text);
        }
        void clearMessages() override {
            if (target)
                target->clearMessages();
        }
    };
    struct ForwardRecording : trade::RecordSelectionPort {
        trade::RecordSelectionPort* target = nullptr;
        void recordableTradeSelected(const std::string& side, const std::string& serial) override {
            if (target)
                target->recordableTradeSelected(side, serial);
        }
        void noRecordableTradeSelected() override {
            if (target)
                target->noRecordableTradeSelected();
        }
    };

    app::MainView& m_view;
    QPointer<MainPanel> m_panel;
    QMetaObject::Connection m_treesNeeded;
    QString m_programDir;
    bool m_treesMade = false;
    trade::TradeTables m_tables;
    ForwardMessages m_messages;
    ForwardRecording m_recording;
    trade::TradeMenuCommands m_menuCommands;
    QPointer<TradeTreeWidget> m_selling;
    QPointer<TradeTreeWidget> m_buying;
    std::unique_ptr<TradeTreeViews> m_port;
    std::unique_ptr<trade::TradeRecords> m_records;
    std::unique_ptr<trade::TradeTrees> m_trees;
};

} // namespace brimlo::gui
