/*
 * Gives the trade actions their dependencies, with this module as the port they ask questions
 * through. Their commands are registered on the trade menu for the module's lifetime, and the
 * destructor unregisters them.
 */
#include "trade/trade_actions_module.h"

#include "app/main_view.h"
#include "common/dialogs.h"
#include "common/qt_text.h"
#include "trade/auth_code_dialog.h"
#include "trade/trade_module.h"

namespace brimlo::gui {

TradeActionsModule::TradeActionsModule(app::MainView& view, TradeModule& trade, QWidget* window)
    : m_trade(trade), m_window(window) {
    // The member comes through a lambda, so each call reaches view.member() at that moment instead
    // of at construction.
    m_actions = std::make_unique<trade_actions::TradeActions>(
        trade_actions::TradeActionsDeps{view.business(), trade.trees(), view.errors(),
                                        [&view]() -> const agent::Member& { return view.member(); }, *this});
    m_actions->registerCommands(trade.menuCommands());
}

TradeActionsModule::~TradeActionsModule() {
    trade_actions::TradeActions::unregisterCommands(m_trade.menuCommands());
}

bool TradeActionsModule::confirm(const std::string& question) {
    // With no window, the confirm box is shown without a parent.
    return Dialogs::confirm(m_window ? m_window->window() : nullptr, fromUtf8(question));
}

std::optional<std::string> TradeActionsModule::askAuthCode(int authMethod) {
    AuthCodeDialog dialog(authMethod, m_window ? m_window->window() : nullptr);
    // Cancel and an empty code both return nullopt, so callers handle a single "no code" case.
    if (Dialogs::exec(dialog) != QDialog::Accepted || dialog.code().isEmpty())
        return std::nullopt;
    return toUtf8(dialog.code());
}

} // namespace brimlo::gui
