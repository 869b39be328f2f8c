#pragma once

#include "base/seams.h"
#include "market/auto_registration.h"
#include "market/market_dialog.h"
#include "market/registration_form.h"
#include "market/registration_tab.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace brimlo::app {
class MainView;
}

namespace brimlo::gui {



// The marketplace: owns the view's market state (auto registration lives
// here, not in the dialog, so entries keep running while the window is
// closed), implements the market seam and opens the marketplace window.
class MarketModule final : public base::MarketSeam, public market::RegistrationFormPort {
public:
    MarketModule(app::MainView& view, QWidget* dialogParent);
    ~MarketModule() override;
    Q_DISABLE_COPY_MOVE(MarketModule)

    MarketDialog* dialog() const { return m_dialog; }
    market::AutoRegistration& autoRegistration() { return m_auto; }
    // The member's games with their servers, as the tabs offer them.
    void setGames(std::vector<GameChoice> games);

    // base::MarketSeam
    int RunAutoRegTimer() override;
    int autoRegisterAfterLogin() override;
    void clearPerLoginData() override;
    void openMarketplaceDialog() override;

    // market::RegistrationFormPort, for the entries' own messages.
    void messageBox(const std::string& text) override;
    void focus(market::Field field) override;

private:
    market::MemberValues member() const;
    int sendEntry(const market::AutoRegEntry& entry);
    void registerItem();

    app::MainView& m_view;
    QPointer<QWidget> m_dialogParent;
    market::AutoRegistration m_auto;
    std::vector<GameChoice> m_games;
    QPointer<MarketDialog> m_dialog;
};

} // namespace brimlo::gui
