/*
 * Saves the frame's rectangle and maximized state through the settings store and restores them at
 * the next start. The stored right and bottom edges are exclusive, one past the last pixel.
 * restore() rejects a placement that is missing, smaller than the frame's minimum size, or on no
 * current screen, and leaves the frame as it is.
 */
#include "app/window_placement.h"

#include "base/settings_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace brimlo::gui {

bool WindowPlacement::restore() {
    auto placement = m_settings.RestoreWindowPlacement();
    if (!placement)
        return false;
    // QRect's bottom-right corner is inclusive, so 1 is subtracted from each edge. For example,
    // left 100 and right 900 give a width of 800.
    const QRect r(QPoint(placement->left, placement->top), QPoint(placement->right - 1, placement->bottom - 1));
    const QSize minimum = m_frame.minimumSize();
    if (r.width() < minimum.width() || r.height() < minimum.height())
        return false;
    // A placement on a screen that is gone would open the window out of reach.
    bool onScreen = false;
    for (QScreen* s : QGuiApplication::screens())
        onScreen = onScreen || s->availableGeometry().intersects(r);
    if (!onScreen)
        return false;
    m_frame.setGeometry(r);
    // 3 is the showCmd that save() writes for a maximized frame. The normal geometry is set first,
    // so un-maximizing returns to it.
    if (placement->showCmd == 3)
        m_frame.setWindowState(Qt::WindowMaximized);
    return true;
}

void WindowPlacement::save() {
    if (m_frame.isMinimized())
        return;
    base::WindowPlacement p;
    const bool maximized = m_frame.isMaximized();
    const QRect r = maximized ? m_frame.normalGeometry() : m_frame.geometry();
    p.showCmd = maximized ? 3 : 1;
    p.left = r.left();
    p.top = r.top();
    // Written as exclusive edges to match restore(): left 100 and width 800 are stored as right
    // 900.
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    m_settings.SaveWindowPlacement(p);
}

} // namespace brimlo::gui
