/*
 * Builds the market search tab from a search type, side and page size row, a game/server/kind row
 * for selective searches, a favourites list of saved searches, paging links and a seven-column
 * result grid. Game and server combos keep the raw CP949 names as item data, and the converted
 * text is for display only. query turns the widgets into a market::SearchQuery for
 * searchRequested. showResults and showFavourites pull what the MarketClient holds, so they must
 * be called after the client's data change. Paging and detail requests go out as signals for the
 * owner to act on.
 */
#include "market/search_tab.h"

#include "common/qt_text.h"
#include "text/cp949.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>

namespace brimlo::gui {

namespace {

// Game and server names arrive as CP949 bytes and are converted only for display.
QString fromCp949(const std::string& bytes) {
    return fromUtf8(text::fromCp949(bytes));
}

// Builds a QColor from a packed colour value through market's component helpers.
QColor windowsColour(std::uint32_t c) {
    return QColor(market::redOf(c), market::greenOf(c), market::blueOf(c));
}

// Paging links are flat, borderless buttons whose text colour shows whether that direction is
// available.
void colourLink(QPushButton* link, bool active) {
    const QColor c = windowsColour(market::MarketClient::linkColour(active));
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }").arg(c.name()));
}

} // namespace

SearchTab::SearchTab(market::MarketClient& client, market::GameLists& lists, QWidget* parent)
    : QWidget(parent), m_client(client), m_lists(lists), m_units(font()) {
    const DialogUnits& u = m_units;
    setObjectName(QStringLiteral("searchTab"));
    auto* typeLabel = new QLabel(QStringLiteral("검색타입선택"), this);
    typeLabel->setGeometry(u.rect(6, 8, 46, 10));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("searchType"));
    m_type->setGeometry(u.rect(54, 6, 60, 12));
    m_type->addItems({QStringLiteral("선택검색"), QStringLiteral("전체검색"), QStringLiteral("나만의검색")});
    m_sell = new QRadioButton(QStringLiteral("팝니다"), this);
    m_sell->setGeometry(u.rect(122, 7, 40, 10));
    m_buy = new QRadioButton(QStringLiteral("삽니다"), this);
    m_buy->setGeometry(u.rect(164, 7, 40, 10));
    auto* sides = new QButtonGroup(this);
    sides->addButton(m_sell);
    sides->addButton(m_buy);
    m_sell->setChecked(true);
    auto* sizeLabel = new QLabel(QStringLiteral("한 번에 검색할 수"), this);
    sizeLabel->setGeometry(u.rect(226, 8, 60, 10));
    m_pageSize = new QComboBox(this);
    m_pageSize->setGeometry(u.rect(290, 6, 36, 12));
    m_pageSize->addItems(
        {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50")});
    m_search = new QPushButton(QStringLiteral("검색"), this);
    m_search->setObjectName(QStringLiteral("searchButton"));
    m_search->setGeometry(u.rect(334, 5, 56, 14));

    auto* scopeLabel = new QLabel(QStringLiteral("게임/서버선택"), this);
    scopeLabel->setGeometry(u.rect(6, 26, 46, 10));
    m_allGames = new QRadioButton(QStringLiteral("모든 게임"), this);
    m_allGames->setGeometry(u.rect(54, 25, 44, 10));
    m_myGames = new QRadioButton(QStringLiteral("등록한 게임"), this);
    m_myGames->setGeometry(u.rect(100, 25, 50, 10));
    auto* scope = new QButtonGroup(this);
    scope->addButton(m_allGames);
    scope->addButton(m_myGames);
    m_myGames->setChecked(true);
    m_game = new QComboBox(this);
    m_game->setObjectName(QStringLiteral("searchGame"));
    m_game->setGeometry(u.rect(152, 24, 80, 12));
    m_server = new QComboBox(this);
    m_server->setObjectName(QStringLiteral("searchServer"));
    m_server->setGeometry(u.rect(236, 24, 80, 12));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("searchKind"));
    m_kind->setGeometry(u.rect(320, 24, 70, 12));
    // Widgets shown only for the selective search type, index 0; applyType hides them for the
    // other types.
    m_selective = {scopeLabel, m_allGames, m_myGames, m_game, m_server, m_kind};

    // The favourites list overlaps the selective row and is shown only for the third search type.
    m_favourites = new QListWidget(this);
    m_favourites->setObjectName(QStringLiteral("favourites"));
    m_favourites->setGeometry(u.rect(54, 22, 200, 30));
    m_favourites->hide();

    m_previous = new QPushButton(QStringLiteral("[이전페이지]"), this);
    m_previous->setObjectName(QStringLiteral("previousPage"));
    m_previous->setFlat(true);
    m_previous->setGeometry(u.rect(250, 56, 60, 10));
    m_next = new QPushButton(QStringLiteral("[다음페이지]"), this);
    m_next->setObjectName(QStringLiteral("nextPage"));
    m_next->setFlat(true);
    m_next->setGeometry(u.rect(314, 56, 60, 10));
    colourLink(m_previous, false);
    colourLink(m_next, false);

    m_grid = new QTableWidget(0, 7, this);
    m_grid->setObjectName(QStringLiteral("searchGrid"));
    m_grid->setGeometry(u.rect(6, 68, 386, 218));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("번호"), QStringLiteral("게임/서버"), QStringLiteral("구분"),
                                       QStringLiteral("물품내용"), QStringLiteral("판매가격"), QStringLiteral("종류"),
                                       QStringLiteral("등록일시")});
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The empty-results label is a child of the grid, 30 pixels from its top and as wide as the
    // grid is at construction.
    m_empty = new QLabel(QString::fromUtf8(market::kNoListingsText), m_grid);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setGeometry(0, 30, m_grid->width(), 20);
    m_empty->hide();

    // Changing the scope rebuilds the games, and changing the game rebuilds servers and kinds. The
    // scope radios share one exclusive group, so m_allGames toggles on either switch.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { applyType(); });
    connect(m_allGames, &QRadioButton::toggled, this, [this] { reloadGames(); });
    connect(m_game, &QComboBox::currentIndexChanged, this, [this] { fillServers(); });
    // The query is read from the widgets at click time.
    connect(m_search, &QPushButton::clicked, this, [this] { emit searchRequested(query()); });
    connect(m_next, &QPushButton::clicked, this, &SearchTab::nextRequested);
    connect(m_previous, &QPushButton::clicked, this, &SearchTab::previousRequested);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row) { emit detailRequested(row); });
    // A right click selects the row under the cursor and opens its menu. A click below the last
    // row gives -1 and shows nothing. The menu deletes itself when closed.
    connect(m_grid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const int row = m_grid->rowAt(pos.y());
        if (row < 0)
            return;
        m_grid->selectRow(row);
        if (QMenu* menu = buildMenu(row, this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_grid->viewport()->mapToGlobal(pos));
        }
    });
    reloadGames();
}

