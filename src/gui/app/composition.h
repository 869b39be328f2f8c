#pragma once

#include "app/main_window.h"
#include "base/program_port.h"
#include "base/seams.h"
#include "base/settings_backend.h"
#include "common/error_dialog.h"
#include "common/modeless_windows.h"
#include "net/error_sink.h"
#include "net/socket.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace brimlo::app {
class MainView;
}
namespace brimlo::base {
class XdgAutoStart;
}
namespace brimlo::local_log {
class LocalLog;
}

namespace brimlo::gui {

class BrowserForms;
class MessagesModule;
class MarketModule;
class NotesModule;
class QueuedPost;
class RecordingModule;
class SettingsModule;
class SettingsView;
class SoundPlayer;
class TimerTable;
class TradeActionsModule;
class TradeModule;
class TrayController;
class ViewHost;
class WindowPlacement;

struct ProgramOptions {
    // The resource folder, ending in '/': Sound/, Images/, HTML/ below it
    // (the executable's folder in the build tree, share/brimlo/ installed).
    QString programDir;
    // The updater's folder and the folder it downloads into, ending in '/';
    // empty: the resource folder.
    QString updaterDir;
    QString updateDir;
    // The "Settings" section; required, must outlive the program.
    base::SettingsBackend* settings = nullptr;
    // Null: reports go to the server.
    net::ErrorSink* errorSink = nullptr;
    // The member's local support log; null keeps none. Must outlive the program.
    local_log::LocalLog* localLog = nullptr;
    net::Timeouts timeouts{};
    // Whether a notification area exists now; asked at every close.
    std::function<bool()> trayAvailable;
    // Ends the process; empty: the real exit.
    std::function<void(int code)> exitProcess;
    // Autostart folder; empty: $XDG_CONFIG_HOME/autostart.
    QString autostartDir;
    // Program path written into the autostart entry; empty: this executable.
    QString programPath;
    // Hands an address to the member's browser or mail program; empty: the
    // desktop's own.
    std::function<bool(const QUrl&)> openUrl;
    // Folder of the self-posting pages; empty: below the runtime folder.
    QString formsDir;
    // Global record keys. Off, login installs no key hook (tests on a
    // display of their own that other tests share).
    bool globalHotkeys = true;
    // Where the capture component and the key-hook library are looked for;
    // empty: the program's own places.
    QStringList captureLibraries;
    QStringList keyHookLibraries;
};

// The whole program put together: the frame, the view's parts, the core's
// main view with the ports they implement, the feature modules, and the
// wiring of what the member does to the core's commands.
class Composition : public base::ProgramPort, public ExitGate {
public:
    explicit Composition(ProgramOptions options);
    ~Composition() override;
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // Frame creation, showing, the view's initial update and first layout.
    void start();
    // "끝내기(&X)": ends at once, even while recording.
    void exitNow();

    // The global hotkeys, installed into the view and removed by the exit
    // command even while a recording runs.
    void setHookSeam(base::HookSeam* hook);

    // ProgramPort
    void exitProcess(int code) override;
    bool startProgram(const std::string& path, const std::string& workingDir) override;
    // ExitGate
    int ConfirmExit() override;

    MainWindow& frame() { return *m_frame; }
    app::MainView& view() { return *m_view; }
    ViewHost& host() { return *m_host; }
    TimerTable& timers() { return *m_timers; }
    SoundPlayer& sounds() { return *m_sounds; }
    TrayController& tray() { return *m_tray; }
    TradeModule& trade() { return *m_trade; }
    TradeActionsModule& tradeActions() { return *m_tradeActions; }
    RecordingModule& recording() { return *m_recording; }
    MessagesModule& messages() { return *m_messages; }
    NotesModule& notes() { return *m_notes; }
    MarketModule& market() { return *m_market; }
    SettingsModule& settingsModule() { return *m_settingsModule; }
    ModelessWindows& modeless() { return m_modeless; }

private:
    void connectCommands();
    // Once per run: the placement as the frame leaves it.
    void savePlacementAtExit();

    ProgramOptions m_options;
    ModelessWindows m_modeless;
    // Owns every widget below; goes last.
    std::unique_ptr<MainWindow> m_frame;
    std::unique_ptr<QueuedPost> m_posted;
    TimerTable* m_timers = nullptr;
    SoundPlayer* m_sounds = nullptr;
    ViewHost* m_host = nullptr;
    SettingsView* m_settingsView = nullptr;
    std::unique_ptr<ErrorDialogs> m_errorDialogs;
    std::unique_ptr<BrowserForms> m_browser;
    std::unique_ptr<base::XdgAutoStart> m_autoStart;
    std::unique_ptr<app::MainView> m_view;
    std::unique_ptr<WindowPlacement> m_placement;
    TrayController* m_tray = nullptr;
    // After the view: they unplug themselves from it when they go.
    std::unique_ptr<TradeModule> m_trade;
    // Registers its commands in the trade module's menu: goes before it.
    std::unique_ptr<TradeActionsModule> m_tradeActions;
    std::unique_ptr<RecordingModule> m_recording;
    std::unique_ptr<MessagesModule> m_messages;
    std::unique_ptr<NotesModule> m_notes;
    std::unique_ptr<MarketModule> m_market;
    std::unique_ptr<SettingsModule> m_settingsModule;
    base::HookSeam* m_hook = nullptr;
    bool m_placementRestored = false;
    bool m_placementSaved = false;
};

} // namespace brimlo::gui
