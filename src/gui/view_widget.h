#pragma once

#include "agent/ports.h"
#include "base/settings_store.h"
#include "ui/status_line.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QToolButton;

namespace brimlo::gui {

// The main view's widgets and the screen-side ports the core drives: the
// three layouts, the login panel, the member labels, the buttons, the two
// page areas, the status label and the error dialog.
class ViewWidget : public QWidget,
                   public agent::LoginPanelPort,
                   public agent::MemberLabelsPort,
                   public agent::TabButtonsPort,
                   public agent::PagePort,
                   public agent::ErrorDialogPort,
                   public agent::LayoutPort,
                   public ui::StatusLabelPort,
                   public base::SettingsViewPort {
    Q_OBJECT
public:
    explicit ViewWidget(QString programDir, QWidget* parent = nullptr);

    // LoginPanelPort
    std::string idText() override;
    std::string passwordText() override;
    void setIdText(const std::string& utf8) override;
    void setPasswordText(const std::string& utf8) override;
    void focusIdBox() override;
    void focusPasswordBox() override;
    void messageBox(const std::string& utf8) override;
    // MemberLabelsPort
    void setMemberName(const std::string& utf8) override;
    void setGradePicture(int resourceId) override;
    void setMoneyLabel(const std::string& utf8) override;
    void setMessageLabel(const std::string& utf8) override;
    void setMoneyLabelGeometry(int x, int y, int width, int height) override;
    void setMessageLabelGeometry(int x, int y, int width, int height) override;
    // TabButtonsPort
    void selectTab(agent::TradeTab tab) override;
    void refreshTradeTrees() override;
    void setTopButtonCaptions(const std::array<std::string, 10>& captions) override;
    void resetTopButtons() override;
    // PagePort
    void showLocalPage(agent::PageArea area, const std::string& filePath) override;
    void showSitePage(agent::PageArea area, const std::string& sitePath) override;
    void OpenPanelPage(const std::string& page, const std::string& cp949UserId, const std::string& otp) override;
    // ErrorDialogPort
    void showErrorDialog(int code, const std::string& utf8Description) override;
    // LayoutPort
    void applyLayout(agent::ViewLayout layout) override;
    void closeChildDialogs() override;
    // StatusLabelPort
    void setTextColor(ui::Rgb colour) override;
    void setText(const std::string& utf8) override;
    void setWhiteBackground() override;
    void placeLabel(int left, int top, int width, int height) override;
    void clientSize(int& width, int& height) override;
    // SettingsViewPort
    void setTopMost(bool on) override;
    void setSaveIdChecked(bool checked) override;
    void setIdBoxText(const std::string& cp949) override;
    void clearPasswordBox() override;
    void rebuildHotkeyTable(const std::string& comboKey) override;

    // The trade trees (a widget each, made by the trade trees' code) take
    // the places of the empty placeholders in the main panel.
    // Before the trees exist the panel holds neither; they are added then.
    void installTradeTrees(QWidget* selling, QWidget* buying);
    QWidget* sellingTree() const;
    QWidget* buyingTree() const;
    // Asked the first time the trees are needed; expected to call
    // installTradeTrees. Left empty, plain trees stand in.
    std::function<void()> onTradeTreesNeeded;

    // Record buttons: 0 start, 1 pause, 2 resume, 3 end, 4 cancel.
    enum RecordButton { RecStart = 0, RecPause, RecResume, RecEnd, RecCancel };
    void setRecordButtonActive(int button, bool active);
    bool recordButtonActive(int button) const { return m_recActive.at(button); }
    QToolButton* recordButton(int button) const;
    QProgressBar* progressBar() const;
    // Draws top button `index` pressed or normal.
    void setTopButtonPressed(int index, bool pressed);
    bool topButtonPressed(int index) const { return m_topPressed.at(index); }

    agent::ViewLayout layout() const { return m_layout; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* memberNameLabel() const;
    QLabel* moneyLabel() const;
    QLabel* messageLabel() const;
    QLabel* gradePicture() const;
    int gradeShown() const { return m_gradeShown; }
    QLineEdit* idEdit() const { return m_idEdit; }
    QLineEdit* passwordEdit() const { return m_pwdEdit; }
    QCheckBox* saveIdBox() const { return m_saveId; }
    QPushButton* loginButton() const { return m_loginButton; }
    QPushButton* tabButton(agent::TradeTab tab) const;
    QToolButton* topButton(int index) const;
    QTextBrowser* panelPage() const { return m_panelPage; }
    QTextBrowser* bannerPage() const { return m_banner; }
    QStackedWidget* panel() const { return m_panel; }
    // The colour the status label's text was last drawn in.
    QColor statusColour() const;
    // Colours drawn since the last new status text, oldest first.
    const QList<QColor>& statusColours() const { return m_statusColours; }
    const QString& lastSitePage() const { return m_lastSitePage; }

    // What the view asks of the rest of the program.
    std::function<void()> onLogin;
    std::function<void(bool checked)> onSaveIdClicked;
    std::function<void(agent::TradeTab)> onTabClicked;
    std::function<void(int index)> onTopButton;
    std::function<void(int button)> onRecordButton;
    std::function<void(bool on)> onTopMost;
    std::function<void(const std::string& comboKey)> onHotkeyTable;
    // Called once, the first time the login layout is on screen.
    std::function<void()> onLoginLayoutShown;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QString picturePath(const QString& name) const;
    void applyGrade();
    // The logged-in layout's widgets and the trade trees are made the first
    // time they are needed, not at start; until then the port calls only
    // keep their state, applied when the widgets are made.
    void ensureLoggedInWidgets();
    void ensureTradeTrees();
    void applyRecordLook(int button);
    void applyTopLook(int index);

    QString m_programDir;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
    bool m_loginShownOnce = false;

    QTextBrowser* m_banner = nullptr;
    QTextBrowser* m_panelPage = nullptr;
    QStackedWidget* m_panel = nullptr;
    QWidget* m_sellingTree = nullptr;
    QWidget* m_buyingTree = nullptr;

    QLabel* m_idCaption = nullptr;
    QLabel* m_pwdCaption = nullptr;
    QLineEdit* m_idEdit = nullptr;
    QLineEdit* m_pwdEdit = nullptr;
    QCheckBox* m_saveId = nullptr;
    QPushButton* m_loginButton = nullptr;

    bool m_loggedInMade = false;
    bool m_tabCaptioned = false;
    int m_tabSelected = 0; // 0 none yet, else the TradeTab + 1
    QString m_memberNameText;
    QString m_moneyText;
    QString m_messageText;
    std::array<QString, 10> m_topCaptions;
    QLabel* m_memberName = nullptr;
    QLabel* m_gradeCaption = nullptr;
    QLabel* m_grade = nullptr;
    int m_gradeShown = 0;
    int m_gradeApplied = 0;
    QLabel* m_moneyCaption = nullptr;
    QLabel* m_money = nullptr;
    QLabel* m_moneyUnit = nullptr;
    QLabel* m_messageCaption = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_messageUnit = nullptr;
    QRect m_moneyRect{175, 47, 64, 13};
    QRect m_messageRect{299, 47, 47, 13};

    std::array<QToolButton*, 10> m_top{};
    std::array<bool, 10> m_topPressed{};
    QPushButton* m_tabSell = nullptr;
    QPushButton* m_tabBuy = nullptr;
    std::array<QToolButton*, 5> m_rec{};
    std::array<bool, 5> m_recActive{};
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QRect m_statusRect;
    QString m_lastSitePage;
    QList<QColor> m_statusColours;
};

} // namespace brimlo::gui
