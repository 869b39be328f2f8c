#pragma once

#include "common/dialog_units.h"
#include "market/registration_form.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace brimlo::gui {

// One of the member's games with its servers, as the tabs offer them.
struct GameChoice {
    market::GameInfo info;
    std::vector<std::string> servers;
};

// The widgets the item fields of both registration tabs share: game,
// server, kind, sale or purchase, the split/immediate/store boxes,
// quantity, title, price, split rows, description and three pictures. The
// values live in a core form; the widgets follow it.
class ItemFields final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemFields)
public:
    // `top` is where the fields start, in dialog units.
    ItemFields(market::RegistrationForm& form, QWidget* parent);

    void setGames(const std::vector<GameChoice>& games);
    void setMemberHasStore(bool hasStore);
    // Shows the form's values (after the form changed them itself).
    void refresh();
    void focusField(market::Field field);

    QComboBox* gameBox() const { return m_game; }
    QComboBox* serverBox() const { return m_server; }
    QComboBox* kindBox() const { return m_kind; }
    QRadioButton* sellButton() const { return m_sell; }
    QRadioButton* buyButton() const { return m_buy; }
    QCheckBox* splitBox() const { return m_split; }
    QCheckBox* immediateBox() const { return m_immediate; }
    QCheckBox* storeBox() const { return m_store; }
    QLineEdit* quantityEdit() const { return m_quantity; }
    QLineEdit* titleEdit() const { return m_title; }
    QLineEdit* priceEdit() const { return m_price; }
    QLabel* priceCaption() const { return m_priceCaption; }
    QLineEdit* unitPriceEdit() const { return m_unitPrice; }
    QLabel* unitLabel() const { return m_unitLabel; }
    QLineEdit* maxQuantityEdit() const { return m_maxQuantity; }
    QLineEdit* minQuantityEdit() const { return m_minQuantity; }
    QPlainTextEdit* descriptionEdit() const { return m_description; }
    QLineEdit* imageEdit(int i) const { return m_images[i]; }
    QPushButton* browseButton(int i) const { return m_browse[i]; }
    QPushButton* previewButton(int i) const { return m_preview[i]; }

    // Picks a picture file; replaceable for tests (returns a path or empty).
    std::function<QString(QWidget* parent)> choosePicture;
    // Where a refused picture's message goes.
    std::function<void(const QString& text)> messageBox;

    // The height the fields take, in dialog units.
    static constexpr int kHeight = 208;

signals:
    // The game changed while premium is booked: ask its waiting time again.
    void gameChanged(bool premiumBooked);
    // The sale/purchase choice changed (the services panel follows).
    void saleChanged();
    // A picture was chosen or let go.
    void picturesChanged();

private:
    void layoutRows();
    void fillServers();
    void fillKinds();
    void onBrowse(int i);

    market::RegistrationForm& m_form;
    DialogUnits m_units;
    std::vector<GameChoice> m_games;
    bool m_hasStore = false;
    bool m_refreshing = false;
    QComboBox* m_game = nullptr;
    QComboBox* m_server = nullptr;
    QComboBox* m_kind = nullptr;
    QRadioButton* m_sell = nullptr;
    QRadioButton* m_buy = nullptr;
    QCheckBox* m_split = nullptr;
    QCheckBox* m_immediate = nullptr;
    QCheckBox* m_store = nullptr;
    QLabel* m_quantityLabel = nullptr;
    QLineEdit* m_quantity = nullptr;
    QLabel* m_quantityCaption = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_priceLabel = nullptr;
    QLineEdit* m_price = nullptr;
    QLabel* m_priceHint = nullptr;
    QLabel* m_priceCaption = nullptr;
    QLabel* m_unitPriceLabel = nullptr;
    QLineEdit* m_unitPrice = nullptr;
    QLabel* m_unitLabel = nullptr;
    QLabel* m_maxLabel = nullptr;
    QLineEdit* m_maxQuantity = nullptr;
    QLabel* m_minLabel = nullptr;
    QLineEdit* m_minQuantity = nullptr;
    QPlainTextEdit* m_description = nullptr;
    std::array<QLineEdit*, 3> m_images{};
    std::array<QPushButton*, 3> m_browse{};
    std::array<QPushButton*, 3> m_preview{};
};

// "물품등록": the item fields, the paid services of a sale and the register
// button.
class RegistrationTab final : public QWidget, public market::RegistrationFormPort {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistrationTab)
public:
    explicit RegistrationTab(QWidget* parent = nullptr);

    market::RegistrationForm& form() { return m_form; }
    ItemFields& fields() { return *m_fields; }
    void setRates(const market::ServiceRates& rates);
    // "최장 %s 분후" of the premium band chosen.
    void setWaitingTime(const QString& minutes);
    void refresh();

    QCheckBox* premiumBox() const { return m_premium; }
    QRadioButton* mainPageButton() const { return m_mainPage; }
    QRadioButton* serverPageButton() const { return m_serverPage; }
    QRadioButton* rankButton(int i) const { return m_rank[i]; }
    QLineEdit* premiumHoursEdit() const { return m_premiumHours; }
    QCheckBox* tabBox() const { return m_tab; }
    QLineEdit* tabHoursEdit() const { return m_tabHours; }
    QCheckBox* iconBox() const { return m_icon; }
    QComboBox* iconList() const { return m_iconKind; }
    QLineEdit* iconHoursEdit() const { return m_iconHours; }
    QRadioButton* pointsButton() const { return m_points; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* premiumCostLabel() const { return m_premiumCost; }
    QLabel* waitingLabel() const { return m_waiting; }
    QPushButton* registerButton() const { return m_register; }

    // market::RegistrationFormPort
    void messageBox(const std::string& text) override;
    void focus(market::Field field) override;

signals:
    void registerRequested();
    // The premium band or game changed with premium booked.
    void waitingTimeWanted(const QString& serviceType);

private:
    void readServices();
    void showCosts();

    market::RegistrationForm m_form{*this};
    DialogUnits m_units;
    market::ServiceRates m_rates;
    ItemFields* m_fields = nullptr;
    QWidget* m_services = nullptr;
    QCheckBox* m_premium = nullptr;
    QRadioButton* m_mainPage = nullptr;
    QRadioButton* m_serverPage = nullptr;
    std::array<QRadioButton*, 2> m_rank{};
    QLineEdit* m_premiumHours = nullptr;
    QLabel* m_premiumRate = nullptr;
    QLabel* m_premiumCost = nullptr;
    QCheckBox* m_tab = nullptr;
    QLineEdit* m_tabHours = nullptr;
    QLabel* m_tabRate = nullptr;
    QLabel* m_tabCost = nullptr;
    QCheckBox* m_icon = nullptr;
    QComboBox* m_iconKind = nullptr;
    QLineEdit* m_iconHours = nullptr;
    QLabel* m_iconRate = nullptr;
    QLabel* m_iconCost = nullptr;
    QRadioButton* m_money = nullptr;
    QRadioButton* m_points = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_waiting = nullptr;
    QPushButton* m_register = nullptr;
};

} // namespace brimlo::gui
