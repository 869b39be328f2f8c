/*
 * Parses trade and concern reply bodies into one working TradeRecord and routes it. Concern items
 * are announced and stored as timestamped messages; sell and buy steps become rows of the incoming
 * tables 9 to 16. registerTradeRecordHandlers binds each frame type of kRecordKinds to
 * ResConcernSellBuyProc with that kind's fixed type and kind. The tag count is checked against the
 * kind before any field is filled, and a failed check is reported through the error sink and its
 * code returned.
 */
#include "trade/trade_records.h"

#include "base/clock.h"
#include "base/codes.h"
#include "net/message_io.h"
#include "net/tag_value_reader.h"
#include "text/cp949.h"

namespace brimlo::trade {

namespace {

// Indices into the layout's tag list and into kTagNames; all three must keep this order.
enum Tag { Serial, Title, GameName, ServerName, Category, Price, SFCode, BFCode, Name, Phone };

} // namespace

// Six common tags always; the last four travel together or not at all.
const net::TagValueLayout& tradeRecordLayout() {
    // Built once on first use and shared by every caller.
    static const net::TagValueLayout l("ResConcernSellBuyProc",
                                       {{"Serial#"},
                                        {"Title"},
                                        {"GameName"},
                                        {"ServerName"},
                                        {"Category"},
                                        {"Price"},
                                        {"SFCode"},
                                        {"BFCode"},
                                        {"Name"},
                                        {"Phone"}},
                                       2052, 6);
    return l;
}

namespace {

constexpr std::string_view kTagNames[] = {"Serial#", "Title",  "GameName", "ServerName", "Category",
                                          "Price",   "SFCode", "BFCode",   "Name",       "Phone"};

// For example Price, a FixedString<30>, keeps at most 29 bytes of the value.
template <std::size_t N> void put(text::FixedString<N>& field, std::string_view value) {
    field.assign(cutCp949(value, N - 1));
}

// Reports 2077 with the given count and tag name and returns the same code, so the caller can pass
// it on as already reported.
int countMismatch(net::ErrorSink& errors, int count, std::string_view lastTag) {
    const std::string t(lastTag);
    errors.SendError(2077,
                     text::formatCp949("ResConcernSellBuyProc: Data의 delimiter 갯수가 맞지않다. DelimiterCount=[%d], "
                                       "Delimiter=[%s]",
                                       count, t.c_str()));
    return 2077;
}

} // namespace

TradeRecords::TradeRecords(TradeTables& tables, net::ErrorSink& errors, base::MessageSeam& messages,
                           std::function<std::string()> now14)
    : m_tables(tables), m_errors(errors), m_messages(messages), m_now14(std::move(now14)) {
    if (!m_now14)
        m_now14 = [] { return base::nowStamp14(); };
}

int TradeRecords::ResConcernSellBuyProc(int type, int kind, std::string_view body) {
    // Cleared first, so after a failed parse the record stays empty rather than holding the
    // previous reply.
    m_record = TradeRecord{};
    net::TagValues values;
    if (int rc = net::readTagValueBody(tradeRecordLayout(), body, m_errors, values); rc != 0)
        return rc;

    const int count = values.recognised();
    // The last byte of a body never closes a tag: a body that stops right
    // after <Price> or <Phone> has not delivered that value, so it counts one
    // tag short. A body therefore ends with a non-empty Price (six tags) or
    // a non-empty Phone (ten tags).
    if (count == 6 && values.value(Price).empty())
        return countMismatch(m_errors, 5, kTagNames[Category]);
    // For example, a ten-tag body with an empty Phone is reported as nine tags ending at Name.
    if (count == 10 && values.value(Phone).empty())
        return countMismatch(m_errors, 9, kTagNames[Name]);

    // Concern items and first steps carry no contact data; third steps
    // always do; second steps either way.
    bool allowed = false;
    // Example: a step 3 body with six tags fails below and is reported as count 6 ending at Price.
    if (kind == 0 || kind == 1)
        allowed = count == 6;
    else if (kind == 3)
        allowed = count == 10;
    else
        allowed = count == 6 || count == 10;
    if (!allowed)
        return countMismatch(m_errors, count, kTagNames[count - 1]);

    TradeRecord& r = m_record;
    r.type = type;
    r.kind = kind;
    r.serial = net::toInt(values.value(Serial));
    put(r.Title, values.value(Title));
    put(r.GameName, values.value(GameName));
    put(r.ServerName, values.value(ServerName));
    put(r.Category, values.value(Category));
    put(r.Price, values.value(Price));
    put(r.SFCode, values.value(SFCode));
    put(r.BFCode, values.value(BFCode));
    put(r.Name, values.value(Name));
    put(r.Phone, values.value(Phone));

    // Concern items get no table row; the announcement and the stored message use the same text.
    if (type == kTypeConcern && kind == 0) {
        const std::string text = concernDisplayText(r);
        m_messages.AnnounceArrival(text, 2);
        m_messages.storeMessage(code::ConcernMessage, m_now14(), text);
        return 0;
    }
    // Any other pair passes the checks but is kept nowhere beyond m_record.
    if ((type == kTypeSell || type == kTypeBuy) && kind >= 1 && kind <= 3)
        StoreTradeRecord(type, kind, r);
    return 0;
}

int TradeRecords::StoreTradeRecord(int type, int kind, const TradeRecord& r) {
    // A record without a phone goes to the step 2 table without contact data; for steps 1 and 3
    // the flag changes nothing.
    const int n = incomingTableFor(type, kind, r.Phone.empty());
    if (n == 0)
        return 0;
    std::string display = tradeDisplayText(r);
    // Every column first gets one empty row, so the assignments by index below keep the ten
    // columns the same length.
    const int row = m_tables.AppendTradeRow(n);
    if (row < 0)
        return 0;
    TradeTable& t = m_tables.table(n);
    const auto i = static_cast<std::size_t>(row);
    t.type[i] = static_cast<unsigned>(type);
    // Kept as decimal text, the form that the tree lookups hand back as the serial.
    t.serial[i] = std::to_string(r.serial);
    t.Title[i] = r.Title.str();
    t.GameName[i] = r.GameName.str();
    t.ServerName[i] = r.ServerName.str();
    t.Category[i] = r.Category.str();
    t.Price[i] = r.Price.str();
    // SFCode and BFCode get no column; they survive only inside the display text.
    t.Name[i] = r.Name.str();
    t.Phone[i] = r.Phone.str();
    t.display[i] = std::move(display);
    return 0;
}

// The lambdas hold records by reference, so records must outlive the dispatch table's use of them.
void registerTradeRecordHandlers(net::DispatchTable& agentHandlers, TradeRecords& records) {
    for (const RecordKind& k : kRecordKinds) {
        const int type = k.type;
        const int kind = k.kind;
        agentHandlers.set(
            k.frameType, std::string("ResConcernSellBuyProc[") + k.name + "]",
            [&records, type, kind](std::string_view body) { return records.ResConcernSellBuyProc(type, kind, body); });
    }
}

} // namespace brimlo::trade
