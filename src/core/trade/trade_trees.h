#pragma once

#include "base/seams.h"
#include "net/error_sink.h"
#include "trade/trade_tables.h"
#include "trade/trade_tree_port.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brimlo::trade {

// Short feedback to the member: (status kind, sound id, UTF-8 text).
using ShowStatusFn = std::function<void(int kind, int soundId, const std::string& utf8)>;

// Which category node of which tree shows a current table, and the image of
// that table's rows.
struct CategoryPlace {
    int tree;
    int node;
    int image;
};
CategoryPlace categoryOf(int table);

// Caption of a category node with its row count (UTF-8).
std::string categoryCaption(int tree, int node, std::size_t count);

// The panel to open after login from a presence string: 0 for none (every
// category empty: the site's page is shown), 2 when a buy category holds a
// trade, else 1.
int panelAfterLogin(std::string_view presence);

// The trade a command acts on, taken when the command starts: the panel
// shown then, the selected item's display text (CP949) and the current
// table that held it (0 when none of the panel's tables did).
struct ChosenTrade {
    int panel = 0;
    bool selected = false; // a trade, not a category or nothing
    std::string display;
    int table = 0;
};

// The trade trees: reconciles the incoming tables with the shown ones at the
// end of each cycle and answers the questions the actions ask of the
// selection.
class TradeTrees : public base::TradeSeam {
public:
    TradeTrees(TradeTables& tables, TradeTreePort& port, net::ErrorSink& errors, RecordSelectionPort& recording,
               ShowStatusFn showStatus, std::function<int()> currentPanel);

    int BuildTradeTrees() override;
    int UpdateTreeCtrl() override;
    std::string tradePresence() override;
    void clearTrades() override;
    // Rows left by a cycle that failed before its end would be joined by
    // the next cycle's and shown twice; each cycle starts from empty.
    void cycleStarted() override;

    int PutOldContentFromNewContent(std::string_view updateBlock);
    // The update block of the last UpdateTreeCtrl.
    const std::string& lastUpdateBlock() const { return m_lastBlock; }

    // Current table (1 to 4 on panel 1, 5 to 8 on panel 2) holding a row
    // with this display text; 0 when none or no tree panel is shown.
    int FindTradeTable(std::string_view cp949DisplayText) const;
    // The serial text of the selected trade of `table`; 0, 5000 or 31313.
    int GetSerialNumberFromTree(std::string& serialOut, int table);

    // What the member has chosen on the shown panel now.
    ChosenTrade chosenTrade() const;
    // GetSerialNumberFromTree for a trade chosen earlier: a confirmation or
    // the code dialog lets cycles run, and a rebuilt category drops the
    // tree's selection, so the trade is found again by its display text in
    // the table it was in. 0; 31313 when that table is not the panel's;
    // 5000 (told and reported) when nothing was chosen or the trade has
    // gone or moved to another step.
    int serialOfChosen(const ChosenTrade& chosen, std::string& serialOut);

    // The table whose menu a right click on this trade opens; nullopt when
    // no menu is to be shown (the trade is in none of the panel's tables).
    std::optional<int> tradeMenuTable(std::string_view cp949DisplayText) const;

    // A tree's caret item changed; tells the recording controller whether
    // a recordable trade is selected.
    void OnTreeSelChanged(int tree);

    // The selected trade of the tree on display, if it may be recorded (a
    // trade of current table 3 or 7): 0 with 'S' or 'B' and its serial,
    // 7001 without a selection, 7002 for anything else.
    int SelectCaptureTrade(char& evidenceType, std::string& serial) const;

private:
    bool contentChanged(int n) const;
    void putOld(const std::string& block, bool move);
    void rebuildNode(int tree, int node);
    int findRow(int table, std::string_view display) const;

    TradeTables& m_tables;
    TradeTreePort& m_port;
    net::ErrorSink& m_errors;
    RecordSelectionPort& m_recording;
    ShowStatusFn m_showStatus;
    std::function<int()> m_currentPanel;
    std::string m_lastBlock = "00000000";
    bool m_expandPending = false;
};

} // namespace brimlo::trade
