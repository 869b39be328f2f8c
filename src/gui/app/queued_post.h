#pragma once

#include "base/post_port.h"

#include <QObject>

namespace brimlo::gui {

// Work for later on the window's thread, through its event queue: what the
// capture callbacks and the core post while an exchange runs.
class QueuedPost : public base::PostPort {
public:
    explicit QueuedPost(QObject* context) : m_context(context) {}
    void post(std::function<void()> work) override;

private:
    QObject* m_context;
};

} // namespace brimlo::gui
