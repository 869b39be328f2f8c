/*
 * Joins the marketplace core and auto registration to the main view and the marketplace window.
 * The constructor builds MarketCore from the view's services, then registers the module as the
 * view's market seam and the message center's event seam; the destructor removes both and deletes
 * any open window. The window is created on demand and held in a QPointer: handlers that call into
 * the client or send a request copy it first and check it afterwards, since the window may be gone
 * by then. Auto-registration entries live here, not in the window, and are sent through
 * sendEntry(). Most window actions do nothing while the view reports an exchange in progress.
 */
#include "market/market_module.h"

#include "app/main_view.h"
#include "base/codes.h"
#include "common/dialogs.h"
#include "common/qt_text.h"
#include "common/ui_trace.h"
#include "market/auto_registration_tab.h"
#include "market/detail_dialog.h"
#include "market/market_dialog.h"
#include "market/registration_sender.h"
#include "market/search_tab.h"
#include "market/setup_tab.h"
#include "messages/message_center.h"
#include "text/cp949.h"

#include <QPushButton>
#include <QTabWidget>

#include <ctime>

namespace brimlo::gui {

// The entries get the module itself, a sender that builds and sends one entry, and a clock that
// returns std::time as long long.
MarketModule::MarketModule(app::MainView& view, messages::MessageCenter& messages, QWidget* dialogParent,
                           const QString& programDir)
    : m_view(view), m_dialogParent(dialogParent),
      m_auto(
          *this, [this](const market::AutoRegEntry& e) { return sendEntry(e); },
          [] { return static_cast<long long>(std::time(nullptr)); }),
      m_messages(messages), m_programDir(programDir) {
    market::MarketCoreOptions options;
    options.programDir = programDir.toStdString();
    m_core = std::make_unique<market::MarketCore>(
        market::MarketCoreDeps{view.business(), view.io(), view.connections(), view.errors(), view.status(), messages,
                               [&view] {
                                   return market::MemberIds{std::string(view.member().OTP.view()),
                                                            std::string(view.member().UserID.view())};
                               }},
        market::MarketCorePorts{*this, *this}, options);
    // A click on the bonus-point pop-up asks the event.
    m_messages.setEventSeam(&m_core->client());
    // With the window closed the entries change unseen; the grid is rebuilt when it opens.
    m_auto.changed = [this] {
        if (!m_dialog)
            return;
        m_dialog->autoRegistration().refreshGrid();
        m_dialog->traceControls();
    };
    m_view.setMarketSeam(this);
}

MarketModule::~MarketModule() {
    // Both seams are removed before the window is deleted, so neither the view nor the message
    // center keeps a pointer to this module.
    m_messages.setEventSeam(nullptr);
    m_view.setMarketSeam(nullptr);
    // data() is null when no window is open, and deleting null does nothing.
    delete m_dialog.data();
}

void MarketModule::setGames(std::vector<GameChoice> games) {
    // Kept so a window opened later gets the same choices.
    m_games = std::move(games);
    if (m_dialog) {
        m_dialog->registration().fields().setGames(m_games);
        m_dialog->autoRegistration().fields().setGames(m_games);
    }
}

void MarketModule::gamesFromLists() {
    const market::GameLists& lists = m_core->lists();
    std::vector<GameChoice> games;
    for (const market::GameRecord* g : lists.gameChoices()) {
        GameChoice c;
        // The records hold CP949 text; every name is converted before the tabs show it.
        c.info = {text::fromCp949(g->name), text::fromCp949(g->moneyName), text::fromCp949(g->partitionUnit),
                  text::fromCp949(g->unitLabel)};
        for (const market::ServerRecord* s : lists.serverChoices(g->name, false))
            c.servers.push_back(text::fromCp949(s->name));
        games.push_back(std::move(c));
    }
    setGames(std::move(games));
}

int MarketModule::LoadGameLists() {
    // The game choices are rebuilt whatever the load returns, and its code is passed on.
    const int rc = m_core->LoadGameLists();
    gamesFromLists();
    return rc;
}

bool MarketModule::gameInUse(std::string_view game) const {
    // The entries hold converted text, so the CP949 names are converted before comparing.
    return m_auto.uses(text::fromCp949(game));
}

bool MarketModule::serverInUse(std::string_view game, std::string_view server) const {
    return m_auto.uses(text::fromCp949(game), text::fromCp949(server));
}

void MarketModule::showMessage(const std::string& utf8Text) {
    messageBox(utf8Text);
}

void MarketModule::queryWaitingTime(const QString& serviceType) {
    if (!m_dialog || m_view.exchangeInProgress())
        return;
    const market::ItemValues& item = m_dialog->registration().form().item();
    // Without both a game and a server in the form, no request is sent.
    if (item.game.empty() || item.server.empty())
        return;
    // The request can outlast the window; the time is shown only if it returned 0 and the window
    // is still open.
    QPointer<MarketDialog> dialog = m_dialog;
    if (m_core->client().BusinessSendServiceTime(serviceType.toStdString(), text::toCp949(item.game),
                                                 text::toCp949(item.server)) == 0 &&
        dialog)
        dialog->registration().setWaitingTime(fromUtf8(m_core->client().serviceTimeMinutes()));
}

market::MemberValues MarketModule::member() const {
    const agent::Member& m = m_view.member();
    return {std::string(m.OTP.view()), std::string(m.UserID.view()), std::string(m.Store.view())};
}

int MarketModule::sendEntry(const market::AutoRegEntry& e) {
    const std::string body = market::registrationBody(member(), e.item, nullptr);
    // An empty body is returned as code::BodyTooLong and nothing is sent.
    if (body.empty())
        return code::BodyTooLong;
    return market::BusinessSendAutoRegData(m_view.business(), body, e.item.images[0], e.item.images[1],
                                           e.item.images[2]);
}

int MarketModule::RunAutoRegTimer() {
    return m_auto.RunAutoRegTimer();
}

int MarketModule::autoRegisterAfterLogin() {
    // Always returns 0.
    m_auto.autoRegisterAfterLogin(std::string(m_view.member().UserID.view()));
    return 0;
}

void MarketModule::clearPerLoginData() {
    // The window shows the member's lists and balances: it goes with the
    // login. The entries stay for the same member's next login.
    if (m_dialog)
        m_dialog->close();
    m_core->clearPerLoginData();
    // The member's game choices go with the login as well.
    setGames({});
}

void MarketModule::openMarketplaceDialog() {
    // One window at a time: a second call leaves the open one as it is.
    if (m_dialog)
        return;
    m_dialog = new MarketDialog(m_auto, m_core->lists(), m_core->client(), m_dialogParent);
    // Made with the window as context, so the connection ends when it is deleted.
    QObject::connect(&m_dialog->setup(), &SetupTab::selectionChanged, m_dialog, [this] {
        gamesFromLists();
        m_dialog->search().reloadGames();
    });
    wireSearch();
    RegistrationTab& reg = m_dialog->registration();
    reg.fields().setGames(m_games);
    m_dialog->autoRegistration().fields().setGames(m_games);
    const base::Config& c = m_view.config();
    reg.setRates({c.m1, c.m2, c.s1, c.s2, c.tab, c.icon});
    reg.fields().setMemberHasStore(!m_view.member().Store.view().empty());
    m_dialog->autoRegistration().fields().setMemberHasStore(!m_view.member().Store.view().empty());
    QObject::connect(&reg, &RegistrationTab::registerRequested, m_dialog, [this] { registerItem(); });
    QObject::connect(&reg, &RegistrationTab::waitingTimeWanted, m_dialog,
                     [this](const QString& type) { queryWaitingTime(type); });
    m_dialog->show();
}

void MarketModule::wireSearch() {
    SearchTab& tab = m_dialog->search();
    tab.messageBox = [this](const std::string& text) { messageBox(text); };
    market::MarketClient& client = m_core->client();
    // Each showing of the tab asks the member's favourite searches again.
    QObject::connect(m_dialog->tabs(), &QTabWidget::currentChanged, m_dialog, [this, &client](int index) {
        if (index != MarketDialog::kSearchTab || m_view.exchangeInProgress())
            return;
        // Sending can outlast the window; the favourites are shown only if it still exists.
        QPointer<MarketDialog> dialog = m_dialog;
        client.BusinessSendFavSearch();
        if (dialog)
            dialog->search().showFavourites();
    });
    // The client's code is not used; the tab shows whatever results the client now holds, then
    // retraces.
    auto after = [this](int) {
        if (!m_dialog)
            return;
        m_dialog->search().showResults();
        m_dialog->traceControls();
    };
    QObject::connect(&tab, &SearchTab::searchRequested, m_dialog, [this, &client, after](const market::SearchQuery& q) {
        if (!m_view.exchangeInProgress())
            after(client.startSearch(q));
    });
    QObject::connect(&tab, &SearchTab::nextRequested, m_dialog, [this, &client, after] {
        if (!m_view.exchangeInProgress())
            after(client.nextPage());
    });
    QObject::connect(&tab, &SearchTab::previousRequested, m_dialog, [this, &client, after] {
        if (!m_view.exchangeInProgress())
            after(client.previousPage());
    });
    QObject::connect(&tab, &SearchTab::detailRequested, m_dialog, [this](int row) { openDetail(row); });
}

void MarketModule::openDetail(int row) {
    if (!m_dialog || m_view.exchangeInProgress())
        return;
    market::MarketClient& client = m_core->client();
    QPointer<MarketDialog> parent = m_dialog;
    // A failed open or a window closed meanwhile opens nothing.
    if (client.openDetail(row) != 0 || !parent)
        return;
    DetailDialog detail(client.detailView(), client.detailPictures(), m_programDir, parent);
    // Copied before the modal loop so both handlers use this listing's serial and store page.
    const std::string serial = std::to_string(client.detail().serial);
    const std::string store = client.detailView().storeUrl;
    QObject::connect(&detail, &DetailDialog::tradePageRequested, &detail, [this, serial](const QString& page) {
        m_view.sitePages().OpenTradePage(page.toStdString(), serial);
    });
    QObject::connect(&detail, &DetailDialog::storePageRequested, &detail,
                     [this, store] { m_view.sitePages().OpenStorePage(store); });
    if (trace::enabled())
        trace::dialog(QString::fromUtf8(market::kDetailTitle),
                      fromUtf8(client.detailView().gameServer) +
                          QStringLiteral(" pictures=%1").arg(client.detailPictures().written()));
    // Blocks until the detail window closes; it is destroyed on return.
    Dialogs::exec(detail);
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
    // If the window closes during registration, reg no longer exists, so the check comes before
    // touching it again.
    QPointer<MarketDialog> dialog = m_dialog;
    market::registerItem(reg.form(), reg, m_view.business(), member(), {c.m1, c.m2, c.s1, c.s2, c.tab, c.icon},
                         {m.Mileage, m.SPoint},
                         [this](const char* type) { queryWaitingTime(QString::fromLatin1(type)); });
    if (!dialog)
        return;
    reg.registerButton()->setEnabled(true);
    reg.refresh();
}

void MarketModule::messageBox(const std::string& text) {
    // Messages sit over the auto tab when the window is open, otherwise over the parent widget,
    // which may be null.
    QWidget* parent = m_dialog ? static_cast<QWidget*>(&m_dialog->autoRegistration()) : m_dialogParent.data();
    Dialogs::information(parent, fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void MarketModule::focus(market::Field field) {
    // Without a window there is no field to focus.
    if (m_dialog)
        m_dialog->autoRegistration().focus(field);
}

} // namespace brimlo::gui
