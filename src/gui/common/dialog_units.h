#pragma once

#include <QRect>

class QFont;

namespace brimlo::gui {

// Our dialogs are laid out in dialog units of their own font, so they keep
// their proportions at any font size: x units are a quarter of the average
// width of the Latin letters, y units an eighth of the line height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    QRect rect(int x, int y, int w, int h) const {
        return QRect(x * m_baseX / 4, y * m_baseY / 8, w * m_baseX / 4, h * m_baseY / 8);
    }
    QSize size(int w, int h) const { return rect(0, 0, w, h).size(); }
    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

private:
    int m_baseX = 1;
    int m_baseY = 1;
};

} // namespace brimlo::gui
