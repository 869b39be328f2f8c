#pragma once

#include "common/dialog_units.h"
#include "market/detail.h"

#include <QDialog>

#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace brimlo::gui {

// "물품 상세 정보": one listing with its pictures, services and the request
// button for another member's open listing. Pictures are decoded at the
// size they are shown, with Qt's allocation limit kept; one that cannot be
// decoded leaves its frame empty.
class DetailDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailDialog)
public:
    DetailDialog(const market::DetailView& view, const market::DetailPictures& pictures, const QString& programDir,
                 QWidget* parent = nullptr);

    QLabel* field(const char* name) const;
    QLabel* picture(int i) const { return m_pictures[i]; }
    QPushButton* requestButton() const { return m_request; }
    QPushButton* storeButton() const { return m_store; }
    QPushButton* okButton() const { return m_ok; }
    QTableWidget* servicesTable() const { return m_services; }
    QPlainTextEdit* contentBox() const { return m_content; }

signals:
    void tradePageRequested(const QString& page);
    void storePageRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogUnits m_units;
    std::array<QLabel*, 3> m_pictures{};
    QPlainTextEdit* m_content = nullptr;
    QTableWidget* m_services = nullptr;
    QPushButton* m_request = nullptr;
    QPushButton* m_store = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace brimlo::gui
