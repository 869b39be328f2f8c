/*
 * Edits and lists automatic-registration entries held by a market::AutoRegistration. The item form
 * (ItemFields over m_form), the interval combo and the count box feed the add and modify buttons.
 * Clicking a grid row loads that entry back into the form. Right-clicking a row opens a command
 * menu whose items are enabled per entry. refreshGrid rebuilds the grid from the entries, newest
 * on top, and stores each entry's index in every cell's Qt::UserRole. That stored index, not the
 * row number, is how selection maps back to an entry.
 */
#include "market/auto_registration_tab.h"

#include "common/dialogs.h"
#include "common/qt_text.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace brimlo::gui {

namespace {

// Reads the value as 0x00BBGGRR, with red in the low byte: 0x0000FF gives QColor(255, 0, 0) and
// 0xFF0000 gives QColor(0, 0, 255).
QColor windowsColour(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

struct MenuItem {
    const char* caption;
    market::AutoRegCommand command;
};
// Items appear in this order. buildMenu enables each one through commandEnabled for the selected
// entry.
constexpr MenuItem kMenu[] = {
    {"자동등록 시작(&S)", market::AutoRegCommand::Start},
    {"자동등록 중지(&P)", market::AutoRegCommand::Stop},
    {"자동등록 계속(&T)", market::AutoRegCommand::Resume},
    {"자동등록 모두 시작(&A)", market::AutoRegCommand::StartAll},
    {"자동등록 모두 중지(&E)", market::AutoRegCommand::StopAll},
    {"자동등록 모두 계속(&B)", market::AutoRegCommand::ResumeAll},
    {"복사하기(&C)", market::AutoRegCommand::Copy},
    {"삭제하기(&D)", market::AutoRegCommand::Delete},
};

} // namespace

// m_units is taken from the tab's font at construction, and every geometry below is in dialog
// units of that font.
AutoRegistrationTab::AutoRegistrationTab(market::AutoRegistration& entries, QWidget* parent)
    : QWidget(parent), m_entries(entries), m_units(font()) {
    const DialogUnits& u = m_units;
    setObjectName(QStringLiteral("autoRegistrationTab"));
    m_fields = new ItemFields(m_form, this);
    m_fields->move(0, 0);
    m_fields->messageBox = [this](const QString& t) { Dialogs::information(this, t); };

    m_interval = new QComboBox(this);
    m_interval->setObjectName(QStringLiteral("autoInterval"));
    m_interval->setGeometry(u.rect(250, 8, 40, 12));
    // Each item's data is its minute count; intervalMinutes and loadEntry's findData depend on it.
    for (int minutes : market::kAutoRegIntervals)
        m_interval->addItem(QString::number(minutes), minutes);
    auto* every = new QLabel(QStringLiteral("분 간격으로"), this);
    every->setGeometry(u.rect(294, 10, 50, 10));
    m_count = new QLineEdit(this);
    m_count->setObjectName(QStringLiteral("autoCount"));
    m_count->setGeometry(u.rect(250, 24, 40, 12));
    auto* times = new QLabel(QStringLiteral("번"), this);
    times->setGeometry(u.rect(294, 26, 20, 10));

    m_add = new QPushButton(QStringLiteral("등록"), this);
    m_add->setObjectName(QStringLiteral("autoAdd"));
    m_add->setGeometry(u.rect(250, 44, 44, 14));
    m_modify = new QPushButton(QStringLiteral("수정"), this);
    m_modify->setGeometry(u.rect(298, 44, 44, 14));
    m_delete = new QPushButton(QStringLiteral("삭제"), this);
    m_delete->setGeometry(u.rect(346, 44, 44, 14));

    m_grid = new QTableWidget(0, 10, this);
    m_grid->setObjectName(QStringLiteral("RegGrid"));
    // The grid starts just below the fields block, whose height is ItemFields::kHeight dialog
    // units.
    m_grid->setGeometry(u.rect(4, ItemFields::kHeight + 4, 390, 70));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("번호"), QStringLiteral("상태"), QStringLiteral("게임/서버"),
                                       QStringLiteral("구분"), QStringLiteral("가격"), QStringLiteral("제목"),
                                       QStringLiteral("등록 간격"), QStringLiteral("전체 건수"),
                                       QStringLiteral("남은 건수"), QStringLiteral("실패 건수")});
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);

    // The count goes over as raw text; parsing and checking it is up to the entries object.
    connect(m_add, &QPushButton::clicked, this,
            [this] { m_entries.add(m_form.item(), intervalMinutes(), toUtf8(m_count->text())); });
    connect(m_modify, &QPushButton::clicked, this,
            [this] { m_entries.modify(selectedEntry(), m_form.item(), intervalMinutes(), toUtf8(m_count->text())); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_entries.removeSelected(selectedEntry()); });
    // The entry index comes from column 0's UserRole because rows run in reverse order; -1, when
    // there is no item, is ignored by loadEntry.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row) {
        const int entry = m_grid->item(row, 0) ? m_grid->item(row, 0)->data(Qt::UserRole).toInt() : -1;
        loadEntry(entry);
    });
    connect(m_grid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right-click below the last row does nothing. Otherwise the row is selected first so
        // buildMenu and the triggered actions see it.
        const int row = m_grid->rowAt(pos.y());
        if (row < 0)
            return;
        m_grid->selectRow(row);
        // buildMenu returns null when nothing is selected; a built menu deletes itself once
        // closed.
        if (QMenu* menu = buildMenu(this)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_grid->viewport()->mapToGlobal(pos));
        }
    });
    refreshGrid();
}

