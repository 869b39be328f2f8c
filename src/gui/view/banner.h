#pragma once

#include "view/view_part.h"

#include <QString>

class QTextBrowser;
class QWidget;

namespace brimlo::gui {

// The banner strip: above the login boxes, below everything when logged in.
class Banner : public ViewPart {
public:
    explicit Banner(QWidget* host);

    void showLocalPage(const QString& filePath);
    QTextBrowser* browser() const { return m_browser; }

    void showLayout(agent::ViewLayout layout) override;
    void place(QSize size) override;

    static constexpr int kHeight = 56;

private:
    QTextBrowser* m_browser = nullptr;
    agent::ViewLayout m_layout = agent::ViewLayout::Start;
};

} // namespace brimlo::gui
