#include "market/market_dialog.h"

#include "market/auto_registration_tab.h"
#include "market/registration_tab.h"

#include <QLabel>
#include <QTabWidget>

namespace brimlo::gui {

MarketDialog::MarketDialog(market::AutoRegistration& entries, QWidget* parent)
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
    // The lists and the search come with their own module; until then their
    // tabs are there but cannot be chosen.
    m_tabs->addTab(new QLabel(m_tabs), QStringLiteral("게임/서버등록"));
    m_tabs->addTab(new QLabel(m_tabs), QStringLiteral("물품검색"));
    m_tabs->setTabEnabled(kSetupTab, false);
    m_tabs->setTabEnabled(kSearchTab, false);
}

} // namespace brimlo::gui
