/*
 * Recording fakes for the ports and seams that the main view drives. Each override stores its
 * argument or bumps a counter in public fields, and tests read those fields afterwards. A few
 * fields, such as startSucceeds, startResult, tickResult and whileOpen, instead choose what the
 * fake returns or does. Helper functions build raw Agent reply frames with wireFrame for tests to
 * queue on the fake server. ViewHarness owns one of every fake and points the settings at a single
 * fake server. It builds and initialises a MainView over them, then clears the write log and fills
 * the login box.
 */
#pragma once

#include "agent/ports.h"
#include "app/main_view.h"
#include "base/seams.h"
#include "support/fake_server.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brimlo::test {

// Holds the ID and password text the view reads and writes. It also keeps, in order, every focus
// request and every message box, so tests can check the last focus or the exact messages shown.
class FakeLoginPanel : public agent::LoginPanelPort {
public:
    std::string idText() override { return id; }
    std::string passwordText() override { return password; }
    void setIdText(const std::string& t) override { id = t; }
    void setPasswordText(const std::string& t) override { password = t; }
    void focusIdBox() override { focus.push_back("id"); }
    void focusPasswordBox() override { focus.push_back("password"); }
    void messageBox(const std::string& t) override { boxes.push_back(t); }
    std::string id, password;
    std::vector<std::string> focus, boxes;
};

class FakeMemberLabels : public agent::MemberLabelsPort {
public:
    void setMemberName(const std::string& t) override { name = t; }
    void setGradePicture(int id) override { picture = id; }
    void setMoneyLabel(const std::string& t) override { money = t; }
    void setMessageLabel(const std::string& t) override { messages = t; }
    // Each geometry is stored as {x, y, w, h}. It stays empty until the view positions the label.
    void setMoneyLabelGeometry(int x, int y, int w, int h) override { moneyGeometry = {x, y, w, h}; }
    void setMessageLabelGeometry(int x, int y, int w, int h) override { messageGeometry = {x, y, w, h}; }
    std::string name, money, messages;
    int picture = 0;
    std::vector<int> moneyGeometry, messageGeometry;
};

class FakeButtons : public agent::TabButtonsPort {
public:
    void selectTab(agent::TradeTab t) override { tabs.push_back(t); }
    void refreshTradeTrees() override { ++refreshed; }
    // Copies all ten captions into a vector so tests can compare them with ordinary vector
    // equality.
    void setTopButtonCaptions(const std::array<std::string, 10>& c) override { captions.assign(c.begin(), c.end()); }
    void resetTopButtons() override { ++resets; }
    std::vector<agent::TradeTab> tabs;
    std::vector<std::string> captions;
    int refreshed = 0, resets = 0;
};

class FakeErrorDialog : public agent::ErrorDialogPort {
public:
    void showErrorDialog(int code, const std::string& text) override {
        shown.emplace_back(code, text);
        // What the member or the event loop does while the modal dialog is up.
        if (whileOpen)
            whileOpen();
    }
    // One (code, text) pair for each dialog shown, in the order they were opened.
    std::vector<std::pair<int, std::string>> shown;
    std::function<void()> whileOpen;
};

class FakeProgram : public base::ProgramPort {
public:
    // Records the exit code instead of ending the process, so the test keeps running after the
    // view asks to exit.
    void exitProcess(int code) override { exits.push_back(code); }
    bool startProgram(const std::string& path, const std::string& dir) override {
        started.push_back(path + "|" + dir);
        // Tests can set startSucceeds to false to make a program launch fail.
        return startSucceeds;
    }
    std::vector<int> exits;
    std::vector<std::string> started;
    bool startSucceeds = true;
};

class FakeLayout : public agent::LayoutPort {
public:
    void applyLayout(agent::ViewLayout l) override { layouts.push_back(l); }
    void closeChildDialogs() override { ++closed; }
    std::vector<agent::ViewLayout> layouts;
    int closed = 0;
};

class FakeTradeSeam : public base::TradeSeam {
public:
    int BuildTradeTrees() override {
        ++built;
        return 0;
    }
    int UpdateTreeCtrl() override {
        ++updated;
        return 0;
    }
    // Returns presence unchanged; tests can replace the default to simulate other trade states.
    std::string tradePresence() override { return presence; }
    void clearTrades() override { ++cleared; }
    std::string presence = "000000";
    int built = 0, updated = 0, cleared = 0;
};

class FakeRecordingSeam : public base::RecordingSeam {
public:
    bool recordingExists() override { return exists; }
    // Clears exists as well as counting, so a later recordingExists call reports no recording, as
    // after a real cancel.
    void cancelRecording() override {
        ++cancelled;
        exists = false;
    }
    void resetRecordingState() override { ++resets; }
    void afterLogin() override { ++afterLogins; }
    bool exists = false;
    int cancelled = 0, resets = 0, afterLogins = 0;
};

class FakeHookSeam : public base::HookSeam {
public:
    int HookStart() override {
        // Records calls in order, so tests can check that an uninstall followed a start or
        // happened at all.
        calls.push_back("start");
        return startResult;
    }
    void UninstallKeyHook() override { calls.push_back("uninstall"); }
    std::vector<std::string> calls;
    int startResult = 0;
};

