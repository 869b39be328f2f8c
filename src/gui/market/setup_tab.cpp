/*
 * Moves games and servers between the full catalogue on the left and the member's own selection on
 * the right, both held by the shared GameLists. The two SideList trees are drag partners whose
 * drops only signal; SetupTab::move then reads the source list's selection, asks GameLists to move
 * those indexes, and refills both sides from the lists. The radio buttons switch between game mode
 * and server mode, and in server mode the game combo picks whose servers are listed. Each item
 * keeps its position in its side's list under Qt::UserRole, and that position is what a move
 * passes back.
 */
#include "market/setup_tab.h"

#include "common/qt_text.h"
#include "text/cp949.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

namespace brimlo::gui {

namespace {

// Names arrive as CP949 bytes and are turned into UTF-8 before becoming a QString for display.
QString fromCp949(const std::string& bytes) {
    return fromUtf8(text::fromCp949(bytes));
}

} // namespace

// The list drags its selected items with a move action, but no drop indicator is shown because
// where an item lands is decided by fill, not by the drop position.
SideList::SideList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// Only a drag coming from the partner list is accepted. The extra partner test matters when no
// partner is set, since an outside drag with a null source would otherwise match the null partner.
void SideList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == partner && partner)
        event->acceptProposedAction();
    else
        event->ignore();
}

// This repeats the enter test on every move over the list, so the cursor keeps showing whether a
// drop would be taken.
void SideList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == partner && partner)
        event->acceptProposedAction();
    else
        event->ignore();
}

void SideList::dropEvent(QDropEvent* event) {
    // The move is the lists' to make: the partner's selection is what goes.
    event->setDropAction(Qt::IgnoreAction);
    // Because the drop is accepted as IgnoreAction, the dragging view does not remove its items;
    // the lists only change through move and fill.
    event->accept();
    // The signal carries no items; the receiver reads the partner's current selection, which is
    // what was dragged.
    if (event->source() == partner && partner)
        emit droppedFromPartner();
}

SetupTab::SetupTab(market::GameLists& lists, QWidget* parent) : QWidget(parent), m_lists(lists), m_units(font()) {
    const DialogUnits& u = m_units;
    setObjectName(QStringLiteral("setupTab"));
    m_gameMode = new QRadioButton(QStringLiteral("게임설정"), this);
    m_gameMode->setGeometry(u.rect(8, 8, 50, 10));
    m_serverMode = new QRadioButton(QStringLiteral("서버설정"), this);
    m_serverMode->setGeometry(u.rect(62, 8, 50, 10));
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_gameMode);
    modes->addButton(m_serverMode);
    m_gameMode->setChecked(true);
    m_gameLabel = new QLabel(QStringLiteral("게임 선택"), this);
    m_gameLabel->setGeometry(u.rect(130, 9, 40, 10));
    m_game = new QComboBox(this);
    m_game->setObjectName(QStringLiteral("setupGame"));
    m_game->setGeometry(u.rect(172, 7, 110, 12));

    m_leftTitle = new QLabel(this);
    m_leftTitle->setAlignment(Qt::AlignCenter);
    m_leftTitle->setGeometry(u.rect(8, 26, 160, 10));
    m_rightTitle = new QLabel(this);
    m_rightTitle->setAlignment(Qt::AlignCenter);
    m_rightTitle->setGeometry(u.rect(222, 26, 160, 10));
    m_left = new SideList(this);
    m_left->setObjectName(QStringLiteral("setupLeft"));
    m_left->setGeometry(u.rect(8, 38, 160, 240));
    m_right = new SideList(this);
    m_right->setObjectName(QStringLiteral("setupRight"));
    m_right->setGeometry(u.rect(222, 38, 160, 240));
    // Each list names the other as the only source whose drops it takes.
    m_left->partner = m_right;
    m_right->partner = m_left;

    // This builds the four move buttons in the middle column, placed by dialog-unit height.
    auto button = [this, &u](const char* caption, int y) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setGeometry(u.rect(176, y, 38, 14));
        return b;
    };
    m_add = button("추가 >", 100);
    m_addAll = button("모두 >>", 120);
    m_remove = button("< 삭제", 160);
    m_removeAll = button("<< 모두", 180);

    // The Side names where items come from: All moves left into the member's selection, Mine moves
    // back to the left; true moves every item rather than the selection.
    connect(m_add, &QPushButton::clicked, this, [this] { move(market::Side::All, false); });
    connect(m_addAll, &QPushButton::clicked, this, [this] { move(market::Side::All, true); });
    connect(m_remove, &QPushButton::clicked, this, [this] { move(market::Side::Mine, false); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { move(market::Side::Mine, true); });
    connect(m_left, &QTreeWidget::itemDoubleClicked, this, [this] { move(market::Side::All, false); });
    connect(m_right, &QTreeWidget::itemDoubleClicked, this, [this] { move(market::Side::Mine, false); });
    // A drop on the right list came from the left, so it moves from All; a drop on the left moves
    // from Mine.
    connect(m_right, &SideList::droppedFromPartner, this, [this] { move(market::Side::All, false); });
    connect(m_left, &SideList::droppedFromPartner, this, [this] { move(market::Side::Mine, false); });
    // In a two-button exclusive group the game button toggles on every mode change, so this one
    // connection covers both buttons.
    connect(m_gameMode, &QRadioButton::toggled, this, [this] { reload(); });
    // The game combo only matters in server mode, where both lists show the chosen game's servers.
    // fillGames blocks its signals, so refilling the combo does not trigger this.
    connect(m_game, &QComboBox::currentIndexChanged, this, [this] {
        if (serverMode()) {
            fill(m_left, market::Side::All, {});
            fill(m_right, market::Side::Mine, {});
            emit listsShown();
        }
    });
    reload();
}