// Returns a new menu owned by parent, or nullptr for a row outside the grid. Its single action
// emits detailRequested for that row.
QMenu* SearchTab::buildMenu(int row, QWidget* parent) {
    if (row < 0 || row >= m_grid->rowCount())
        return nullptr;
    auto* menu = new QMenu(QStringLiteral("SEARCH"), parent);
    QAction* detail = menu->addAction(QStringLiteral("상세보기(&D)"));
    connect(detail, &QAction::triggered, this, [this, row] { emit detailRequested(row); });
    return menu;
}

// Shows the widgets of the chosen search type. Choosing the saved-search type with no favourites
// shows a message and falls back to index 0: the index is reset with signals blocked, and
// applyType then runs once more for index 0, which cannot recurse again.
void SearchTab::applyType() {
    const int type = m_type->currentIndex();
    if (type == 2 && m_client.favourites().empty()) {
        if (messageBox)
            messageBox(market::kNoFavouritesText);
        QSignalBlocker block(m_type);
        m_type->setCurrentIndex(0);
        applyType();
        return;
    }
    for (QWidget* w : m_selective)
        w->setVisible(type == 0);
    m_favourites->setVisible(type == 2);
}

// Rebuilds the game combo with its signals blocked and calls fillServers directly instead. With
// all games checked, every named game from allGames comes first; the member's gameChoices are
// appended in both cases. The previous selection is restored by its display text, else the first
// entry is selected.
void SearchTab::reloadGames() {
    QSignalBlocker block(m_game);
    const QString previous = m_game->currentText();
    m_game->clear();
    if (m_allGames->isChecked())
        for (const market::GameRecord& g : m_lists.allGames())
            if (!g.name.empty())
                m_game->addItem(fromCp949(g.name), QByteArray::fromStdString(g.name));
    for (const market::GameRecord* g : m_lists.gameChoices())
        m_game->addItem(fromCp949(g->name), QByteArray::fromStdString(g->name));
    // The placeholder has no item data, so fillServers and query see an empty game.
    if (m_game->count() == 0)
        m_game->addItem(QString::fromUtf8(market::kNoGamesText));
    const int again = m_game->findText(previous);
    m_game->setCurrentIndex(again >= 0 ? again : 0);
    fillServers();
}

