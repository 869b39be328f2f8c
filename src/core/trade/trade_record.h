#pragma once

#include "text/cp949.h"
#include "text/fixed_string.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brimlo::trade {

// The working record of one parsed trade (or concern) reply. The widths are
// the ones the server's values are cut to; 512 bytes in all.
struct TradeRecord {
    std::int32_t type = 0; // 1 concern, 2 sell, 3 buy
    std::int32_t kind = 0; // 0 concern, else the step 1 to 3
    std::int32_t serial = 0;
    text::FixedString<256> Title;
    text::FixedString<50> GameName;
    text::FixedString<50> ServerName;
    text::FixedString<50> Category;
    text::FixedString<30> Price;
    text::FixedString<11> SFCode;
    text::FixedString<11> BFCode;
    text::FixedString<20> Name;
    text::FixedString<22> Phone;
};
static_assert(sizeof(TradeRecord) == 512, "the record keeps its 512-byte layout");

inline constexpr int kTypeConcern = 1;
inline constexpr int kTypeSell = 2;
inline constexpr int kTypeBuy = 3;

// The seven record kinds by their frame type.
struct RecordKind {
    int frameType;
    int type;
    int kind;
    const char* name; // RES_CONCERN, RES_SELLSTEP1 ...
};
inline constexpr RecordKind kRecordKinds[] = {
    {0x26, 1, 0, "RES_CONCERN"},   {0x27, 2, 1, "RES_SELLSTEP1"}, {0x28, 2, 2, "RES_SELLSTEP2"},
    {0x29, 2, 3, "RES_SELLSTEP3"}, {0x2A, 3, 1, "RES_BUYSTEP1"},  {0x2B, 3, 2, "RES_BUYSTEP2"},
    {0x2C, 3, 3, "RES_BUYSTEP3"},
};

// The incoming table (9 to 16) a sell or buy record goes to; 0 for any other
// pair. Step 2 splits by whether the counterpart's phone was released.
int incomingTableFor(int type, int kind, bool phoneEmpty);

using text::cutCp949;

// Display texts (CP949). Short and long forms for trades, one for concern
// items. The price is shown with thousands separators.
std::string tradeDisplayText(const TradeRecord& record);
std::string concernDisplayText(const TradeRecord& record);

} // namespace brimlo::trade
