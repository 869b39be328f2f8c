#include "market/market_dialog.h"

#include "market/auto_registration_tab.h"
#include "market/registration_tab.h"
#include "market/search_tab.h"
#include "market/setup_tab.h"

#include <QTabWidget>

namespace brimlo::gui {

MarketDialog::MarketDialog(market::AutoRegistration& entries, market::GameLists& lists, market::MarketClient& client,
                           QWidget* parent)
    : QDialog(parent), m_units(font()) {
    setObjectName(QStringLiteral("market"));
    setWindowTitle(QStringLiteral("물품 등록/검색"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(m_units.size(408, 318));

    m_tabs = new QTabWidget(this);
    m_tabs->setGeometry(m_units.rect(4, 4, 400, 310));
    m_registration = new RegistrationTab(m_tabs);
    m_auto = new AutoRegistrationTab(entries, m_tabs);
    m_tabs->addTab(m_registration, QStringLiteral("물품등록"));
    m_tabs->addTab(m_auto, QStringLiteral("자동등록"));
    m_setup = new SetupTab(lists, m_tabs);
    m_tabs->addTab(m_setup, QStringLiteral("게임/서버등록"));
    m_search = new SearchTab(client, lists, m_tabs);
    m_tabs->addTab(m_search, QStringLiteral("물품검색"));
}

} // namespace brimlo::gui
