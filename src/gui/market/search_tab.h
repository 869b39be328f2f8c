#pragma once

#include "common/dialog_units.h"
#include "market/market_client.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace brimlo::gui {

// "물품검색": the three search types, the paging links and the result grid.
// The exchanges are the market client's; the tab builds the query from its
// controls and shows what came back.
class SearchTab final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchTab)
public:
    SearchTab(market::MarketClient& client, market::GameLists& lists, QWidget* parent = nullptr);

    QComboBox* typeBox() const { return m_type; }
    QRadioButton* sellButton() const { return m_sell; }
    QRadioButton* buyButton() const { return m_buy; }
    QRadioButton* allGamesButton() const { return m_allGames; }
    QComboBox* gameBox() const { return m_game; }
    QComboBox* serverBox() const { return m_server; }
    QComboBox* kindBox() const { return m_kind; }
    QComboBox* pageSizeBox() const { return m_pageSize; }
    QListWidget* favouriteList() const { return m_favourites; }
    QPushButton* searchButton() const { return m_search; }
    QPushButton* previousLink() const { return m_previous; }
    QPushButton* nextLink() const { return m_next; }
    QTableWidget* grid() const { return m_grid; }
    QLabel* emptyLabel() const { return m_empty; }
    // The "SEARCH" menu of a data row (null on none).
    QMenu* buildMenu(int row, QWidget* parent);

    // The member's games changed (setup tab, login).
    void reloadGames();
    // Shows the favourites the client holds when they changed.
    void showFavourites();
    // Shows the client's results and paging.
    void showResults();

    // Where a message box goes (the module's port).
    std::function<void(const std::string& text)> messageBox;

signals:
    void searchRequested(const market::SearchQuery& query);
    void nextRequested();
    void previousRequested();
    void detailRequested(int row);

private:
    void applyType();
    void fillServers();
    market::SearchQuery query() const;

    market::MarketClient& m_client;
    market::GameLists& m_lists;
    DialogUnits m_units;
    QComboBox* m_type = nullptr;
    QRadioButton* m_sell = nullptr;
    QRadioButton* m_buy = nullptr;
    QRadioButton* m_allGames = nullptr;
    QRadioButton* m_myGames = nullptr;
    QComboBox* m_game = nullptr;
    QComboBox* m_server = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_pageSize = nullptr;
    QListWidget* m_favourites = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_empty = nullptr;
    QList<QWidget*> m_selective;
};

} // namespace brimlo::gui
