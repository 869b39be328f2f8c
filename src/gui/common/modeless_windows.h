#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace brimlo::gui {

// The kinds of window the member may keep open beside the main window.
enum class ModelessKind {
    Note,
    Complaint,
    TradeDetail,
    Message,
    ReceivedNote,
};

// Every modeless window of the program, whatever it is parented to, so that
// logging out can close them all: looking for child dialogs of the view would
// miss those parented to the frame or to nothing. A window leaves the
// registry by itself when it is destroyed.
class ModelessWindows {
public:
    // Later registrations of a kind are found first; earlier ones stay until
    // closed.
    void add(ModelessKind kind, QWidget* window);
    // The newest live window of `kind`, or null.
    QWidget* find(ModelessKind kind) const;
    // Closes every registered window that is still there.
    void closeAll();
    int count() const;

private:
    struct Entry {
        ModelessKind kind;
        QPointer<QWidget> window;
    };
    QList<Entry> m_entries;
};

} // namespace brimlo::gui
