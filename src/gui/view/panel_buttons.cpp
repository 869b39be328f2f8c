/*
 * Keeps the ten top buttons and the two trade tabs. Captions, enabled and pressed states and the
 * selected tab are stored until the widgets are first made, then applied. Clicks go out as
 * topButtonClicked with the button's index, or as tabClicked; choosing a tab also brings its tree
 * forward in the main panel. Widgets show only in the logged-in layout, where place lays two rows
 * of five buttons plus the tabs and shrinks captions that do not fit.
 */
#include "view/panel_buttons.h"

#include "common/lazy_icon.h"
#include "common/qt_text.h"
#include "common/ui_trace.h"
#include "view/geometry.h"
#include "view/main_panel.h"

#include <QPushButton>
#include <QToolButton>

namespace brimlo::gui {

PanelButtons::PanelButtons(QWidget* host, MainPanel& panel, QString programDir)
    : QObject(host), m_host(host), m_panel(panel), m_programDir(std::move(programDir)) {}

void PanelButtons::ensureWidgets() {
    if (m_made)
        return;
    m_made = true;
    // Each button starts from the stored state, so port calls made before the widgets existed are
    // not lost.
    for (int i = 0; i < 10; ++i) {
        auto* b = new QToolButton(m_host);
        b->setObjectName(QStringLiteral("topButton%1").arg(i));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setEnabled(m_topEnabled[i]);
        b->setText(m_topCaptions[i]);
        // The index is captured by value, so each button emits its own position, 0 to 9.
        connect(b, &QToolButton::clicked, this, [this, i] { emit topButtonClicked(i); });
        m_top[i] = b;
        applyTopLook(i);
    }
    m_tabSell = new QPushButton(m_host);
    m_tabSell->setObjectName(QStringLiteral("tabSelling"));
    m_tabBuy = new QPushButton(m_host);
    m_tabBuy->setObjectName(QStringLiteral("tabBuying"));
    for (QPushButton* b : {m_tabSell, m_tabBuy})
        b->setCheckable(true);
    // The tab is selected and its tree shown before tabClicked goes out, so receivers find the
    // tree already in front.
    connect(m_tabSell, &QPushButton::clicked, this, [this] {
        selectTab(agent::TradeTab::Selling);
        emit tabClicked(agent::TradeTab::Selling);
    });
    connect(m_tabBuy, &QPushButton::clicked, this, [this] {
        selectTab(agent::TradeTab::Buying);
        emit tabClicked(agent::TradeTab::Buying);
    });

    // What the port said before the widgets existed.
    if (m_tabCaptioned) {
        m_tabSell->setText(QStringLiteral("판매물품"));
        m_tabBuy->setText(QStringLiteral("구매물품"));
    }
    // The checked state follows the last selectTab, even one that came before the widgets.
    m_tabSell->setChecked(m_tabSelected == static_cast<int>(agent::TradeTab::Selling));
    m_tabBuy->setChecked(m_tabSelected == static_cast<int>(agent::TradeTab::Buying));
    setVisible(m_layout == agent::ViewLayout::LoggedIn);
}

void PanelButtons::setVisible(bool on) {
    for (QWidget* w : m_top)
        w->setVisible(on);
    m_tabSell->setVisible(on);
    m_tabBuy->setVisible(on);
}

QToolButton* PanelButtons::topButton(int index) {
    ensureWidgets();
    // Makes the widgets first, so the button exists from the first call.
    return m_top.at(index);
}

QPushButton* PanelButtons::tabButton(agent::TradeTab tab) {
    ensureWidgets();
    return tab == agent::TradeTab::Selling ? m_tabSell : m_tabBuy;
}

void PanelButtons::selectTab(agent::TradeTab tab) {
    m_tabSelected = static_cast<int>(tab);
    if (m_made) {
        m_tabSell->setChecked(tab == agent::TradeTab::Selling);
        m_tabBuy->setChecked(tab == agent::TradeTab::Buying);
    }
    // Brings the tree forward even when the buttons are not made yet.
    m_panel.showTree(tab);
}

void PanelButtons::refreshTradeTrees() {
    m_panel.refreshTrees();
}

void PanelButtons::setTopButtonCaptions(const std::array<std::string, 10>& captions) {
    // Stores all ten captions, then lays out again, since a new caption can change what fitCaption
    // does.
    for (int i = 0; i < 10; ++i) {
        m_topCaptions[i] = fromUtf8(captions[i]);
        if (m_made)
            m_top[i]->setText(m_topCaptions[i]);
    }
    place(m_host->size());
}

void PanelButtons::setTopButtonPressed(int index, bool pressed) {
    if (index < 0 || index >= 10)
        return;
    m_topPressed[index] = pressed;
    if (m_made)
        applyTopLook(index);
}

void PanelButtons::setTopButtonsEnabled(bool on) {
    for (int i = 0; i < 10; ++i)
        setTopButtonEnabled(i, on);
}

void PanelButtons::setTopButtonEnabled(int index, bool on) {
    if (index < 0 || index >= 10)
        return;
    m_topEnabled[index] = on;
    if (m_made)
        m_top[index]->setEnabled(on);
}

void PanelButtons::applyTopLook(int index) {
    // e.g. button 3 pressed uses Images/top_3_pressed.png, released Images/top_3_normal.png.
    m_top[index]->setIcon(lazyFileIcon(
        m_programDir + QStringLiteral("Images/top_%1_%2.png")
                           .arg(index)
                           .arg(m_topPressed[index] ? QStringLiteral("pressed") : QStringLiteral("normal"))));
}

void PanelButtons::resetTopButtons() {
    // Only pressed buttons are touched; the others keep their current icon.
    for (int i = 0; i < 10; ++i)
        if (m_topPressed[i])
            setTopButtonPressed(i, false);
}

void PanelButtons::showLayout(agent::ViewLayout layout) {
    m_layout = layout;
    const bool in = layout == agent::ViewLayout::LoggedIn;
    if (in)
        ensureWidgets();
    if (m_made)
        setVisible(in);
    if (layout == agent::ViewLayout::Login) {
        // The login layout captions the tabs, though they show only later.
        m_tabCaptioned = true;
        if (m_made) {
            m_tabSell->setText(QStringLiteral("판매물품"));
            m_tabBuy->setText(QStringLiteral("구매물품"));
        }
    }
}

void PanelButtons::fitCaption(int index) {
    // A caption cut to "물…색" names nothing: at narrow widths the picture
    // goes first, then the letters shrink until the whole caption fits.
    QToolButton* b = m_top[index];
    const int width = b->width();
    // Starts each time from the host's font and the text-beside-icon style, so a button shrunk
    // earlier grows back when space returns.
    QFont font = m_host->font();
    b->setFont(font);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (b->sizeHint().width() <= width)
        return;
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    constexpr qreal kSmallestPoint = 6.0;
    // Steps down half a point, never below 6pt; a 9pt font tries at most six sizes, 8.5 down to
    // 6.0, and stops there.
    while (b->sizeHint().width() > width && font.pointSizeF() - 0.5 >= kSmallestPoint) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        b->setFont(font);
    }
}

void PanelButtons::place(QSize size) {
    if (m_layout != agent::ViewLayout::LoggedIn || !m_made)
        return;
    const int W = size.width();
    // Two rows of five.
    const int bw = (W - 10) / 5;
    for (int i = 0; i < 10; ++i) {
        m_top[i]->setGeometry(5 + (i % 5) * bw, viewgeo::kTopButtonsY + (i / 5) * 24, bw, 22);
        fitCaption(i);
        // Traced only once the window is visible, so the global rectangle is in screen
        // coordinates.
        if (trace::enabled() && m_top[i]->window()->isVisible())
            trace::button(QStringLiteral("main"), m_top[i]->text(),
                          QRect(m_top[i]->mapToGlobal(QPoint(0, 0)), m_top[i]->size()));
    }
    // The two tabs split the same inner width into halves, side by side.
    m_tabSell->setGeometry(5, viewgeo::kTabsY, (W - 10) / 2, 24);
    m_tabBuy->setGeometry(5 + (W - 10) / 2, viewgeo::kTabsY, (W - 10) / 2, 24);
}

} // namespace brimlo::gui
