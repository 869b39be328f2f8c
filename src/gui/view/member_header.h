#pragma once

#include "agent/ports.h"
#include "view/view_part.h"

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace brimlo::gui {

// The logged-in member's name, credit grade, money and message count.
// Its widgets are made the first time the logged-in layout shows (or an
// accessor asks); until then the port calls only keep their values.
class MemberHeader : public ViewPart, public agent::MemberLabelsPort {
public:
    MemberHeader(QWidget* host, QString programDir);

    // MemberLabelsPort
    void setMemberName(const std::string& utf8) override;
    void setGradePicture(int resourceId) override;
    void setMoneyLabel(const std::string& utf8) override;
    void setMessageLabel(const std::string& utf8) override;
    void setMoneyLabelGeometry(int x, int y, int width, int height) override;
    void setMessageLabelGeometry(int x, int y, int width, int height) override;

    QLabel* memberNameLabel();
    QLabel* moneyLabel();
    QLabel* messageLabel();
    QLabel* gradePicture();
    // 1 to 6; 0 before the core named one.
    int gradeShown() const { return m_gradeShown; }

    void showLayout(agent::ViewLayout layout) override;
    void place(QSize size) override;

private:
    void ensureWidgets();
    void applyGrade();
    void setVisible(bool on);

    QWidget* m_host;
    QString m_programDir;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
    bool m_made = false;
    QString m_memberNameText;
    QString m_moneyText;
    QString m_messageText;
    int m_gradeShown = 0;
    int m_gradeApplied = 0;
    QRect m_moneyRect{175, 47, 64, 13};
    QRect m_messageRect{299, 47, 47, 13};
    QLabel* m_memberName = nullptr;
    QLabel* m_gradeCaption = nullptr;
    QLabel* m_grade = nullptr;
    QLabel* m_moneyCaption = nullptr;
    QLabel* m_money = nullptr;
    QLabel* m_moneyUnit = nullptr;
    QLabel* m_messageCaption = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_messageUnit = nullptr;
};

} // namespace brimlo::gui
