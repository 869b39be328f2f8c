#pragma once

#include "base/seams.h"
#include "net/error_sink.h"
#include "trade/trade_record.h"
#include "trade/trade_tables.h"

#include <functional>
#include <string>
#include <string_view>

namespace brimlo::net {
class DispatchTable;
class TagValueLayout;
} // namespace brimlo::net

namespace brimlo::trade {

// The tags of a trade or concern reply: six always, then an optional group
// of four. Shared with the fuzz target and the reader benchmark so they read
// what the messenger reads.
const net::TagValueLayout& tradeRecordLayout();

// Reads the trade and concern replies of a cycle: trades into the incoming
// tables, concern items announced and kept as messages.
class TradeRecords {
public:
    TradeRecords(TradeTables& tables, net::ErrorSink& errors, base::MessageSeam& messages,
                 std::function<std::string()> now14 = {});

    // (type, kind) is (1, 0) for concern items, (2, 1..3) for sell steps and
    // (3, 1..3) for buy steps. Returns 0 or the code already reported.
    int ResConcernSellBuyProc(int type, int kind, std::string_view body);
    // Appends one sell or buy record to its incoming table.
    int StoreTradeRecord(int type, int kind, const TradeRecord& record);

    // The record of the last successful parse (kept for inspection).
    const TradeRecord& lastRecord() const { return m_record; }

private:
    TradeTables& m_tables;
    net::ErrorSink& m_errors;
    base::MessageSeam& m_messages;
    std::function<std::string()> m_now14;
    TradeRecord m_record;
};

// Registers the seven record kinds in the Agent dispatch table, each under a
// name that carries its kind in brackets so a failure report says which
// kind of record failed.
void registerTradeRecordHandlers(net::DispatchTable& agentHandlers, TradeRecords& records);

} // namespace brimlo::trade