// Lists the servers for the current game's raw name, scoped by the all-games radio. It then
// rebuilds the kinds as three fixed entries plus the game's money name when the game is found.
void SearchTab::fillServers() {
    QSignalBlocker block(m_server);
    m_server->clear();
    const QByteArray game = m_game->currentData().toByteArray();
    if (!game.isEmpty())
        for (const market::ServerRecord* s : m_lists.serverChoices(game.toStdString(), m_allGames->isChecked()))
            m_server->addItem(fromCp949(s->name), QByteArray::fromStdString(s->name));
    if (m_server->count() == 0)
        m_server->addItem(QString::fromUtf8(market::kNoServersText));
    QSignalBlocker kinds(m_kind);
    const int kind = m_kind->currentIndex();
    m_kind->clear();
    m_kind->addItems({QStringLiteral("물품전체"), QStringLiteral("아이템"), QStringLiteral("계정")});
    if (const market::GameRecord* g = game.isEmpty() ? nullptr : m_lists.findGame(game.toStdString()))
        m_kind->addItem(fromCp949(g->moneyName));
    // The previous kind index is kept only while still in range. Index 3, the money kind, survives
    // only if the new game adds it; a game that is not found leaves three items, so index 3 falls
    // back to 0.
    m_kind->setCurrentIndex(kind >= 0 && kind < m_kind->count() ? kind : 0);
}

market::SearchQuery SearchTab::query() const {
    market::SearchQuery q;
    const QString count = m_pageSize->currentText();
    // Saved search: the selected favourite supplies its own query for page 1 with the chosen page
    // size. Without a valid selected row the code goes on and builds a selective query from the
    // hidden combos.
    if (m_type->currentIndex() == 2) {
        const int row = m_favourites->currentRow();
        const auto& favourites = m_client.favourites();
        if (row >= 0 && row < static_cast<int>(favourites.size()))
            return favourites[static_cast<std::size_t>(row)].query(1, count.toStdString());
    }
    // Side is 'S' for sale and 'B' for purchase; count is the chosen page size text, 10 to 50.
    q.type = m_sell->isChecked() ? 'S' : 'B';
    q.count = count.toStdString();
    if (m_type->currentIndex() == 1) {
        q.searchType = market::SearchType::All;
        return q;
    }
    // Game and server are the raw CP949 names from item data, empty when a placeholder is
    // selected. The kind index maps through itemTypeOfKind.
    q.searchType = market::SearchType::Selective;
    q.game = m_game->currentData().toByteArray().toStdString();
    q.server = m_server->currentData().toByteArray().toStdString();
    q.itemType = market::itemTypeOfKind(m_kind->currentIndex());
    return q;
}

// Rebuilds the list only when the client reports a change, selects the first entry so query has a
// row, and then acknowledges through favouritesShown.
void SearchTab::showFavourites() {
    if (!m_client.favouritesChanged())
        return;
    m_favourites->clear();
    for (const market::Favourite& f : m_client.favourites())
        m_favourites->addItem(fromUtf8(f.caption()));
    if (m_favourites->count() > 0)
        m_favourites->setCurrentRow(0);
    m_client.favouritesShown();
}

// Replaces the grid with the client's rows, one cell per column in the fixed column order, each
// with the row's background colour. A non-zero icon character becomes the tooltip of the number
// cell.
void SearchTab::showResults() {
    const std::vector<market::SearchRow> rows = m_client.rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const market::SearchRow& row = rows[static_cast<std::size_t>(r)];
        const std::string cells[] = {row.number, row.gameServer, row.marks, row.title, row.price, row.kind, row.date};
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(fromUtf8(cells[c]));
            item->setBackground(windowsColour(row.background));
            m_grid->setItem(r, c, item);
        }
        if (row.icon)
            m_grid->item(r, 0)->setToolTip(QString(QLatin1Char(row.icon)));
    }
    // The empty label appears only when there are no rows, both the last query and the paging have
    // a page of at least 1, and the results report done; a page below 1 or unfinished results keep
    // it hidden.
    m_empty->setVisible(rows.empty() && m_client.lastQuery().page >= 1 && m_client.paging().page >= 1 &&
                        m_client.results().done());
    // Link colours follow the paging flags of the latest results.
    colourLink(m_next, m_client.paging().hasNext);
    colourLink(m_previous, m_client.paging().hasPrevious);
}

} // namespace brimlo::gui
