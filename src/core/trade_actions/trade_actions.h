#pragma once

#include "agent/member.h"
#include "business/business_exchange.h"
#include "net/error_sink.h"
#include "trade/trade_menu.h"
#include "trade/trade_trees.h"

#include <functional>
#include <optional>
#include <string>

namespace brimlo::trade_actions {

// Error-report codes of the actions.
namespace report {
inline constexpr int Decision = 2189;
inline constexpr int AuthCode = 2190;
inline constexpr int InputAuthCode = 2191;
inline constexpr int Transfer = 2192;
inline constexpr int UnderTaking = 2193;
} // namespace report

// What the actions need of the screen.
class TradeActionsPort {
public:
    virtual ~TradeActionsPort() = default;
    // A question (UTF-8) with OK and 취소; true for OK.
    virtual bool confirm(const std::string& question) = 0;
    // The authentication-code dialog for the member's method (1: phone,
    // else e-mail); the digits typed, or nothing when the member cancels.
    virtual std::optional<std::string> askAuthCode(int authMethod) = 0;
};

struct TradeActionsDeps {
    business::BusinessExchange& business;
    trade::TradeTrees& trees;
    net::ErrorSink& errors;
    // The member of the current login (OTP, UserID, AuthMethod).
    std::function<const agent::Member&()> member;
    TradeActionsPort& port;
};

// The trade menu's actions that move a trade to its next step: payment,
// the authentication code, hand-over and receipt. Each acts on the trade
// the member chose when the command started, asks where it must, and makes
// one Business exchange.
class TradeActions {
public:
    explicit TradeActions(TradeActionsDeps deps);

    // Results: 0 when the server accepted it or the member cancelled;
    // otherwise the code the action ended with (already told and reported
    // as the rules say).
    int OnMenuDecision();
    int OnMenuAuthCode();
    int OnMenuInputAuthCode();
    int OnMenuUnderTaking();
    int OnMenuTransfer();

    // Puts the five commands into the trade menu, or takes them out.
    void registerCommands(trade::TradeMenuCommands& commands);
    static void unregisterCommands(trade::TradeMenuCommands& commands);

private:
    struct Action {
        const char* name;
        int type;
        int reportCode;
    };
    int confirmed(const Action& action, const char* question);
    int inputAuthCode(const trade::ChosenTrade& chosen);
    // The chosen trade's serial, or the failure, logged and reported.
    int serialOf(const Action& action, const trade::ChosenTrade& chosen, std::string& serial);
    int send(const Action& action, std::string body);
    std::string head(const std::string& serial) const;

    TradeActionsDeps m_d;
};

// "S" when the member sells (tables 1 to 4), "B" when the member buys.
char businessType(int table);

} // namespace brimlo::trade_actions
