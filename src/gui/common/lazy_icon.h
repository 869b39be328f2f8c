#pragma once

#include <QIcon>
#include <QString>

#include <functional>

namespace brimlo::gui {

// An icon whose pictures are read and decoded the first time it is drawn or
// measured, not when it is set: most of our icons sit on widgets that are not
// on screen at start. `make` builds the real icon then; it runs at most once
// per icon (copies share it).
// Until then the icon counts as not null unless `isNull` (when given) says
// otherwise: widgets ask that when the icon is set, long before drawing.
QIcon lazyIcon(std::function<QIcon()> make, std::function<bool()> isNull = {});

// lazyIcon of one picture file; an unreadable file gives an empty icon.
QIcon lazyFileIcon(const QString& path);

} // namespace brimlo::gui
