#include "trade/trade_menu.h"

namespace brimlo::trade {

namespace {

struct MenuRow {
    bool decision, authCode, inputAuthCode, note, recStart, transfer, underTaking, complaint;
};

// Which actions make sense at each step of a trade.
constexpr MenuRow kRows[8] = {
    {false, false, false, false, false, false, false, true}, // 1 seller, waiting for payment
    {false, true, true, false, false, false, false, true},   // 2 seller, step 2 without contact data
    {false, false, false, true, true, true, false, true},    // 3 seller, step 2 with contact data
    {false, false, false, true, false, false, false, true},  // 4 seller, waiting for receipt
    {true, false, false, false, false, false, false, true},  // 5 buyer, must confirm payment
    {false, true, true, false, false, false, false, true},   // 6 buyer, step 2 without contact data
    {false, false, false, true, true, false, false, true},   // 7 buyer, step 2 with contact data
    {false, false, false, true, false, false, true, true},   // 8 buyer, must confirm receipt
};

} // namespace

bool tradeMenuItemEnabled(int table, int command) {
    if (table < 1 || table > 8)
        return false;
    const MenuRow& r = kRows[table - 1];
    switch (command) {
    case menu::Decision:
        return r.decision;
    case menu::AuthCode:
        return r.authCode;
    case menu::InputAuthCode:
        return r.inputAuthCode;
    case menu::Note:
        return r.note;
    case menu::RecStart:
        return r.recStart;
    case menu::Transfer:
        return r.transfer;
    case menu::UnderTaking:
        return r.underTaking;
    case menu::Complaint:
        return r.complaint;
    default:
        return false;
    }
}

void TradeMenuCommands::add(int command, Handler handler) {
    if (handler)
        m_handlers[command] = std::move(handler);
    else
        m_handlers.erase(command);
}

void TradeMenuCommands::remove(int command) {
    m_handlers.erase(command);
}

bool TradeMenuCommands::has(int command) const {
    return m_handlers.count(command) != 0;
}

int TradeMenuCommands::run(int command) const {
    auto it = m_handlers.find(command);
    if (it == m_handlers.end())
        return -1;
    // A copy: the handler may register or remove commands while it runs.
    Handler handler = it->second;
    return handler();
}

} // namespace brimlo::trade
