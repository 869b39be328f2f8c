/*
 * Builds and drives one trade tree view. resetCategories makes the root categories and
 * rebuildCategory refills one of them. Each item keeps the CP949 bytes it was given under a data
 * role, so selection and menus hand the received text back unchanged. A delegate picks text
 * colours by tree and state, and icons and the background read their pictures only when first
 * drawn. A right click or the menu key selects the item, asks menuTableFor for the trade's table,
 * builds the menu, runs it through execMenu and passes the chosen id to onCommand. TradeTreeViews
 * forwards the port calls to both widgets and makes them on first use.
 */
#include "trade/trade_tree_widget.h"

#include "common/lazy_icon.h"
#include "common/ui_trace.h"
#include "text/cp949.h"
#include "trade/trade_menu.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

namespace brimlo::gui {

namespace {

// Every item stores its CP949 text under this role, and cp949Text reads it back; Qt::UserRole is
// the first role Qt leaves to applications.
constexpr int kTextRole = Qt::UserRole; // the CP949 bytes the item was given

// Precedence: a focused selection is white, then categories are black, then trades take the tree's
// colour. A selected trade in a tree without focus therefore stays dark red (selling) or dark blue
// (buying).
QColor colourFor(int tree, bool category, bool selected, bool focused) {
    if (selected && focused)
        return Qt::white;
    if (category)
        return Qt::black;
    return tree == trade::kSellingTree ? QColor(150, 0, 0) : QColor(0, 0, 150);
}

// Draws texts in the tree's colours: white on the focused selection, black
// categories, trades in the tree's own colour.
class TradeItemDelegate : public QStyledItemDelegate {
public:
    explicit TradeItemDelegate(TradeTreeWidget* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool selected = option->state & QStyle::State_Selected;
        // A category is a row whose parent index is invalid, i.e. a top-level item; both palette
        // roles get the colour, so it holds whether or not the style draws the row as selected.
        const QColor c = colourFor(m_tree->tree(), !index.parent().isValid(), selected, m_tree->hasFocus());
        option->palette.setColor(QPalette::Text, c);
        option->palette.setColor(QPalette::HighlightedText, c);
    }

private:
    TradeTreeWidget* m_tree;
};

// Stand-in pictures when the Images folder lacks one: the tree stays usable.
QPixmap drawnImage(int index) {
    // 16 by 16, the same as the icon size set in the constructor.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(214, 170, 60), QColor(245, 205, 90), QColor(200, 60, 60),
                              QColor(230, 150, 40), QColor(60, 150, 60),  QColor(60, 90, 200)};
    g.setPen(QColor(80, 80, 80));
    // index must be 0 to 5 to stay inside the six colours; makeIcons and image() only pass 0 to 5.
    g.setBrush(colours[index]);
    // Pictures 0 and 1 are the category's closed and open ones, drawn as rectangles; 2 to 5 are
    // trade steps, drawn as circles.
    if (index <= 1)
        g.drawRect(1, 3, 13, 10); // a folder, closed or open
    else
        g.drawEllipse(3, 3, 10, 10);
    return p;
}

QPixmap loadImage(const QString& programDir, int index) {
    QPixmap p;
    // No separator is added, so programDir must end with one: "/opt/app/" gives
    // "/opt/app/Images/tree_3.png".
    const QString path = programDir + QStringLiteral("Images/tree_%1.png").arg(index);
    // A missing file, a failed decode or an empty result each fall back to the drawn picture.
    if (!QFile::exists(path) || !p.load(path) || p.isNull())
        p = drawnImage(index);
    return p;
}

} // namespace

