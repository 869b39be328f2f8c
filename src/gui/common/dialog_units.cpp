/*
 * Measures the font once to get the pixel size of one dialog unit, and never returns less than 1
 * pixel on either axis.
 */
#include "common/dialog_units.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace brimlo::gui {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The advance of the 52 letters divided by 26 is twice the average width; adding 1 and halving
    // rounds it. For example, an advance of 364 gives 364/26 = 14, then (14+1)/2 = 7.
    m_baseX = qMax(1, (fm.horizontalAdvance(letters) / 26 + 1) / 2);
    m_baseY = qMax(1, fm.height());
}

} // namespace brimlo::gui
