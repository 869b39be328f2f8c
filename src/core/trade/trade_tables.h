#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace brimlo::trade {

// One tree category's rows as ten parallel columns; row i of every column
// belongs to the same trade. The display text is also the key by which the
// tree and the actions find a row again.
struct TradeTable {
    std::vector<unsigned> type;
    std::vector<std::string> serial; // "%d" of the received number: compares as canonical text
    std::vector<std::string> Title;
    std::vector<std::string> GameName;
    std::vector<std::string> ServerName;
    std::vector<std::string> Category;
    std::vector<std::string> Price; // as received, without separators
    std::vector<std::string> Name;
    std::vector<std::string> Phone;
    std::vector<std::string> display;

    // The row count is the length of the first column.
    std::size_t rows() const { return type.size(); }
};

inline constexpr int kTradeTables = 16;
inline constexpr int kCurrentTables = 8;
// Table n + 8 collects the rows of the cycle in progress for table n.
inline constexpr int kIncomingOffset = 8;

// The sixteen tables: 1 to 8 what the trees show, 9 to 16 the cycle in
// progress; 1 to 4 the seller's categories, 5 to 8 the buyer's.
class TradeTables {
public:
    static bool valid(int n) { return n >= 1 && n <= kTradeTables; }

    // Table n (1 to 16). Callers check valid(n) first.
    TradeTable& table(int n) { return m_tables[static_cast<std::size_t>(n - 1)]; }
    const TradeTable& table(int n) const { return m_tables[static_cast<std::size_t>(n - 1)]; }

    // Appends one empty row (type 0, nine empty texts); returns its index, or
    // -1 for a table number outside 1 to 16.
    int AppendTradeRow(int n);
    // Empties all ten columns of table n.
    void ClearTradeTable(int n);
    std::size_t rowCount(int n) const { return valid(n) ? table(n).rows() : 0; }

private:
    std::array<TradeTable, kTradeTables> m_tables;
};

} // namespace brimlo::trade
