/*
 * Maps sell and buy steps to their incoming tables and builds the CP949 texts shown for a record.
 * Both texts show the price grouped with commas, unlike the raw Price kept in the tables.
 */
#include "trade/trade_record.h"

#include "text/cp949.h"
#include "text/price.h"

namespace brimlo::trade {

int incomingTableFor(int type, int kind, bool phoneEmpty) {
    int base = 0;
    if (type == kTypeSell)
        base = 8;
    else if (type == kTypeBuy)
        base = 12;
    else
        return 0;
    switch (kind) {
    case 1:
        return base + 1;
    case 2:
        // Example: a buy at step 2 with an empty phone gives 12 + 2 = 14, the incoming table of
        // buyer table 6.
        return base + (phoneEmpty ? 2 : 3);
    case 3:
        return base + 4;
    default:
        return 0;
    }
}

namespace {

std::string priceWithCommas(const TradeRecord& r) {
    // The price field holds at most 29 bytes; the separated form is built
    // in a growing string, so even the longest price keeps all its digits.
    std::string price = r.Price.str();
    // The result code is ignored, so text that cannot be grouped is shown exactly as received.
    text::FormatPriceWithCommas(price);
    return price;
}

} // namespace

std::string tradeDisplayText(const TradeRecord& r) {
    const std::string price = priceWithCommas(r);
    // Without a name, the short form leaves out the contact fields and both codes.
    if (r.Name.empty())
        return text::formatCp949("[%d]%s/%s/%s원", r.serial, r.GameName.c_str(), r.ServerName.c_str(), price.c_str());
    return text::formatCp949("[%d]%s/%s/%s원/%s/%s/판매%s/구매%s", r.serial, r.GameName.c_str(), r.ServerName.c_str(),
                             price.c_str(), r.Name.c_str(), r.Phone.c_str(), r.SFCode.c_str(), r.BFCode.c_str());
}

std::string concernDisplayText(const TradeRecord& r) {
    const std::string price = priceWithCommas(r);
    return text::formatCp949("[%d]%s/%s/%s/%s원", r.serial, r.GameName.c_str(), r.ServerName.c_str(),
                             r.Category.c_str(), price.c_str());
}

} // namespace brimlo::trade