TradeTreeWidget::TradeTreeWidget(int tree, const QString& programDir, QWidget* parent)
    : QTreeWidget(parent), m_tree(tree), m_programDir(programDir) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setRootIsDecorated(true);
    // The delegate is parented to the tree, which deletes it.
    setItemDelegate(new TradeItemDelegate(this));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    // The viewport is filled with the white Base colour before paintEvent draws the background
    // picture over it.
    viewport()->setAutoFillBackground(true);
    // Only sets up the lazy icons; no file is read here.
    makeIcons();
    setObjectName(tree == trade::kSellingTree ? QStringLiteral("sellingTree") : QStringLiteral("buyingTree"));

    // Runs the menu modally and returns the chosen action's data, which buildTradeMenu sets to the
    // command id; closing the menu without a choice gives 0.
    execMenu = [](QMenu* menu, const QPoint& at) {
        QAction* a = menu->exec(at);
        return a ? a->data().toInt() : 0;
    };
    // Fires on every change of the current item, including the one made by rightClickAt, and
    // reports which tree changed.
    connect(this, &QTreeWidget::currentItemChanged, this, [this] {
        if (onSelectionChanged)
            onSelectionChanged(m_tree);
    });
}

// Each of the six pictures is loaded at most once and then cached; an index outside 0 to 5 makes
// at() throw std::out_of_range.
const QPixmap& TradeTreeWidget::image(int index) const {
    const auto i = static_cast<std::size_t>(index);
    if (!m_imageLoaded.at(i)) {
        m_imageLoaded[i] = true;
        m_images[i] = loadImage(m_programDir, index);
    }
    return m_images[i];
}

void TradeTreeWidget::makeIcons() {
    // A category shows image 0, and image 1 while selected; a trade the
    // image of its step in both states. Each icon is shared by all its items
    // and reads its files once, when first drawn.
    const QString dir = m_programDir;
    // The lambdas capture a copy of the directory, not this, so the icons do not reach back into
    // the widget.
    m_categoryIcon = lazyIcon([dir] {
        const QPixmap closed = loadImage(dir, 0);
        QIcon icon;
        icon.addPixmap(closed, QIcon::Normal);
        icon.addPixmap(closed, QIcon::Active);
        // The Selected mode holds picture 1, so a category's icon switches from closed to open
        // while it is selected.
        icon.addPixmap(loadImage(dir, 1), QIcon::Selected);
        return icon;
    });
    // One icon for each picture index 0 to 5; makeChild picks the one named by the child's image.
    for (int i = 0; i < 6; ++i) {
        m_childIcons[static_cast<std::size_t>(i)] = lazyIcon([dir, i] {
            const QPixmap picture = loadImage(dir, i);
            QIcon icon;
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
                icon.addPixmap(picture, mode);
            return icon;
        });
    }
}

// clear() deletes every item, so items returned by earlier category() calls are gone after this.
void TradeTreeWidget::resetCategories(const std::array<std::string, 3>& captions) {
    clear();
    QFont bold = font();
    bold.setBold(true);
    for (const std::string& caption : captions) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, QString::fromStdString(caption));
        // topLevelItemCount() after the item is added is its 1-based node number, the same
        // numbering category() uses: the third caption is traced as node 3.
        trace::category(m_tree, topLevelItemCount(), caption);
        // Captions arrive as UTF-8 and are stored as CP949, so cp949Text returns the same encoding
        // for categories as for trades.
        item->setData(0, kTextRole, QByteArray::fromStdString(text::toCp949(caption)));
        item->setFont(0, bold);
        item->setIcon(0, m_categoryIcon);
    }
}

// node 1 to 3 maps to top-level rows 0 to 2; any other value, or a call before resetCategories,
// gives null.
QTreeWidgetItem* TradeTreeWidget::category(int node) const {
    if (node < 1 || node > topLevelItemCount())
        return nullptr;
    return topLevelItem(node - 1);
}

QTreeWidgetItem* TradeTreeWidget::makeChild(const trade::TradeTreeChild& child) const {
    auto* item = new QTreeWidgetItem;
    const std::string cp949(child.cp949Text);
    // The text is decoded for display, while the raw bytes are kept so a selection reports exactly
    // what was received.
    item->setText(0, QString::fromStdString(text::fromCp949(cp949)));
    item->setData(0, kTextRole, QByteArray::fromStdString(cp949));
    // An image index outside 0 to 5 falls back to trade::image::StepOne.
    const int image = child.image >= 0 && child.image < 6 ? child.image : trade::image::StepOne;
    item->setIcon(0, m_childIcons[static_cast<std::size_t>(image)]);
    return item;
}

