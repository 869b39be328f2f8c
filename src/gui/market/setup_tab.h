#pragma once

#include "common/dialog_units.h"
#include "market/game_lists.h"

#include <QTreeWidget>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace brimlo::gui {

// One side of the setup tab: a list the other side's items can be dragged
// onto. A drop from the other list asks for a move; the list never takes
// items in by itself.
class SideList final : public QTreeWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SideList)
public:
    explicit SideList(QWidget* parent);
    QTreeWidget* partner = nullptr;

signals:
    void droppedFromPartner();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// "게임/서버등록": moves games and servers between the catalogue (left) and
// the member's selection (right); the lists and their files follow each
// move at once.
class SetupTab final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetupTab)
public:
    SetupTab(market::GameLists& lists, QWidget* parent = nullptr);

    QRadioButton* gameModeButton() const { return m_gameMode; }
    QRadioButton* serverModeButton() const { return m_serverMode; }
    QComboBox* gameBox() const { return m_game; }
    SideList* leftList() const { return m_left; }
    SideList* rightList() const { return m_right; }
    QLabel* leftTitle() const { return m_leftTitle; }
    QLabel* rightTitle() const { return m_rightTitle; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* addAllButton() const { return m_addAll; }
    QPushButton* removeAllButton() const { return m_removeAll; }

    // Shows the lists as they are now (after a login, or another tab).
    void reload();

signals:
    // The member's selection changed: the other tabs' choices follow.
    void selectionChanged();
    // The lists show something else (mode, game, a move).
    void listsShown();

private:
    bool serverMode() const;
    void move(market::Side from, bool all);
    // Fills one side; `onTop` names go first and are selected.
    void fill(SideList* list, market::Side side, const QStringList& onTop);
    void fillGames();

    market::GameLists& m_lists;
    DialogUnits m_units;
    QRadioButton* m_gameMode = nullptr;
    QRadioButton* m_serverMode = nullptr;
    QComboBox* m_game = nullptr;
    QLabel* m_gameLabel = nullptr;
    QLabel* m_leftTitle = nullptr;
    QLabel* m_rightTitle = nullptr;
    SideList* m_left = nullptr;
    SideList* m_right = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_addAll = nullptr;
    QPushButton* m_removeAll = nullptr;
};

} // namespace brimlo::gui
