#pragma once

#include "common/dialog_units.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brimlo::gui {

// "신고하기": a complaint about one trade, with the reasons of the trade's
// step. The reasons that cancel the trade replace the text box with their
// warning: those complaints go without a text.
class ComplaintDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComplaintDialog)
public:
    // `reason` counts from 1; `text` is what the member wrote before.
    ComplaintDialog(int table, const QString& display, int reason, const QString& text, QWidget* parent = nullptr);

    QLabel* tradeLabel() const { return m_trade; }
    QComboBox* reasonBox() const { return m_reasons; }
    QPlainTextEdit* contentBox() const { return m_content; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* rewriteButton() const { return m_rewrite; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The chosen reason, from 1.
    int reason() const;
    bool showsWarning() const { return m_warning; }

    void dismiss();
    void focusContent();
    void reject() override;

signals:
    void sendRequested(int reason, const QString& text);
    void cancelled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyReason();

    DialogUnits m_units;
    int m_table = 0;
    bool m_dismissed = false;
    bool m_warning = false;
    QLabel* m_trade = nullptr;
    QComboBox* m_reasons = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_rewrite = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace brimlo::gui
