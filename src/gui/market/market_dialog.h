#pragma once

#include "common/dialog_units.h"

#include <QDialog>

class QTabWidget;

namespace brimlo::market {
class AutoRegistration;
class GameLists;
class MarketClient;
} // namespace brimlo::market

namespace brimlo::gui {

class AutoRegistrationTab;
class RegistrationTab;
class SearchTab;
class SetupTab;

// The marketplace window: "물품등록", "자동등록", "게임/서버등록" and
// "물품검색". Modeless, one at a time; the view's market state outlives it.
class MarketDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarketDialog)
public:
    MarketDialog(market::AutoRegistration& entries, market::GameLists& lists, market::MarketClient& client,
                 QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    RegistrationTab& registration() const { return *m_registration; }
    AutoRegistrationTab& autoRegistration() const { return *m_auto; }
    SetupTab& setup() const { return *m_setup; }
    SearchTab& search() const { return *m_search; }

    static constexpr int kRegistrationTab = 0, kAutoTab = 1, kSetupTab = 2, kSearchTab = 3;

    // For scripted runs: where the shown tab's controls, rows and the tabs
    // are on the screen, and what the lists show.
    void traceControls();

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogUnits m_units;
    QTabWidget* m_tabs = nullptr;
    RegistrationTab* m_registration = nullptr;
    AutoRegistrationTab* m_auto = nullptr;
    SetupTab* m_setup = nullptr;
    SearchTab* m_search = nullptr;
};

} // namespace brimlo::gui
