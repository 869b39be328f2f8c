/*
 * Adds and clears rows of the sixteen tables, always touching all ten columns together so they
 * stay parallel.
 */
#include "trade/trade_tables.h"

namespace brimlo::trade {

int TradeTables::AppendTradeRow(int n) {
    if (!valid(n))
        return -1;
    TradeTable& t = table(n);
    // Example: a table with 3 rows gets row index 3 and grows to 4; an invalid n adds nothing and
    // gets -1.
    const int row = static_cast<int>(t.rows());
    t.type.push_back(0);
    for (auto* column :
         {&t.serial, &t.Title, &t.GameName, &t.ServerName, &t.Category, &t.Price, &t.Name, &t.Phone, &t.display})
        column->emplace_back();
    return row;
}

void TradeTables::ClearTradeTable(int n) {
    if (!valid(n))
        return;
    // Columns keep their capacity: the incoming tables refill every cycle.
    TradeTable& t = table(n);
    t.type.clear();
    for (auto* column :
         {&t.serial, &t.Title, &t.GameName, &t.ServerName, &t.Category, &t.Price, &t.Name, &t.Phone, &t.display})
        column->clear();
}

} // namespace brimlo::trade
