#pragma once

#include "agent/ports.h"
#include "view/view_part.h"

#include <QObject>
#include <QString>

#include <array>

class QPushButton;
class QToolButton;
class QWidget;

namespace brimlo::gui {

class MainPanel;

// The ten top buttons and the two tab buttons of the logged-in layout, made
// the first time that layout shows (or an accessor asks).
class PanelButtons : public QObject, public ViewPart, public agent::TabButtonsPort {
    Q_OBJECT
public:
    PanelButtons(QWidget* host, MainPanel& panel, QString programDir);

    // TabButtonsPort
    void selectTab(agent::TradeTab tab) override;
    void refreshTradeTrees() override;
    void setTopButtonCaptions(const std::array<std::string, 10>& captions) override;
    void resetTopButtons() override;

    // Draws top button `index` pressed or normal.
    void setTopButtonPressed(int index, bool pressed);
    bool topButtonPressed(int index) const { return m_topPressed.at(index); }
    // The ten top buttons open the site's pages; until that part of the
    // program is there they are shown but disabled. Enabling them is its job.
    void setTopButtonsEnabled(bool on);
    // One button alone: its part of the program may not be there yet.
    void setTopButtonEnabled(int index, bool on);

    QToolButton* topButton(int index);
    QPushButton* tabButton(agent::TradeTab tab);

    void showLayout(agent::ViewLayout layout) override;
    void place(QSize size) override;

signals:
    // After the tab is pressed and its tree shown.
    void tabClicked(agent::TradeTab tab);
    void topButtonClicked(int index);

private:
    void ensureWidgets();
    void applyTopLook(int index);
    void fitCaption(int index);
    void setVisible(bool on);

    QWidget* m_host;
    MainPanel& m_panel;
    QString m_programDir;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
    bool m_made = false;
    std::array<bool, 10> m_topEnabled{};
    bool m_tabCaptioned = false;
    int m_tabSelected = 0; // 0 none yet, else the TradeTab's value
    std::array<QString, 10> m_topCaptions;
    std::array<bool, 10> m_topPressed{};
    std::array<QToolButton*, 10> m_top{};
    QPushButton* m_tabSell = nullptr;
    QPushButton* m_tabBuy = nullptr;
};

} // namespace brimlo::gui
