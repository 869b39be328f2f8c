#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace brimlo::app {
class MainView;
}

namespace brimlo::gui {

class MainWindow;

// The notification area: the icon the window hides to, and the menu shared by
// the icon and the frame's menu bar.
class TrayController : public QObject {
    Q_OBJECT
public:
    // `trayAvailable` is asked at every close; empty: Qt's own answer.
    TrayController(MainWindow& frame, app::MainView& view, QString programDir, std::function<bool()> trayAvailable);

    // The close box: into the notification area, or minimized when there is
    // none (said once).
    void hideToTray();
    // Brings the window back from the notification area or minimized state.
    void restoreFromTray();
    void removeTrayIcon();

    bool hiddenToTray() const { return m_hiddenToTray; }
    bool toldNoTray() const { return m_toldNoTray; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu* trayMenu() const { return m_menu; }
    // Entries whose windows arrive with later parts of the program; they are
    // disabled until those parts connect to the frame's signals and enable
    // them.
    QAction* settingsAction() const { return m_settings; }
    QAction* messagesAction() const { return m_messages; }
    QAction* siteHomeAction() const { return m_home; }

signals:
    void loginRequested();
    void logoutRequested();
    // "끝내기(&X)": ends at once, even while recording.
    void exitRequested();

private:
    void buildMenu();
    bool trayAvailable() const;

    MainWindow& m_frame;
    app::MainView& m_view;
    QString m_programDir;
    std::function<bool()> m_trayAvailable;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_settings = nullptr;
    QAction* m_messages = nullptr;
    QAction* m_home = nullptr;
    bool m_hiddenToTray = false;
    bool m_toldNoTray = false;
};

} // namespace brimlo::gui
