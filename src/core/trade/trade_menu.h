#pragma once

#include <functional>
#include <map>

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

// The trade menu's commands as the areas that own them register them: the
// trade actions, notes and complaints, recording. A command nobody has
// registered yet is shown grayed, never as an item that does nothing.
class TradeMenuCommands {
public:
    using Handler = std::function<int()>;
    // Replaces what `command` ran before.
    void add(int command, Handler handler);
    void remove(int command);
    bool has(int command) const;
    // Runs the command's handler; -1 for a command nobody registered.
    int run(int command) const;

private:
    std::map<int, Handler> m_handlers;
};

// Whether the trade menu offers `command` for a trade of `table` now: the
// step allows it and its owner has registered it.
inline bool tradeMenuItemAvailable(const TradeMenuCommands& commands, int table, int command) {
    return tradeMenuItemEnabled(table, command) && commands.has(command);
}

} // namespace brimlo::trade
