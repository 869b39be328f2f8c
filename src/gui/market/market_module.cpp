#include "market/market_module.h"

#include "app/main_view.h"
#include "base/codes.h"
#include "common/dialogs.h"
#include "common/qt_text.h"
#include "market/auto_registration_tab.h"
#include "market/market_dialog.h"
#include "market/registration_sender.h"

#include <QPushButton>

#include <ctime>

namespace brimlo::gui {

MarketModule::MarketModule(app::MainView& view, QWidget* dialogParent)
    : m_view(view), m_dialogParent(dialogParent),
      m_auto(*this, [this](const market::AutoRegEntry& e) { return sendEntry(e); },
             [] { return static_cast<long long>(std::time(nullptr)); }) {
    m_auto.changed = [this] {
        if (m_dialog)
            m_dialog->autoRegistration().refreshGrid();
    };
    m_view.setMarketSeam(this);
}

MarketModule::~MarketModule() {
    m_view.setMarketSeam(nullptr);
    delete m_dialog.data();
}

void MarketModule::setGames(std::vector<GameChoice> games) {
    m_games = std::move(games);
    if (m_dialog) {
        m_dialog->registration().fields().setGames(m_games);
        m_dialog->autoRegistration().fields().setGames(m_games);
    }
}

market::MemberValues MarketModule::member() const {
    const agent::Member& m = m_view.member();
    return {std::string(m.OTP.view()), std::string(m.UserID.view()), std::string(m.Store.view())};
}

int MarketModule::sendEntry(const market::AutoRegEntry& e) {
    const std::string body = market::registrationBody(member(), e.item, nullptr);
    if (body.empty())
        return code::BodyTooLong;
    return market::BusinessSendAutoRegData(m_view.business(), body, e.item.images[0], e.item.images[1],
                                           e.item.images[2]);
}

int MarketModule::RunAutoRegTimer() {
    return m_auto.RunAutoRegTimer();
}

int MarketModule::autoRegisterAfterLogin() {
    m_auto.autoRegisterAfterLogin(std::string(m_view.member().UserID.view()));
    return 0;
}

void MarketModule::clearPerLoginData() {
    // The window shows the member's lists and balances: it goes with the
    // login. The entries stay for the same member's next login.
    if (m_dialog)
        m_dialog->close();
}

void MarketModule::openMarketplaceDialog() {
    if (m_dialog)
        return;
    m_dialog = new MarketDialog(m_auto, m_dialogParent);
    RegistrationTab& reg = m_dialog->registration();
    reg.fields().setGames(m_games);
    m_dialog->autoRegistration().fields().setGames(m_games);
    const base::Config& c = m_view.config();
    reg.setRates({c.m1, c.m2, c.s1, c.s2, c.tab, c.icon});
    reg.fields().setMemberHasStore(!m_view.member().Store.view().empty());
    m_dialog->autoRegistration().fields().setMemberHasStore(!m_view.member().Store.view().empty());
    QObject::connect(&reg, &RegistrationTab::registerRequested, m_dialog, [this] { registerItem(); });
    m_dialog->show();
}

void MarketModule::registerItem() {
    if (!m_dialog || m_view.exchangeInProgress())
        return;
    RegistrationTab& reg = m_dialog->registration();
    // Once at a time: a second click while the first is under way would
    // register the same goods twice.
    reg.registerButton()->setEnabled(false);
    const agent::Member& m = m_view.member();
    const base::Config& c = m_view.config();
    QPointer<MarketDialog> dialog = m_dialog;
    market::registerItem(reg.form(), reg, m_view.business(), member(), {c.m1, c.m2, c.s1, c.s2, c.tab, c.icon},
                         {m.Mileage, m.SPoint}, nullptr);
    if (!dialog)
        return;
    reg.registerButton()->setEnabled(true);
    reg.refresh();
}

void MarketModule::messageBox(const std::string& text) {
    QWidget* parent = m_dialog ? static_cast<QWidget*>(&m_dialog->autoRegistration()) : m_dialogParent.data();
    Dialogs::information(parent, fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void MarketModule::focus(market::Field field) {
    if (m_dialog)
        m_dialog->autoRegistration().focus(field);
}

} // namespace brimlo::gui