void TradeTreeWidget::rebuildCategory(int node, const std::string& caption,
                                      const std::vector<trade::TradeTreeChild>& children) {
    QTreeWidgetItem* cat = category(node);
    // A node outside 1 to 3 is ignored without any effect.
    if (!cat)
        return;
    // The expansion state is saved here and restored after the refill, so a refresh keeps the
    // category open or closed as the member left it.
    const bool expanded = cat->isExpanded();
    // Painting is off while the children are swapped, so the view repaints once at the end.
    setUpdatesEnabled(false);
    // takeChildren only detaches the items; qDeleteAll frees them.
    qDeleteAll(cat->takeChildren());
    cat->setText(0, QString::fromStdString(caption));
    trace::category(m_tree, node, caption);
    cat->setData(0, kTextRole, QByteArray::fromStdString(text::toCp949(caption)));
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(children.size()));
    for (const auto& c : children)
        items.append(makeChild(c));
    cat->addChildren(items);
    cat->setExpanded(expanded);
    setUpdatesEnabled(true);
}

void TradeTreeWidget::expandCategories() {
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setExpanded(true);
}

std::string TradeTreeWidget::cp949Text(const QTreeWidgetItem* item) {
    // A null item, or one without the role, gives an empty string.
    return item ? item->data(0, kTextRole).toByteArray().toStdString() : std::string();
}

trade::TreeSelection TradeTreeWidget::selection() const {
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return {};
    // No current item gives the default selection; otherwise it is marked present, whether it is a
    // category (no parent) and its CP949 text.
    return {true, item->parent() == nullptr, cp949Text(item)};
}

QColor TradeTreeWidget::textColour(const QTreeWidgetItem* item, bool selected, bool focused) const {
    // Uses the same rule as the delegate; a null item counts as a trade.
    return colourFor(m_tree, item && !item->parent(), selected, focused);
}

namespace {
// Flattens a menu into one line for the trace. Each non-separator item gives its text without '&'
// plus '+' if enabled or '-' if not, and a submenu follows in parentheses, e.g. "A+ B-(C- D-) E+".
QString describeMenu(const QMenu* menu) {
    QString s;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (!s.isEmpty())
            s += QLatin1Char(' ');
        s += a->text().remove(QLatin1Char('&')) + (a->isEnabled() ? QLatin1Char('+') : QLatin1Char('-'));
        if (a->menu())
            s += QLatin1Char('(') + describeMenu(a->menu()) + QLatin1Char(')');
    }
    return s;
}
} // namespace

// The menu is owned by parent, and the caller deletes it.
QMenu* TradeTreeWidget::buildTradeMenu(int table, QWidget* parent) const {
    auto* menu = new QMenu(QStringLiteral("TREE"), parent);
    auto add = [this, table](QMenu* m, const char* caption, int id) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setData(id);
        // An item is enabled only when the table allows the id and commandAvailable is set and
        // returns true, so with no callback every item is grayed.
        a->setEnabled(trade::tradeMenuItemEnabled(table, id) && commandAvailable && commandAvailable(id));
    };
    using namespace trade::menu;
    add(menu, "결제확인", Decision);
    QMenu* code = menu->addMenu(QStringLiteral("인증코드"));
    add(code, "인증코드 받기", AuthCode);
    add(code, "인증코드 입력", InputAuthCode);
    add(menu, "쪽지보내기", Note);
    menu->addSeparator();
    add(menu, "녹화시작", RecStart);
    menu->addSeparator();
    add(menu, "인계확인", Transfer);
    add(menu, "인수확인", UnderTaking);
    menu->addSeparator();
    add(menu, "신고하기", Complaint);
    // A submenu with nothing to offer is grayed like any other item.
    bool anyCode = false;
    for (QAction* a : code->actions())
        anyCode = anyCode || a->isEnabled();
    // The code submenu's own entry is grayed when neither of its two items is enabled.
    code->menuAction()->setEnabled(anyCode);
    return menu;
}

