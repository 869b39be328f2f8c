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

int dispatchTradeMenuCommand(TradeMenuSeam& seam, int command) {
    switch (command) {
    case menu::Decision:
        return seam.OnMenuDecision();
    case menu::AuthCode:
        return seam.OnMenuAuthCode();
    case menu::InputAuthCode:
        return seam.OnMenuInputAuthCode();
    case menu::Note:
        return seam.OnMenuNote();
    case menu::RecStart:
        return seam.OnBtnrecstart();
    case menu::Transfer:
        return seam.OnMenuTransfer();
    case menu::UnderTaking:
        return seam.OnMenuUnderTaking();
    case menu::Complaint:
        return seam.OnMenuComplaint();
    default:
        return -1;
    }
}

} // namespace brimlo::trade
