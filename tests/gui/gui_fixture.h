#pragma once

#include "base/settings_backend.h"
#include "main_window.h"
#include "sound_player.h"
#include "support/fake_server.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "timer_table.h"
#include "view_widget.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace brimlo::test {

// A main window on a memory profile whose Agent list points at a fake
// server, with reports recorded and the exit recorded instead of taken.
struct GuiHarness {
    explicit GuiHarness(int agentPort, bool tray = false) : trayPresent(tray) {
        settings.writeInt("Agent Count", 1);
        settings.writeText("Agent0 IP", "127.0.0.1");
        settings.writeInt("Agent Port", agentPort);
        settings.writeInt("Connect Count", 1);
        settings.writeInt("Save Run", 1);
        gui::WindowOptions o;
        o.programDir = QStringLiteral(BRIMLO_TEST_PROGRAM_DIR);
        o.settings = &settings;
        o.errorSink = &reports;
        o.timeouts = net::Timeouts{2000, 3000};
        o.trayAvailable = [this] { return trayPresent; };
        o.exitProcess = [this](int code) { exitCodes.push_back(code); };
        o.autostartDir = QString::fromStdString((dir / "autostart").string());
        o.programPath = QStringLiteral("/usr/bin/brimlo");
        window = std::make_unique<gui::MainWindow>(o);
    }
    ~GuiHarness() {
        window.reset();
        QCoreApplication::processEvents();
    }
    // Starts and leaves the wait page at once (timer 1 still asked for 3 s).
    void startToLogin() {
        window->timers().overridePeriod(base::timer::Splash, 0);
        window->start();
        ASSERT_TRUE(QTest::qWaitFor([this] { return view().layout() == agent::ViewLayout::Login; }));
    }
    gui::ViewWidget& view() { return window->viewWidget(); }
    gui::TimerTable& timers() { return window->timers(); }

    TempDir dir;
    base::MemorySettingsBackend settings;
    RecordingErrorSink reports;
    bool trayPresent;
    std::vector<int> exitCodes;
    std::unique_ptr<gui::MainWindow> window;
};

// The bytes an Agent server answers a login and the first cycle with.
inline std::string loginReply() {
    // "홍길동" in CP949.
    return wireFrame(0x12, "<UserName>\xC8\xAB\xB1\xE6\xB5\xBF<VersionOK>0<OTP>A1B2C3D4");
}
inline std::string cycleReply() {
    return wireFrame(0x23, "<LastSearchTime>20240501120000<ConfOK>1") + wireFrame(0x2E, "<ExpenseOK>") +
           wireFrame(0x22, "<Confidence>3<Mileage>1234567<AuthMethod>1<WebMsg>5<SPoint>10<Store#>ST1") +
           wireFrame(0x5F, "<EndOK>");
}

} // namespace brimlo::test
