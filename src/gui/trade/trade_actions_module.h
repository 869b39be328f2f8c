#pragma once

#include "trade_actions/trade_actions.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace brimlo::app {
class MainView;
}

namespace brimlo::gui {

class TradeModule;

// The trade actions (payment, the authentication code, hand-over, receipt):
// owns their core object, answers its questions with the confirmation box
// and the code dialog, and registers their commands in the trade menu.
class TradeActionsModule final : public trade_actions::TradeActionsPort {
public:
    TradeActionsModule(app::MainView& view, TradeModule& trade, QWidget* window);
    ~TradeActionsModule() override;
    Q_DISABLE_COPY_MOVE(TradeActionsModule)

    trade_actions::TradeActions& actions() { return *m_actions; }

    // TradeActionsPort
    bool confirm(const std::string& question) override;
    std::optional<std::string> askAuthCode(int authMethod) override;

private:
    TradeModule& m_trade;
    QPointer<QWidget> m_window;
    std::unique_ptr<trade_actions::TradeActions> m_actions;
};

} // namespace brimlo::gui