class FakeMarketSeam : public base::MarketSeam {
public:
    int LoadGameLists() override {
        ++loaded;
        return 0;
    }
    int RunAutoRegTimer() override {
        ++ticks;
        // tickResult is returned as-is. Zero means success; a test sets a non-zero code to make
        // the auto-registration tick fail.
        return tickResult;
    }
    void clearPerLoginData() override { ++cleared; }
    void openMarketplaceDialog() override { ++marketplaceOpened; }
    int loaded = 0, ticks = 0, tickResult = 0, cleared = 0, marketplaceOpened = 0;
};

// Raw Agent reply frames, the bodies as the Agent server writes them.
inline std::string loginOk() {
    // wireFrame wraps a body with its type byte. loginOk answers the login request with a user
    // name and an OTP.
    return wireFrame(0x12, "<UserName>Kim<VersionOK>0<OTP>A1B2C3D4");
}
inline std::string plainCycle() {
    // Three frames back to back, ending with the end-of-cycle frame. The view treats this as a
    // cycle that finishes normally with no new configuration.
    return wireFrame(0x23, "<LastSearchTime>20240501120000<ConfOK>1") + wireFrame(0x2E, "<ExpenseOK>") +
           wireFrame(0x5F, "<EndOK>");
}
inline std::string errorReply(int code, const std::string& desc) {
    // The code goes in as decimal text. For example, errorReply(9001, "dup") yields a body
    // containing "<Code>9001" and "<Desc>dup".
    return wireFrame(0xF1, "<UserID>kim<Code>" + std::to_string(code) + "<ErrorDate>20240501120000<Desc>" + desc);
}

// A main view wired to recording fakes, its Agent list pointing at one fake
// server on 127.0.0.1.
struct ViewHarness {
    FakeServer server;
    TempDir dir;
    base::MemorySettingsBackend backend;
    FakeAutoStart autoStart;
    FakeSettingsView settingsView;
    FakeTimers timers;
    FakePost posted;
    FakeLabel statusLabel;
    FakeSound sound;
    FakeLoginPanel panel;
    FakeMemberLabels labels;
    FakeButtons buttons;
    FakePages pages;
    FakeErrorDialog dialog;
    FakeProgram program;
    FakeLayout layout;
    RecordingErrorSink errors;
    FakeTradeSeam trade;
    FakeRecordingSeam recording;
    FakeHookSeam hook;
    FakeMarketSeam market;
    std::vector<int> waits;
    // Declared last, so it is destroyed first, before the fakes and seams it holds references to.
    std::unique_ptr<app::MainView> view;

    // `localLog`: the support log the view writes, if any.
    explicit ViewHarness(int agentPort = -1, local_log::LocalLog* localLog = nullptr) {
        // Settings go into the backend before the view is built: one Agent entry at 127.0.0.1. A
        // negative agentPort selects the fake server's own port, and any other value points the
        // view elsewhere.
        backend.writeInt("Agent Count", 1);
        backend.writeText("Agent0 IP", "127.0.0.1");
        backend.writeInt("Agent Port", agentPort < 0 ? server.port() : agentPort);
        backend.writeInt("Connect Count", 2);
        app::MainViewPorts ports{.settings = backend,
                                 .autoStart = autoStart,
                                 .settingsView = settingsView,
                                 .timers = timers,
                                 .post = posted,
                                 .statusLabel = statusLabel,
                                 .sound = sound,
                                 .loginPanel = panel,
                                 .memberLabels = labels,
                                 .buttons = buttons,
                                 .pages = pages,
                                 .errorDialog = dialog,
                                 .program = program,
                                 .layout = layout};
        app::MainViewOptions options;
        options.programDir = dir.path().string() + "/";
        // Both timeouts are 500.
        options.timeouts = net::Timeouts{500, 500};
        options.errorSink = &errors;
        // Records each requested wait instead of sleeping, so tests run without real delays and
        // can inspect the waits afterwards.
        options.wait = [this](int ms) { waits.push_back(ms); };
        options.site = ui::SiteAddresses{"http://site.test/", "http://store.test"};
        options.localLog = localLog;
        view = std::make_unique<app::MainView>(ports, options);
        // The seams are attached before OnInitialUpdate, so initialisation already runs against
        // the fakes.
        view->setTradeSeam(&trade);
        view->setRecordingSeam(&recording);
        view->setHookSeam(&hook);
        view->setMarketSeam(&market);
        view->OnInitialUpdate();
        // As after the wait page: the login layout is the logged-out one.
        view->flags().splashDone = true;
        // Drops the setup writes so tests see only the keys written after the harness is ready.
        backend.clearWriteLog();
        // Credentials that OnBtnlogin will read from the login panel.
        panel.id = "kim";
        panel.password = "pw";
    }

    std::string soundPath(const char* file) const { return dir.path().string() + "/Sound/" + file; }
    // Counts exact path matches under the program directory's Sound folder. For example, two plays
    // of x.wav give 2, and a file with the same name elsewhere gives 0.
    int soundCount(const char* file) const {
        int n = 0;
        for (const auto& p : sound.played)
            n += p == soundPath(file);
        return n;
    }
    bool reported(int code) const {
        for (const auto& r : errors.reports)
            if (r.code == code)
                return true;
        return false;
    }
    // Keeps the report order, so tests can assert the exact sequence of codes.
    std::vector<int> reportCodes() const {
        std::vector<int> codes;
        for (const auto& r : errors.reports)
            codes.push_back(r.code);
        return codes;
    }
};

} // namespace brimlo::test