// An empty combo gives an invalid QVariant, so this returns 0.
int AutoRegistrationTab::intervalMinutes() const {
    return m_interval->currentData().toInt();
}

int AutoRegistrationTab::selectedEntry() const {
    // Single selection means the first selected row is the only one.
    const auto rows = m_grid->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const QTableWidgetItem* item = m_grid->item(rows.first().row(), 0);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void AutoRegistrationTab::selectEntry(int entry) {
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (m_grid->item(row, 0) && m_grid->item(row, 0)->data(Qt::UserRole).toInt() == entry) {
            m_grid->selectRow(row);
            loadEntry(entry);
            return;
        }
}

void AutoRegistrationTab::loadEntry(int entry) {
    // Guards against -1 and against indexes that no longer exist after entries were removed.
    if (entry < 0 || entry >= static_cast<int>(m_entries.entries().size()))
        return;
    const market::AutoRegEntry& e = m_entries.entries()[static_cast<std::size_t>(entry)];
    m_form.item() = e.item;
    m_count->setText(QString::number(e.total));
    const int i = m_interval->findData(e.interval);
    // An interval that is not in the list leaves the combo's current choice unchanged.
    if (i >= 0)
        m_interval->setCurrentIndex(i);
    // The fields widget shows m_form, so it is refreshed after the item is overwritten.
    m_fields->refresh();
}

QMenu* AutoRegistrationTab::buildMenu(QWidget* parent) {
    const int entry = selectedEntry();
    if (entry < 0)
        return nullptr;
    auto* menu = new QMenu(QStringLiteral("BUSINESS"), parent);
    for (const MenuItem& item : kMenu) {
        QAction* a = menu->addAction(QString::fromUtf8(item.caption));
        a->setEnabled(m_entries.commandEnabled(item.command, entry));
        const market::AutoRegCommand command = item.command;
        // Uses the selection at the moment the action fires, not the entry the menu was built for.
        connect(a, &QAction::triggered, this, [this, command] { m_entries.run(command, selectedEntry()); });
    }
    return menu;
}

void AutoRegistrationTab::refreshGrid() {
    // Read before the rebuild, since setItem replaces the items that carry the entry indexes.
    const int selected = selectedEntry();
    const auto& entries = m_entries.entries();
    m_grid->setRowCount(static_cast<int>(entries.size()));
    // Newest on top.
    for (int entry = 0; entry < static_cast<int>(entries.size()); ++entry) {
        // With 3 entries, entry 0 lands in row 2 and entry 2 in row 0.
        const int row = static_cast<int>(entries.size()) - 1 - entry;
        const market::AutoRegRow r = m_entries.row(entry);
        const std::string cells[] = {r.number, r.state,    r.gameServer, r.kind,      r.price,
                                     r.title,  r.interval, r.total,      r.remaining, r.failures};
        for (int column = 0; column < 10; ++column) {
            auto* cell = new QTableWidgetItem(fromUtf8(cells[column]));
            cell->setBackground(windowsColour(r.background));
            cell->setForeground(windowsColour(r.textColour));
            cell->setData(Qt::UserRole, entry);
            m_grid->setItem(row, column, cell);
        }
    }
    // Reselects the same entry at its reversed row; if that entry is gone, nothing stays selected.
    if (selected >= 0 && selected < static_cast<int>(entries.size()))
        m_grid->selectRow(static_cast<int>(entries.size()) - 1 - selected);
}

void AutoRegistrationTab::messageBox(const std::string& text) {
    // Line breaks arrive as CRLF and are shown as plain LF.
    Dialogs::information(this, fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void AutoRegistrationTab::focus(market::Field field) {
    // The count box is the only field this tab owns; any other field is focused inside ItemFields.
    if (field == market::Field::Count)
        m_count->setFocus(Qt::OtherFocusReason);
    else
        m_fields->focusField(field);
}

} // namespace brimlo::gui