void TradeTreeWidget::rightClickAt(const QPoint& pos) {
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return;
    // The clicked item becomes current even when no menu follows.
    setCurrentItem(item);
    // A category is only selected.
    if (!item->parent())
        return;
    // Without a callback, or when it answers nullopt, no menu is shown.
    const std::optional<int> table = menuTableFor ? menuTableFor(cp949Text(item)) : std::nullopt;
    if (!table)
        return;
    QMenu* menu = buildTradeMenu(*table, this);
    if (trace::enabled())
        trace::tradeMenu(m_tree, describeMenu(menu));
    // The viewport position is mapped to screen coordinates for the menu; with no execMenu nothing
    // counts as chosen.
    const int id = execMenu ? execMenu(menu, viewport()->mapToGlobal(pos)) : 0;
    // The menu is deleted before the chosen command runs.
    delete menu;
    if (id != 0 && onCommand)
        onCommand(id);
}

void TradeTreeWidget::contextMenuEvent(QContextMenuEvent* event) {
    QPoint pos = event->pos();
    // A menu opened from the keyboard points at the centre of the current item's row, so it acts
    // on the selected trade; with no current item the event's position is used.
    if (event->reason() != QContextMenuEvent::Mouse && currentItem())
        pos = visualItemRect(currentItem()).center();
    rightClickAt(pos);
    // Accepted so the event does not reach the parent widget.
    event->accept();
}

void TradeTreeWidget::paintEvent(QPaintEvent* event) {
    // The file is read once, on the first paint; a failed load leaves a null pixmap, nothing is
    // drawn, and it is not tried again.
    if (!m_backgroundLoaded) {
        m_backgroundLoaded = true;
        m_background.load(m_programDir + (m_tree == trade::kSellingTree ? QStringLiteral("Images/tree_back_sell.png")
                                                                        : QStringLiteral("Images/tree_back_buy.png")));
    }
    if (!m_background.isNull()) {
        QPainter p(viewport());
        const QRect r = viewport()->rect();
        // Anchored to the bottom-right corner: a 200 by 300 viewport (right 199, bottom 299) with
        // a 64 by 48 picture draws it at (136, 252).
        p.drawPixmap(r.right() - m_background.width() + 1, r.bottom() - m_background.height() + 1, m_background);
    }
    // The background is painted first, so the rows are drawn over it.
    QTreeWidget::paintEvent(event);
}

void TradeTreeViews::resetTrees(const std::array<std::string, 6>& captions) {
    // Captions 0 to 2 go to the selling tree and 3 to 5 to the buying tree.
    widget(1); // makes both
    for (int t = 0; t < 2; ++t)
        if (m_trees[static_cast<std::size_t>(t)])
            m_trees[static_cast<std::size_t>(t)]->resetCategories({captions[static_cast<std::size_t>(t * 3)],
                                                                   captions[static_cast<std::size_t>(t * 3 + 1)],
                                                                   captions[static_cast<std::size_t>(t * 3 + 2)]});
}

void TradeTreeViews::rebuildCategory(int tree, int node, const std::string& caption,
                                     const std::vector<trade::TradeTreeChild>& children) {
    // A tree number other than 1 or 2 is ignored.
    if (TradeTreeWidget* w = widget(tree))
        w->rebuildCategory(node, caption, children);
}

void TradeTreeViews::expandCategories() {
    widget(1);
    for (TradeTreeWidget* w : m_trees)
        if (w)
            w->expandCategories();
}

trade::TreeSelection TradeTreeViews::selectedItem(int tree) const {
    TradeTreeWidget* w = widget(tree);
    // An invalid tree number, or a widget that is null, gives an empty selection.
    return w ? w->selection() : trade::TreeSelection{};
}

} // namespace brimlo::gui
