#pragma once

#include "agent/ports.h"
#include "app/main_view.h"
#include "base/xdg_autostart.h"
#include "net/error_sink.h"
#include "net/socket.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace brimlo::gui {

class SoundPlayer;
class TimerTable;
class TradeModule;
class ViewWidget;

struct WindowOptions {
    // The executable's folder, ending in '/': Sound/, Images/, HTML/ below it.
    QString programDir;
    // The "Settings" section; required, must outlive the window.
    base::SettingsBackend* settings = nullptr;
    // Null: reports go to the server.
    net::ErrorSink* errorSink = nullptr;
    net::Timeouts timeouts{};
    // Whether a notification area exists now; asked at every close.
    std::function<bool()> trayAvailable;
    // Ends the process; empty: the real exit.
    std::function<void(int code)> exitProcess;
    // Autostart folder; empty: $XDG_CONFIG_HOME/autostart.
    QString autostartDir;
    // Program path written into the autostart entry; empty: this executable.
    QString programPath;
};

// The frame: icon, title, size rules, placement, the notification area, and
// the main view with its timer table.
// Work for later on the window's thread, through its event queue.
class QueuedPost : public base::PostPort {
public:
    explicit QueuedPost(QObject* context) : m_context(context) {}
    void post(std::function<void()> work) override;

private:
    QObject* m_context;
};

class MainWindow : public QMainWindow, public base::ProgramPort {
    Q_OBJECT
public:
    explicit MainWindow(WindowOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Frame creation, showing, the view's initial update and first layout.
    void start();

    // A close request to the frame (not the close box): asks ConfirmExit and
    // ends the program when it agrees. True when the window closes.
    bool requestExit();
    // "끝내기(&X)": ends at once, even while recording.
    void exitNow();
    // Brings the window back from the notification area or minimized state.
    void restoreFromTray();

    // The global hotkeys, installed into the view and removed by the exit
    // command even while a recording runs.
    void setHookSeam(base::HookSeam* hook);

    // ProgramPort
    void exitProcess(int code) override;
    bool startProgram(const std::string& path, const std::string& workingDir) override;

    app::MainView& view() { return *m_view; }
    TradeModule& trade() { return *m_trade; }
    ViewWidget& viewWidget() { return *m_viewWidget; }
    TimerTable& timers() { return *m_timers; }
    SoundPlayer& sounds() { return *m_sounds; }
    bool hiddenToTray() const { return m_hiddenToTray; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu* trayMenu() const { return m_trayMenu; }
    bool toldNoTray() const { return m_toldNoTray; }
    bool ignoreFirstMinimize() const { return m_ignoreFirstMinimize; }

signals:
    // Menu commands whose windows other parts of the program own.
    void settingsRequested();
    void messagesRequested();
    void siteHomeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // ConfirmExit, then what must happen before the frame goes.
    bool prepareExit();
    void buildTrayMenu();
    void hideToTray();
    void removeTrayIcon();
    void onTick(int id);
    void setTopMost(bool on);
    void restorePlacement();
    void savePlacement();
    bool trayAvailable() const;

    WindowOptions m_options;
    QueuedPost m_posted{this};
    TimerTable* m_timers = nullptr;
    SoundPlayer* m_sounds = nullptr;
    ViewWidget* m_viewWidget = nullptr;
    std::unique_ptr<base::XdgAutoStart> m_autoStart;
    std::unique_ptr<app::MainView> m_view;
    // After the view: it unplugs itself from the view when it goes.
    std::unique_ptr<TradeModule> m_trade;
    base::HookSeam* m_hook = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    bool m_hiddenToTray = false;
    bool m_ignoreFirstMinimize = true;
    bool m_minimizingOurselves = false;
    bool m_toldNoTray = false;
    bool m_closing = false;
    bool m_placementRestored = false;
    bool m_placementSaved = false;
};

// "%1Images/brimlo_*.png" as one icon.
QIcon programIcon(const QString& programDir);

} // namespace brimlo::gui
