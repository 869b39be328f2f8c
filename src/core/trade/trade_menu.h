#pragma once

namespace brimlo::trade {

// Command ids of the trade menu, in the order the menu lists them.
namespace menu {
inline constexpr int Decision = 32792;      // 결제확인
inline constexpr int AuthCode = 32794;      // 인증코드 받기
inline constexpr int InputAuthCode = 32795; // 인증코드 입력
inline constexpr int Note = 32811;          // 쪽지보내기
inline constexpr int RecStart = 32793;      // 녹화시작
inline constexpr int Transfer = 32789;      // 인계확인
inline constexpr int UnderTaking = 32790;   // 인수확인
inline constexpr int Complaint = 32791;     // 신고하기
} // namespace menu

// Whether the trade menu offers `command` for a trade of current table 1 to
// 8. A table outside 1 to 8 offers nothing.
bool tradeMenuItemEnabled(int table, int command);

// Where the trade menu's commands go. The trade actions, notes and
// recording fill these; until then a choice does nothing.
class TradeMenuSeam {
public:
    virtual ~TradeMenuSeam() = default;
    virtual int OnMenuDecision() { return 0; }
    virtual int OnMenuAuthCode() { return 0; }
    virtual int OnMenuInputAuthCode() { return 0; }
    virtual int OnMenuNote() { return 0; }
    // The menu's recording start behaves exactly like the record button.
    virtual int OnBtnrecstart() { return 0; }
    virtual int OnMenuTransfer() { return 0; }
    virtual int OnMenuUnderTaking() { return 0; }
    virtual int OnMenuComplaint() { return 0; }
};

// Routes a chosen command id; returns the operation's result, or -1 for an
// id that is not a trade-menu command.
int dispatchTradeMenuCommand(TradeMenuSeam& seam, int command);

} // namespace brimlo::trade
