#include "common/modeless_windows.h"

namespace brimlo::gui {

void ModelessWindows::add(ModelessKind kind, QWidget* window) {
    if (!window)
        return;
    m_entries.removeIf([](const Entry& e) { return !e.window; });
    m_entries.append({kind, window});
}

QWidget* ModelessWindows::find(ModelessKind kind) const {
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (it->kind == kind && it->window)
            return it->window;
    return nullptr;
}

void ModelessWindows::closeAll() {
    // Closing may destroy a window (WA_DeleteOnClose) or register another
    // one; work on a copy and let the pointers tell what is gone. A window
    // that is only hidden stays registered for when it is shown again.
    const QList<Entry> entries = m_entries;
    for (const Entry& e : entries)
        if (e.window)
            e.window->close();
    m_entries.removeIf([](const Entry& e) { return !e.window; });
}

int ModelessWindows::count() const {
    int n = 0;
    for (const Entry& e : m_entries)
        n += e.window ? 1 : 0;
    return n;
}

} // namespace brimlo::gui
