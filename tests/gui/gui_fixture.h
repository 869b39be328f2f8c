#pragma once

#include "app/composition.h"
#include "app/main_view.h"
#include "app/main_window.h"
#include "app/timer_table.h"
#include "app/tray_controller.h"
#include "base/settings_backend.h"
#include "common/sound_player.h"
#include "common/ui_trace.h"
#include "recording/record_row.h"
#include "recording/recording_module.h"
#include "support/fake_server.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "view/banner.h"
#include "view/login_panel.h"
#include "view/main_panel.h"
#include "view/member_header.h"
#include "view/panel_buttons.h"
#include "view/status_label.h"
#include "view/view_host.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace brimlo::test {

// The whole program on a memory profile whose Agent list points at a fake
// server, with reports recorded, the exit recorded instead of taken, and the
// in-memory trace on (message boxes, sounds, status colours).
struct GuiHarness {
    explicit GuiHarness(int agentPort, bool tray = false) : trayPresent(tray) {
        settings.writeInt("Agent Count", 1);
        settings.writeText("Agent0 IP", "127.0.0.1");
        settings.writeInt("Agent Port", agentPort);
        settings.writeInt("Connect Count", 1);
        settings.writeInt("Save Run", 1);
        gui::ProgramOptions o;
        o.programDir = QStringLiteral(BRIMLO_TEST_PROGRAM_DIR);
        o.settings = &settings;
        o.errorSink = &reports;
        o.timeouts = net::Timeouts{2000, 3000};
        o.trayAvailable = [this] { return trayPresent; };
        o.exitProcess = [this](int code) { exitCodes.push_back(code); };
        o.autostartDir = QString::fromStdString((dir / "autostart").string());
        o.programPath = QStringLiteral("/usr/bin/brimlo");
        o.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return openSucceeds;
        };
        o.formsDir = QString::fromStdString((dir / "forms").string());
        // The display is shared with other tests: no global keys taken.
        o.globalHotkeys = false;
        program = std::make_unique<gui::Composition>(o);
        window = &program->frame();
    }
    ~GuiHarness() {
        window = nullptr;
        program.reset();
        QCoreApplication::processEvents();
    }
    // Starts and leaves the wait page at once (timer 1 still asked for 3 s).
    void startToLogin() {
        timers().overridePeriod(base::timer::Splash, 0);
        program->start();
        ASSERT_TRUE(QTest::qWaitFor([this] { return view().layout() == agent::ViewLayout::Login; }));
    }
    gui::ViewHost& view() { return program->host(); }
    app::MainView& core() { return program->view(); }
    gui::LoginPanel& login() { return view().login(); }
    gui::MemberHeader& header() { return view().header(); }
    gui::PanelButtons& buttons() { return view().buttons(); }
    gui::MainPanel& panel() { return view().panel(); }
    gui::StatusLabel& status() { return view().status(); }
    gui::RecordRow& records() { return *program->recording().row(); }
    gui::TimerTable& timers() { return program->timers(); }
    gui::TrayController& tray() { return program->tray(); }

    gui::trace::Recorder trace;
    TempDir dir;
    base::MemorySettingsBackend settings;
    RecordingErrorSink reports;
    bool trayPresent;
    std::vector<int> exitCodes;
    // What went to the member's browser or mail program.
    std::vector<QUrl> opened;
    bool openSucceeds = true;
    std::unique_ptr<gui::Composition> program;
    gui::MainWindow* window = nullptr;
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

// Logs in as "tester" against `server`, which must have been scripted with
// loginReply() and cycleReply().
inline void logIn(GuiHarness& h, FakeServer& server) {
    h.startToLogin();
    h.login().idEdit()->setText(QStringLiteral("tester"));
    h.login().passwordEdit()->setText(QStringLiteral("secret"));
    QTest::mouseClick(h.login().loginButton(), Qt::LeftButton);
    ASSERT_TRUE(server.waitFinished(2));
    ASSERT_EQ(h.view().layout(), agent::ViewLayout::LoggedIn);
}

} // namespace brimlo::test
