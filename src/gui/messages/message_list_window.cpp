/*
 * Shows a non-modal list of instant messages that deletes itself when closed: a four-column
 * read-only table with fixed-height numbered rows and a header painted in its own colour. Rows are
 * added one at a time or in batches. A double-click or the 상세보기 context entry reads the row's
 * shown number back into a zero-based index and emits rowOpened. Once the window is shown, the
 * screen rectangle of the rows and the row height are traced.
 */
#include "messages/message_list_window.h"

#include "common/ui_trace.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace brimlo::gui {

namespace {

const QColor kHeaderBack(150, 200, 200);

// "굴림" is a Windows font; where it is missing the Nanum Gothic of the
// pictures and the rest of the program stands in, at the same pixel height.
QFont headerFont() {
    QFont f;
    f.setFamilies({QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("NanumGothic"),
                   QStringLiteral("Nanum Gothic")});
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

// Flat header cells in the list's own colour. Painted here rather than with
// a style sheet, which would restyle the whole window each time it opens.
class ListHeader final : public QHeaderView {
public:
    explicit ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    // Each section is filled with the header colour, given grey right and bottom edges as cell
    // lines, and labelled in black in the header's own font. save and restore keep the pen and
    // font changes from carrying into the next section.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        painter->save();
        painter->fillRect(rect, kHeaderBack);
        painter->setPen(QColor(Qt::gray));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->setPen(QColor(Qt::black));
        painter->setFont(font());
        painter->drawText(rect, Qt::AlignCenter, model()->headerData(logicalIndex, orientation()).toString());
        painter->restore();
    }
};

} // namespace

MessageListWindow::MessageListWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("인스턴트 메시지"));
    setObjectName(QStringLiteral("messageList"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("MsgGrid"));
    m_grid->setHorizontalHeader(new ListHeader(m_grid));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("번호"), QStringLiteral("구분"), QStringLiteral("내용"), QStringLiteral("날짜")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(false);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum section size of 1 lets kRowHeight take effect even when it is below the style's
    // default minimum.
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QPalette white = m_grid->palette();
    white.setColor(QPalette::Base, Qt::white);
    m_grid->setPalette(white);

    QHeaderView* header = m_grid->horizontalHeader();
    header->setFont(headerFont());
    header->setFixedHeight(kHeaderHeight);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, kColumnWidths[c]);

    m_ok = new QPushButton(QStringLiteral("확인"), this);
    m_ok->setDefault(true);
    // Closing the window deletes it, because WA_DeleteOnClose is set.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    // Every column in full beside the scroll bar.
    const int frame = m_grid->frameWidth() * 2;
    // The width is the four column widths plus both frame edges plus the vertical scroll bar, so
    // no horizontal scrolling is needed even when that bar shows.
    const int gridWidth = kColumnWidths[0] + kColumnWidths[1] + kColumnWidths[2] + kColumnWidths[3] + frame +
                          m_grid->verticalScrollBar()->sizeHint().width();
    m_grid->setMinimumWidth(gridWidth);
    // The minimum height fits the header and twelve rows.
    m_grid->setMinimumHeight(kHeaderHeight + kRowHeight * 12 + frame);

    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openDetails(row); });
    connect(m_grid, &QTableWidget::customContextMenuRequested, this, &MessageListWindow::showRowMenu);
}

void MessageListWindow::fillRow(int row, const MessageListRow& data) {
    // The shown number counts from 1 and is right-aligned in four places; row 0 shows as "   1".
    const QString number = QString::asprintf("%4d", row + 1);
    const QString cells[4] = {number, data.category, data.text, data.time};
    const Qt::Alignment align[4] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter,
                                    Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter};
    for (int c = 0; c < 4; ++c) {
        // Items hold plain strings: a message that looks like markup shows
        // as written.
        auto* item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(align[c]);
        item->setForeground(data.colour);
        m_grid->setItem(row, c, item);
    }
    trace::messageRow(row + 1, data.category, data.text);
}

void MessageListWindow::addRow(const MessageListRow& data) {
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    fillRow(row, data);
}

void MessageListWindow::addRows(const QList<MessageListRow>& rows) {
    const int first = m_grid->rowCount();
    // Repainting is held off during a batch, and the row count grows once instead of once per row.
    m_grid->setUpdatesEnabled(false);
    m_grid->setRowCount(first + static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        fillRow(first + i, rows[i]);
    m_grid->setUpdatesEnabled(true);
}

void MessageListWindow::clearRows() {
    m_grid->setRowCount(0);
}

void MessageListWindow::openDetails(int row) {
    const QTableWidgetItem* number = m_grid->item(row, 0);
    if (!number)
        return;
    // For example, the text "   7" trims to 7 and emits rowOpened(6). A number that does not parse
    // gives 0, and then nothing is emitted.
    const int n = number->text().trimmed().toInt();
    if (n >= 1)
        emit rowOpened(n - 1);
}

void MessageListWindow::showRowMenu(const QPoint& at) {
    const int row = m_grid->rowAt(at.y());
    // A right-click below the last row opens no menu.
    if (row < 0)
        return;
    // The row is selected so that the menu's target is highlighted.
    m_grid->selectRow(row);
    QMenu menu(this);
    QAction* details = menu.addAction(QStringLiteral("상세보기(&D)"));
    details->setObjectName(QStringLiteral("messageDetails"));
    connect(details, &QAction::triggered, this, [this, row] { openDetails(row); });
    // exec blocks until the menu closes, so the menu and its action can live on the stack.
    menu.exec(m_grid->viewport()->mapToGlobal(at));
}

void MessageListWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once placed on the screen: where the rows are, for tests that click.
    QTimer::singleShot(0, this, [this] {
        const QWidget* rows = m_grid->viewport();
        trace::messageListOpened(QRect(rows->mapToGlobal(QPoint(0, 0)), rows->size()), kRowHeight);
    });
}

} // namespace brimlo::gui
