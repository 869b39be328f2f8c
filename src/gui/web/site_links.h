#pragma once

#include <QObject>

#include <functional>
#include <string>

class QLabel;

namespace brimlo::gui {

// Makes labels of the view into links to site pages: a left click hands the
// label's return address to `open` (true: opened), and an opened link is
// drawn as visited.
class SiteLinks final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SiteLinks)
public:
    using Open = std::function<bool(const std::string& returnUrl)>;
    SiteLinks(Open open, QObject* parent);

    void attach(QLabel* label, const char* returnUrl);
    static bool visited(const QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Open m_open;
};

} // namespace brimlo::gui
