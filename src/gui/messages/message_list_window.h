#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class QPushButton;
class QTableWidget;

namespace brimlo::gui {

// One row as the list shows it.
struct MessageListRow {
    QString category;
    QColor colour;
    QString text;
    QString time; // with separators
};

// "인스턴트 메시지": the run's messages in a grid, one row per stored message
// in arrival order, numbered from 1. Rows are added as messages arrive;
// the grid empties when the store does, so a row number always names the
// same store row.
class MessageListWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageListWindow)
public:
    static constexpr int kHeaderHeight = 20;
    static constexpr int kRowHeight = 18;
    // Widths of "번호", "구분", "내용", "날짜".
    static constexpr int kColumnWidths[4] = {50, 120, 325, 140};

    explicit MessageListWindow(QWidget* parent = nullptr);

    // Appends one row; its number is the row count after it.
    void addRow(const MessageListRow& row);
    // All at once, when the window opens on a store that already holds rows.
    void addRows(const QList<MessageListRow>& rows);
    void clearRows();

    QTableWidget* grid() const { return m_grid; }
    QPushButton* okButton() const { return m_ok; }
    // "상세보기(&D)" for the row under `row`, as its right-click menu does.
    void openDetails(int row);

signals:
    // The member asked for store row `storeRow` (the listed number less one).
    void rowOpened(int storeRow);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillRow(int row, const MessageListRow& data);
    void showRowMenu(const QPoint& at);

    QTableWidget* m_grid = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace brimlo::gui
