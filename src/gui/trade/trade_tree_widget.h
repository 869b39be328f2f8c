#pragma once

#include "trade/trade_tree_port.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QTreeWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QMenu;

namespace brimlo::gui {

// One trade tree: three bold category nodes at the root, a trade per child
// row showing its display text, the step pictures, the tree's own text
// colours and the trade menu on a right click.
class TradeTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    // tree 1 selling, 2 buying. Pictures come from programDir/Images.
    TradeTreeWidget(int tree, const QString& programDir, QWidget* parent = nullptr);

    int tree() const { return m_tree; }

    // Port work for this tree.
    void resetCategories(const std::array<std::string, 3>& captionsUtf8);
    void rebuildCategory(int node, const std::string& captionUtf8, const std::vector<trade::TradeTreeChild>& children);
    void expandCategories();
    trade::TreeSelection selection() const;

    QTreeWidgetItem* category(int node) const; // 1 to 3; null before the first reset
    // The received text an item was given (CP949).
    static std::string cp949Text(const QTreeWidgetItem* item);

    // Colour an item's text is drawn in.
    QColor textColour(const QTreeWidgetItem* item, bool selected, bool focused) const;
    // The six images: category closed/open and the four trade steps.
    const QPixmap& image(int index) const;

    // The trade menu for a trade of `table`, items grayed by the table and
    // by whether their owner has registered them (commandAvailable).
    QMenu* buildTradeMenu(int table, QWidget* parent) const;

    // Which current table a trade's text belongs to; nullopt gives no menu.
    std::function<std::optional<int>(const std::string& cp949Text)> menuTableFor;
    // Whether a command has an owner yet; unset: none has.
    std::function<bool(int commandId)> commandAvailable;
    // A chosen menu command id.
    std::function<void(int commandId)> onCommand;
    // The caret item changed.
    std::function<void(int tree)> onSelectionChanged;
    // Shows the menu and returns the chosen command id, 0 for none. Replaced
    // by tests; the default runs the menu at the cursor.
    std::function<int(QMenu* menu, const QPoint& globalPos)> execMenu;

    // What a right click at a viewport position does (also used by tests).
    void rightClickAt(const QPoint& viewportPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void makeIcons();
    QTreeWidgetItem* makeChild(const trade::TradeTreeChild& child) const;

    // Pictures are decoded when first drawn: the icons read their files at
    // their first paint, the background at the tree's first paint.
    int m_tree;
    QString m_programDir;
    mutable std::array<QPixmap, 6> m_images;
    mutable std::array<bool, 6> m_imageLoaded{};
    QIcon m_categoryIcon;
    std::array<QIcon, 6> m_childIcons;
    QPixmap m_background;
    bool m_backgroundLoaded = false;
};

// Both trees behind the trade logic's port.
class TradeTreeViews : public trade::TradeTreePort {
public:
    TradeTreeViews(TradeTreeWidget* selling, TradeTreeWidget* buying) : m_trees{selling, buying} {}
    // Trees made on first use: `make` is asked for both the first time
    // either is needed.
    explicit TradeTreeViews(std::function<std::array<TradeTreeWidget*, 2>()> make) : m_make(std::move(make)) {}

    void resetTrees(const std::array<std::string, 6>& captionsUtf8) override;
    void rebuildCategory(int tree, int node, const std::string& captionUtf8,
                         const std::vector<trade::TradeTreeChild>& children) override;
    void expandCategories() override;
    trade::TreeSelection selectedItem(int tree) const override;

    TradeTreeWidget* widget(int tree) const {
        if (tree != 1 && tree != 2)
            return nullptr;
        if (m_make)
            m_trees = std::exchange(m_make, {})();
        return m_trees[static_cast<std::size_t>(tree - 1)];
    }

private:
    mutable std::array<TradeTreeWidget*, 2> m_trees{};
    mutable std::function<std::array<TradeTreeWidget*, 2>()> m_make;
};

} // namespace brimlo::gui
