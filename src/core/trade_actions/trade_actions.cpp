/*
 * Carries out the trade menu's commands that move a chosen trade to its next step. Each command
 * takes the member's choice from the trees when it starts and turns it into a serial through
 * serialOfChosen, reporting any failure to the error sink. It then makes one Business exchange
 * whose body opens with the OTP, UserID and serial. Decision, UnderTaking and Transfer ask for
 * confirmation first and look the serial up again once the box closes. AuthCode sends its request
 * and then goes straight on to code entry for the same trade; registerCommands and
 * unregisterCommands add and remove the five commands by menu id.
 */
#include "trade_actions/trade_actions.h"

#include "net/message_io.h"
#include "net/tag_value_reader.h"
#include "text/cp949.h"

#include <algorithm>

namespace brimlo::trade_actions {

namespace {
constexpr const char* kDecisionQuestion = "결제확인 하시겠습니까?";
constexpr const char* kUnderTakingQuestion = "인수확인을 하시겠습니까?";
constexpr const char* kTransferQuestion = "인계확인을 하시겠습니까?";

// An empty string counts as not all digits, so an empty typed code is never sent.
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

// Tables 5 to 8 are the buy tables; any lower value, including 0 for no table, gives 'S'.
char businessType(int table) {
    return table >= 5 ? 'B' : 'S';
}

TradeActions::TradeActions(TradeActionsDeps deps) : m_d(std::move(deps)) {}

// The serial comes last so that callers can append further tags, e.g.
// "<OTP>…<UserID>…<Serial#>123<BusinessType>S".
std::string TradeActions::head(const std::string& serial) const {
    const agent::Member& m = m_d.member();
    return "<OTP>" + m.OTP.str() + "<UserID>" + m.UserID.str() + "<Serial#>" + serial;
}

// Any non-zero code from the trees is reported under the action's own name and report code, then
// passed back so the command ends with it.
int TradeActions::serialOf(const Action& action, const trade::ChosenTrade& chosen, std::string& serial) {
    const int rc = m_d.trees.serialOfChosen(chosen, serial);
    if (rc != 0)
        m_d.errors.SendError(action.reportCode,
                             text::format("%s: failure in GetSerialNumberFromTree. ret=[%d]", action.name, rc));
    return rc;
}

int TradeActions::send(const Action& action, std::string body) {
    business::BusinessRequest request;
    request.type = action.type;
    request.body = std::move(body);
    request.operation = action.name;
    request.reportCode = action.reportCode;
    request.sendFailed = business::commErrorNotice();
    return m_d.business.exchange(request);
}

int TradeActions::confirmed(const Action& action, const char* question) {
    // The trade is taken now: the box lets cycles run, which may rebuild
    // the tree under it.
    const trade::ChosenTrade chosen = m_d.trees.chosenTrade();
    std::string serial;
    // Looking the serial up before the box means a trade that is already gone fails at once,
    // without asking the member.
    if (int rc = serialOf(action, chosen, serial); rc != 0)
        return rc;
    // Cancelling returns 0 and sends nothing.
    if (!m_d.port.confirm(question))
        return 0;
    // The second lookup catches a trade that left the table or moved to another step while the box
    // was open.
    if (int rc = serialOf(action, chosen, serial); rc != 0)
        return rc;
    return send(action, head(serial));
}

int TradeActions::OnMenuDecision() {
    return confirmed({"OnMenuDecision", net::msg::Decision, report::Decision}, kDecisionQuestion);
}

int TradeActions::OnMenuUnderTaking() {
    return confirmed({"OnMenuUnderTaking", net::msg::UnderTaking, report::UnderTaking}, kUnderTakingQuestion);
}

int TradeActions::OnMenuTransfer() {
    return confirmed({"OnMenuTransfer", net::msg::Transfer, report::Transfer}, kTransferQuestion);
}

int TradeActions::OnMenuAuthCode() {
    const Action action{"OnMenuAuthCode", net::msg::AuthCode, report::AuthCode};
    const trade::ChosenTrade chosen = m_d.trees.chosenTrade();
    std::string serial;
    if (int rc = serialOf(action, chosen, serial); rc != 0)
        return rc;
    // For example, a trade from sell table 2 and AuthMethod 1 gives head +
    // "<BusinessType>S<Method>1".
    const std::string body = head(serial) + "<BusinessType>" + businessType(chosen.table) +
                             text::format("<Method>%d", m_d.member().AuthMethod);
    const int rc = send(action, body);
    // A refused or unsent request ends here, before the code dialog opens.
    if (rc != 0)
        return rc;
    // The code is on its way: the member types it in at once, for the same
    // trade.
    return inputAuthCode(chosen);
}

int TradeActions::OnMenuInputAuthCode() {
    return inputAuthCode(m_d.trees.chosenTrade());
}

int TradeActions::inputAuthCode(const trade::ChosenTrade& chosen) {
    const Action action{"OnMenuInputAuthCode", net::msg::InputAuthCode, report::InputAuthCode};
    std::string serial;
    if (int rc = serialOf(action, chosen, serial); rc != 0)
        return rc;
    const std::optional<std::string> typed = m_d.port.askAuthCode(m_d.member().AuthMethod);
    // The dialog takes digits only; anything else could only be refused
    // by the server, so it is not sent.
    if (!typed || !allDigits(*typed))
        return 0;
    // The dialog lets cycles run, so the trade is found again before its code is sent.
    if (int rc = serialOf(action, chosen, serial); rc != 0)
        return rc;
    // The code is zero-padded to five digits, e.g. "42" is sent as "00042".
    const std::string body = head(serial) + text::format("<AuthCode>%05d", net::toInt(*typed)) + "<BusinessType>" +
                             businessType(chosen.table);
    return send(action, body);
}

void TradeActions::registerCommands(trade::TradeMenuCommands& commands) {
    using namespace trade::menu;
    commands.add(Decision, [this] { return OnMenuDecision(); });
    commands.add(AuthCode, [this] { return OnMenuAuthCode(); });
    commands.add(InputAuthCode, [this] { return OnMenuInputAuthCode(); });
    commands.add(UnderTaking, [this] { return OnMenuUnderTaking(); });
    commands.add(Transfer, [this] { return OnMenuTransfer(); });
}

void TradeActions::unregisterCommands(trade::TradeMenuCommands& commands) {
    using namespace trade::menu;
    for (int id : {Decision, AuthCode, InputAuthCode, UnderTaking, Transfer})
        commands.remove(id);
}

} // namespace brimlo::trade_actions