bool SetupTab::serverMode() const {
    return m_serverMode->isChecked();
}

void SetupTab::fillGames() {
    // The blocker keeps clear and the refill from emitting currentIndexChanged, which would refill
    // the lists partway through.
    QSignalBlocker block(m_game);
    const QString previous = m_game->currentText();
    m_game->clear();
    for (const market::GameRecord* g : m_lists.gameChoices())
        m_game->addItem(fromCp949(g->name), QByteArray::fromStdString(g->name));
    // The placeholder row has no data, so fill then shows no servers and move returns at once.
    if (m_game->count() == 0)
        m_game->addItem(QString::fromUtf8(market::kNoGamesText));
    // The previously chosen game stays current if it is still offered; otherwise the first entry
    // becomes current, for example after that game left the member's selection.
    const int again = m_game->findText(previous);
    m_game->setCurrentIndex(again >= 0 ? again : 0);
}

void SetupTab::reload() {
    const bool servers = serverMode();
    m_gameLabel->setVisible(servers);
    m_game->setVisible(servers);
    m_leftTitle->setText(servers ? QStringLiteral("< 전 체 서 버 >") : QStringLiteral("< 전 체 게 임 >"));
    m_rightTitle->setText(servers ? QStringLiteral("< 등 록 한 서 버 >") : QStringLiteral("< 등 록 한 게 임 >"));
    const QString column = servers ? QStringLiteral("서버명") : QStringLiteral("게임명");
    m_left->setHeaderLabels({column});
    m_right->setHeaderLabels({column});
    fillGames();
    fill(m_left, market::Side::All, {});
    fill(m_right, market::Side::Mine, {});
    emit listsShown();
}

void SetupTab::fill(SideList* list, market::Side side, const QStringList& onTop) {
    list->clear();
    std::vector<std::pair<int, std::string>> rows; // index in its list, CP949 name
    // In game mode each entry of the side's game vector becomes a row carrying its position in
    // that vector.
    if (!serverMode()) {
        const auto& games = side == market::Side::All ? m_lists.allGames() : m_lists.myGames();
        for (std::size_t i = 0; i < games.size(); ++i)
            rows.emplace_back(static_cast<int>(i), games[i].name);
    } else {
        // In server mode serversOf yields positions into the side's server vector for the chosen
        // game, and those positions are also used to read the names.
        const QByteArray game = m_game->currentData().toByteArray();
        if (!game.isEmpty()) {
            const auto& servers = side == market::Side::All ? m_lists.allServers() : m_lists.myServers();
            for (int i : m_lists.serversOf(game.toStdString(), side))
                rows.emplace_back(i, servers[static_cast<std::size_t>(i)].name);
        }
    }
    // What has just moved in stands at the top, selected; the files keep
    // their sorted order all the same.
    const QSet<QString> moved(onTop.begin(), onTop.end());
    QList<QTreeWidgetItem*> top, rest;
    for (const auto& [index, name] : rows) {
        auto* item = new QTreeWidgetItem({fromCp949(name)});
        // This index must point into the same vector the side was filled from, because move hands
        // it back to GameLists.
        item->setData(0, Qt::UserRole, index);
        (moved.contains(item->text(0)) ? top : rest).push_back(item);
    }
    // For example, rows A, B, C with C on top are shown in the order C, A, B.
    list->addTopLevelItems(top + rest);
    // One selection of the whole block: item by item, each would merge
    // into the ranges already selected.
    if (!top.isEmpty()) {
        // With two moved names, model rows 0 and 1 are selected together, replacing any earlier
        // selection.
        QAbstractItemModel* model = list->model();
        list->selectionModel()->select(
            QItemSelection(model->index(0, 0), model->index(static_cast<int>(top.size()) - 1, 0)),
            QItemSelectionModel::ClearAndSelect);
    }
}

void SetupTab::move(market::Side from, bool all) {
    SideList* source = from == market::Side::All ? m_left : m_right;
    SideList* target = from == market::Side::All ? m_right : m_left;
    // In server mode with only the placeholder game, there is nothing to move.
    if (serverMode() && m_game->currentData().toByteArray().isEmpty())
        return;
    // Selecting everything lets the same loop below serve both the single and the whole moves.
    if (all)
        source->selectAll();
    std::vector<int> indexes;
    QStringList names;
    for (QTreeWidgetItem* item : source->selectedItems()) {
        // Indexes and names are collected before the lists change, because fill deletes these
        // items.
        indexes.push_back(item->data(0, Qt::UserRole).toInt());
        names << item->text(0);
    }
    // With nothing selected, the lists stay as they are and no signals go out.
    if (indexes.empty())
        return;
    if (serverMode())
        m_lists.moveServers(from, indexes);
    else
        m_lists.moveGames(from, indexes);
    // Moving games can change which games the combo offers, so it is rebuilt before the lists are
    // refilled.
    if (!serverMode())
        fillGames();
    // Refused items stay on their side, so they are never "on top" there.
    fill(target, from == market::Side::All ? market::Side::Mine : market::Side::All, names);
    // The source side is refilled without any highlighted names.
    fill(source, from, {});
    emit selectionChanged();
    emit listsShown();
}

} // namespace brimlo::gui
