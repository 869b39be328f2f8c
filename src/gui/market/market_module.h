#pragma once

#include "base/seams.h"
#include "market/auto_registration.h"
#include "market/market_core.h"
#include "market/market_dialog.h"
#include "market/registration_form.h"
#include "market/registration_tab.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

namespace brimlo::app {
class MainView;
}
namespace brimlo::messages {
class MessageCenter;
}

namespace brimlo::gui {

// The marketplace: owns the view's market state (auto registration lives
// here, not in the dialog, so entries keep running while the window is
// closed), implements the market seam and opens the marketplace window.
class MarketModule final : public base::MarketSeam,
                           public market::RegistrationFormPort,
                           public market::MarketMessagePort,
                           public market::AutoRegUsagePort {
public:
    // `programDir`: where the updater drops a new catalogue.
    MarketModule(app::MainView& view, messages::MessageCenter& messages, QWidget* dialogParent,
                 const QString& programDir);
    ~MarketModule() override;
    Q_DISABLE_COPY_MOVE(MarketModule)

    MarketDialog* dialog() const { return m_dialog; }
    market::AutoRegistration& autoRegistration() { return m_auto; }
    market::MarketCore& core() { return *m_core; }
    // The member's games with their servers, as the tabs offer them.
    void setGames(std::vector<GameChoice> games);
    // The same, from the member's lists.
    void gamesFromLists();

    // base::MarketSeam
    int LoadGameLists() override;
    int RunAutoRegTimer() override;
    int autoRegisterAfterLogin() override;
    void clearPerLoginData() override;
    void openMarketplaceDialog() override;

    // market::RegistrationFormPort, for the entries' own messages.
    void messageBox(const std::string& text) override;
    void focus(market::Field field) override;
    // market::MarketMessagePort
    void showMessage(const std::string& utf8Text) override;
    // market::AutoRegUsagePort: what the entries use stays in the lists.
    bool gameInUse(std::string_view game) const override;
    bool serverInUse(std::string_view game, std::string_view server) const override;

private:
    void queryWaitingTime(const QString& serviceType);
    void wireSearch();
    void openDetail(int row);
    market::MemberValues member() const;
    int sendEntry(const market::AutoRegEntry& entry);
    void registerItem();

    app::MainView& m_view;
    QPointer<QWidget> m_dialogParent;
    market::AutoRegistration m_auto;
    std::unique_ptr<market::MarketCore> m_core;
    messages::MessageCenter& m_messages;
    std::vector<GameChoice> m_games;
    QString m_programDir;
    QPointer<MarketDialog> m_dialog;
};

} // namespace brimlo::gui
