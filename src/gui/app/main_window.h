#pragma once

#include <QMainWindow>

namespace brimlo::gui {

// What the frame asks before it goes. The core's answer may show the member
// a box (a recording refuses the exit).
class ExitGate {
public:
    virtual ~ExitGate() = default;
    // 0 when the program may end, -1 when it must not.
    virtual int ConfirmExit() = 0;
};

// The desktop session's side of its end, as the frame needs it; Qt's
// QSessionManager cannot be made outside Qt, so tests stand in for it.
class SessionEnd {
public:
    virtual ~SessionEnd() = default;
    virtual bool allowsInteraction() = 0;
    virtual void cancel() = 0;
    virtual void release() = 0;
};

// The frame: icon, title, size rules, what its close box and minimize do,
// and when it may go. The notification area, the placement and the view are
// other parts' business, reached through the signals below.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QString programDir, QWidget* parent = nullptr);

    // Before the window is first shown: icon and size rule.
    void prepareFrame();
    // After it is shown.
    void setTitle();

    // Asked before every exit that is not the exit command.
    void setExitGate(ExitGate* gate) { m_gate = gate; }

    // A close request from the program (not the close box): asks the gate
    // and closes when it agrees. True when the window closes.
    bool requestExit();
    // A minimize that is not swallowed as the run's first.
    void minimizeNow();
    void setTopMost(bool on);

    // The desktop session asks whether it may end. Only decides and keeps
    // state: the session, not we, ends the program afterwards.
    void commitData(SessionEnd& session);

    bool ignoreFirstMinimize() const { return m_ignoreFirstMinimize; }
    bool closing() const { return m_closing; }

signals:
    // Menu commands whose windows other parts of the program own.
    void settingsRequested();
    void messagesRequested();
    void siteHomeRequested();
    // The member clicked the close box: the program goes on, out of sight.
    void closeBoxClicked();
    // Keep what must survive the run now; the program may be ended without
    // another word (the desktop session is ending).
    void stateSaveRequested();
    // The frame goes for good (an agreed close, or the application quits).
    void exiting();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool prepareExit();

    QString m_programDir;
    ExitGate* m_gate = nullptr;
    bool m_ignoreFirstMinimize = true;
    bool m_minimizingOurselves = false;
    bool m_closing = false;
    // The session is ending and no box may be shown: a close it brings is
    // taken without asking.
    bool m_sessionEnding = false;
};

// "%1Images/brimlo_*.png" as one icon.
QIcon programIcon(const QString& programDir);

} // namespace brimlo::gui
