#pragma once

#include "agent/ports.h"

#include <QSize>

namespace brimlo::gui {

// One group of the view's controls. The host tells every part which layout
// shows and where the view's edges are; a part owns its widgets (children of
// the host, placed in the host's coordinates) and its port.
class ViewPart {
public:
    virtual ~ViewPart() = default;
    // Shows or hides the part's widgets for `layout`. Parts of the logged-in
    // layout make their widgets the first time it shows, not at start.
    virtual void showLayout(agent::ViewLayout layout) = 0;
    // Places the widgets for the layout last shown in a view of `size`.
    virtual void place(QSize size) = 0;
};

} // namespace brimlo::gui
