/*
 * Runs the given work later, queued through the context object's event loop.
 */
#include "app/queued_post.h"

namespace brimlo::gui {

void QueuedPost::post(std::function<void()> work) {
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

} // namespace brimlo::gui
