/*
 * Keeps the two trade trees in step with the tables and maps tree selections back to trades. Each
 * cycle fills the incoming tables 9 to 16, which cycleStarted empties first. UpdateTreeCtrl then
 * marks which current tables 1 to 8 differ, moves those tables across, empties every incoming
 * table and rebuilds only the category nodes that show a changed table. Selection queries find a
 * trade by matching the selected item's display text against the display column of the visible
 * panel's tables, so that text is the only link between a tree item and a row.
 */
#include "trade/trade_trees.h"
#include "base/codes.h"

#include "text/cp949.h"

#include <unordered_map>

namespace brimlo::trade {

namespace {

// Indexed by tree and node; the %d receives the node's row count.
constexpr const char* kCaptions[2][3] = {
    {"결제대기중인물품(%d)", "인계확인하실물품(%d)", "인수대기중인물품(%d)"},
    {"결제확인하실물품(%d)", "인계대기중인물품(%d)", "인수확인하실물품(%d)"},
};

// An update block has one character per current table 1 to 8; '1' marks a table to replace.
constexpr const char* kNothingChanged = "00000000";
constexpr const char* kAllChanged = "11111111";

// The current tables a category node shows, in the order of its children.
struct NodeTables {
    int first;
    int second; // 0 when the node has one table
};
// Example: tree 2 node 2 has base 4 and shows tables 6 then 7; any node other than 1 and 2 is
// treated as node 3.
NodeTables tablesOf(int tree, int node) {
    const int base = (tree - 1) * 4;
    switch (node) {
    case 1:
        return {base + 1, 0};
    case 2:
        return {base + 2, base + 3};
    default:
        return {base + 4, 0};
    }
}

// Below this many rows a plain scan beats building an index.
constexpr std::size_t kIndexThreshold = 16;

} // namespace

// Example: table 7 sits at position 3 of the buying tree, so it goes to node 2 with image 4 (step
// 2 with contact data); table 1 gives node 1 and image 2.
CategoryPlace categoryOf(int table) {
    if (table < 1 || table > 8)
        return {0, 0, 0};
    const int tree = table <= 4 ? kSellingTree : kBuyingTree;
    const int inTree = (table - 1) % 4 + 1;
    const int node = inTree == 1 ? 1 : inTree == 4 ? 3 : 2;
    return {tree, node, inTree + 1};
}

std::string categoryCaption(int tree, int node, std::size_t count) {
    if (tree < 1 || tree > 2 || node < 1 || node > 3)
        return {};
    return text::format(kCaptions[tree - 1][node - 1], static_cast<int>(count));
}

// Reads a presence text as tradePresence builds it, selling nodes first. No '1' gives 0, a '1'
// among the three buying nodes gives 2, and anything else gives 1. For example "100010" gives 2
// and "100000" gives 1, and a shorter text holding a '1' gives 1.
int panelAfterLogin(std::string_view presence) {
    if (presence.find('1') == std::string_view::npos)
        return 0;
    if (presence.size() >= 6 && presence.substr(3, 3).find('1') != std::string_view::npos)
        return 2;
    return 1;
}

TradeTrees::TradeTrees(TradeTables& tables, TradeTreePort& port, net::ErrorSink& errors, RecordSelectionPort& recording,
                       ShowStatusFn showStatus, std::function<int()> currentPanel)
    : m_tables(tables), m_port(port), m_errors(errors), m_recording(recording), m_showStatus(std::move(showStatus)),
      m_currentPanel(std::move(currentPanel)) {}

int TradeTrees::BuildTradeTrees() {
    std::array<std::string, 6> captions;
    for (int tree = 1; tree <= 2; ++tree)
        for (int node = 1; node <= 3; ++node) {
            const NodeTables t = tablesOf(tree, node);
            const std::size_t count = m_tables.rowCount(t.first) + (t.second ? m_tables.rowCount(t.second) : 0);
            // Slot (tree - 1) * 3 + node - 1 puts the three selling captions before the buying
            // ones, as resetTrees expects.
            captions[static_cast<std::size_t>((tree - 1) * 3 + node - 1)] = categoryCaption(tree, node, count);
        }
    m_port.resetTrees(captions);
    // Tables that already hold rows get their children now, or the trees
    // would stay behind them until those tables change.
    for (int tree = 1; tree <= 2; ++tree)
        for (int node = 1; node <= 3; ++node) {
            const NodeTables t = tablesOf(tree, node);
            if (m_tables.rowCount(t.first) + (t.second ? m_tables.rowCount(t.second) : 0) > 0)
                rebuildNode(tree, node);
        }
    m_expandPending = true;
    return 0;
}

// UpdateTreeCtrl calls this only for tables whose row counts match. The table counts as changed
// when some incoming row's serial is missing from the current table, or the first current row with
// that serial shows another text. The same rows in a different order count as unchanged.
bool TradeTrees::contentChanged(int n) const {
    const TradeTable& cur = m_tables.table(n);
    const TradeTable& inc = m_tables.table(n + kIncomingOffset);
    const std::size_t rows = inc.rows();
    if (rows == 0)
        return false;
    if (rows < kIndexThreshold) {
        for (std::size_t j = 0; j < rows; ++j) {
            std::size_t i = 0;
            while (i < cur.rows() && cur.serial[i] != inc.serial[j])
                ++i;
            if (i == cur.rows() || cur.display[i] != inc.display[j])
                return true;
        }
        return false;
    }
    // Serial -> first row holding it. Built once per table and cycle, so a
    // cycle costs time linear in its rows.
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(cur.rows());
    for (std::size_t i = 0; i < cur.rows(); ++i)
        index.emplace(cur.serial[i], i);
    for (std::size_t j = 0; j < rows; ++j) {
        auto it = index.find(inc.serial[j]);
        if (it == index.end() || cur.display[it->second] != inc.display[j])
            return true;
    }
    return false;
}

int TradeTrees::UpdateTreeCtrl() {
    std::string block(kNothingChanged);
    // A different row count marks a table changed without comparing rows; for example, 2 current
    // rows against 3 incoming sets its '1'.
    for (int n = 1; n <= kCurrentTables; ++n)
        if (m_tables.rowCount(n + kIncomingOffset) != m_tables.rowCount(n))
            block[static_cast<std::size_t>(n - 1)] = '1';
    if (block != kAllChanged)
        for (int n = 1; n <= kCurrentTables; ++n)
            if (block[static_cast<std::size_t>(n - 1)] == '0' && contentChanged(n))
                block[static_cast<std::size_t>(n - 1)] = '1';
    m_lastBlock = block;

    if (block != kNothingChanged) {
        // The incoming rows are dropped right after, so they are moved
        // rather than copied.
        putOld(block, true);
    }
    // Every incoming table is emptied, changed or not, so the next cycle starts from nothing.
    for (int n = kCurrentTables + 1; n <= kTradeTables; ++n)
        m_tables.ClearTradeTable(n);

    for (int tree = 1; tree <= 2; ++tree)
        for (int node = 1; node <= 3; ++node) {
            const NodeTables t = tablesOf(tree, node);
            const bool changed = block[static_cast<std::size_t>(t.first - 1)] == '1' ||
                                 (t.second && block[static_cast<std::size_t>(t.second - 1)] == '1');
            if (changed)
                rebuildNode(tree, node);
        }
    if (m_expandPending) {
        m_expandPending = false;
        m_port.expandCategories();
    }
    return 0;
}

int TradeTrees::PutOldContentFromNewContent(std::string_view updateBlock) {
    // The block must be exactly eight characters; any character other than '1' leaves its table as
    // it is.
    if (updateBlock.size() != 8) {
        const std::string b(updateBlock);
        m_errors.SendError(5001,
                           text::format("PutOldContentFromNewContent: Input data error. UpdateBlock=[%s]", b.c_str()));
        return 5001;
    }
    putOld(std::string(updateBlock), false);
    return 0;
}

void TradeTrees::putOld(const std::string& block, bool move) {
    for (int n = 1; n <= kCurrentTables; ++n) {
        if (block[static_cast<std::size_t>(n - 1)] != '1')
            continue;
        // Emptying the table and appending every incoming row in order
        // leaves it equal to the incoming table.
        TradeTable& inc = m_tables.table(n + kIncomingOffset);
        if (move)
            m_tables.table(n) = std::move(inc);
        else
            m_tables.table(n) = inc;
    }
    // A moved-from vector is valid but unspecified, so each incoming table that gave up its rows
    // is cleared to make it empty again.
    if (move)
        for (int n = 1; n <= kCurrentTables; ++n)
            if (block[static_cast<std::size_t>(n - 1)] == '1')
                m_tables.ClearTradeTable(n + kIncomingOffset);
}

// Children view the tables' display strings, so the tables must not change until rebuildCategory
// returns. The first table's rows come before the second's, and the caption counts both.
void TradeTrees::rebuildNode(int tree, int node) {
    const NodeTables t = tablesOf(tree, node);
    std::vector<TradeTreeChild> children;
    children.reserve(m_tables.rowCount(t.first) + (t.second ? m_tables.rowCount(t.second) : 0));
    for (int n : {t.first, t.second}) {
        if (n == 0)
            continue;
        const int img = categoryOf(n).image;
        for (const std::string& d : m_tables.table(n).display)
            children.push_back({d, img});
    }
    m_port.rebuildCategory(tree, node, categoryCaption(tree, node, children.size()), children);
}

std::string TradeTrees::tradePresence() {
    std::string presence;
    for (int tree = 1; tree <= 2; ++tree)
        for (int node = 1; node <= 3; ++node) {
            const NodeTables t = tablesOf(tree, node);
            const bool any = m_tables.rowCount(t.first) > 0 || (t.second && m_tables.rowCount(t.second) > 0);
            presence += any ? '1' : '0';
        }
    return presence;
}

// Resets the trees to empty categories with counts of 0 and drops a pending expansion; no node
// needs a rebuild, since every table is empty.
void TradeTrees::clearTrades() {
    for (int n = 1; n <= kTradeTables; ++n)
        m_tables.ClearTradeTable(n);
    m_lastBlock = kNothingChanged;
    m_expandPending = false;
    std::array<std::string, 6> captions;
    for (int tree = 1; tree <= 2; ++tree)
        for (int node = 1; node <= 3; ++node)
            captions[static_cast<std::size_t>((tree - 1) * 3 + node - 1)] = categoryCaption(tree, node, 0);
    m_port.resetTrees(captions);
}

// Rows stored after the last UpdateTreeCtrl would otherwise join the next cycle's rows.
void TradeTrees::cycleStarted() {
    for (int n = kCurrentTables + 1; n <= kTradeTables; ++n)
        m_tables.ClearTradeTable(n);
}

// Matches the display text exactly within one current table; two rows with the same text resolve
// to the first.
int TradeTrees::findRow(int table, std::string_view display) const {
    if (table < 1 || table > kCurrentTables)
        return -1;
    const auto& column = m_tables.table(table).display;
    for (std::size_t i = 0; i < column.size(); ++i)
        if (column[i] == display)
            return static_cast<int>(i);
    return -1;
}

int TradeTrees::FindTradeTable(std::string_view display) const {
    const int panel = m_currentPanel ? m_currentPanel() : 0;
    if (panel != 1 && panel != 2)
        return 0;
    // Panel 1 searches tables 1 to 4 and panel 2 searches tables 5 to 8, in that order; a text
    // found only on the hidden panel gives 0.
    const int first = panel == 1 ? 1 : 5;
    for (int n = first; n < first + 4; ++n)
        if (findRow(n, display) >= 0)
            return n;
    return 0;
}

int TradeTrees::GetSerialNumberFromTree(std::string& serialOut, int table) {
    serialOut.clear();
    const int panel = m_currentPanel ? m_currentPanel() : 0;
    if (panel == 1 || panel == 2) {
        const TreeSelection sel = m_port.selectedItem(panel);
        if (sel.exists) {
            const int first = panel == 1 ? 1 : 5;
            // A table outside the panel's four returns 31313 without a report or a status; every
            // other miss falls through to the shared failure below.
            if (table < first || table > first + 3)
                return 31313;
            const int row = findRow(table, sel.cp949Text);
            if (row >= 0) {
                serialOut = m_tables.table(table).serial[static_cast<std::size_t>(row)];
                return 0;
            }
        }
    }
    // The selection went away or moved (a cycle may rebuild the category
    // while a confirmation is open).
    if (m_showStatus)
        m_showStatus(6, 700, "내부 오류가 발생 했습니다. 잠시후 다시 작업해 주세요");
    m_errors.SendError(5000);
    return 5000;
}

// Snapshots the visible panel's selection. A category node or no selection leaves selected false,
// and table is 0 when no current table holds the text.
ChosenTrade TradeTrees::chosenTrade() const {
    ChosenTrade c;
    c.panel = m_currentPanel ? m_currentPanel() : 0;
    if (c.panel != 1 && c.panel != 2)
        return c;
    const TreeSelection sel = m_port.selectedItem(c.panel);
    if (!sel.exists || sel.category)
        return c;
    c.selected = true;
    c.display = sel.cp949Text;
    c.table = FindTradeTable(c.display);
    return c;
}

// Works on a snapshot from chosenTrade, so the row is looked up again by its text at this moment;
// if a cycle has removed it, TradeNotFound is reported.
int TradeTrees::serialOfChosen(const ChosenTrade& chosen, std::string& serialOut) {
    serialOut.clear();
    if (chosen.selected && (chosen.panel == 1 || chosen.panel == 2)) {
        const int first = chosen.panel == 1 ? 1 : 5;
        if (chosen.table < first || chosen.table > first + 3)
            return code::NotPanelTable;
        const int row = findRow(chosen.table, chosen.display);
        if (row >= 0) {
            serialOut = m_tables.table(chosen.table).serial[static_cast<std::size_t>(row)];
            return 0;
        }
    }
    if (m_showStatus)
        m_showStatus(6, 700, "내부 오류가 발생 했습니다. 잠시후 다시 작업해 주세요");
    m_errors.SendError(code::TradeNotFound);
    return code::TradeNotFound;
}

std::optional<int> TradeTrees::tradeMenuTable(std::string_view display) const {
    // A trade the tables no longer know offers no action that could
    // succeed, so it gets no menu.
    const int table = FindTradeTable(display);
    if (table == 0)
        return std::nullopt;
    return table;
}

void TradeTrees::OnTreeSelChanged(int tree) {
    const int panel = m_currentPanel ? m_currentPanel() : 0;
    // Only the tree on screen speaks for the record buttons; a hidden tree
    // losing its selection in a rebuild must not disable them.
    if (tree != panel || (tree != kSellingTree && tree != kBuyingTree))
        return;
    const TreeSelection sel = m_port.selectedItem(tree);
    if (sel.exists && !sel.category) {
        // Only tables 3 and 7 (step 2 with contact data) are recordable, the steps where the trade
        // menu offers RecStart.
        const int table = tree == kSellingTree ? 3 : 7;
        const int row = findRow(table, sel.cp949Text);
        if (row >= 0) {
            m_recording.recordableTradeSelected(tree == kSellingTree ? "S" : "B",
                                                m_tables.table(table).serial[static_cast<std::size_t>(row)]);
            return;
        }
    }
    m_recording.noRecordableTradeSelected();
}

// Reads the visible panel rather than a tree argument, and returns NoTradeSelected when nothing is
// selected, apart from the NotRecordable cases.
int TradeTrees::SelectCaptureTrade(char& evidenceType, std::string& serial) const {
    const int panel = m_currentPanel ? m_currentPanel() : 0;
    if (panel != kSellingTree && panel != kBuyingTree)
        return code::NotRecordable;
    const TreeSelection sel = m_port.selectedItem(panel);
    if (!sel.exists)
        return code::NoTradeSelected;
    if (sel.category)
        return code::NotRecordable;
    const int table = panel == kSellingTree ? 3 : 7;
    const int row = findRow(table, sel.cp949Text);
    if (row < 0)
        return code::NotRecordable;
    evidenceType = panel == kSellingTree ? 'S' : 'B';
    serial = m_tables.table(table).serial[static_cast<std::size_t>(row)];
    return 0;
}

} // namespace brimlo::trade
