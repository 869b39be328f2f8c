// Arbitrary bodies through every reply handler of login, the cycle, the
// server messages and notes, the error reply and the business result, on a
// main view whose screen and process are inert.
#include "app/main_view.h"
#include "business/business_ok.h"
#include "fuzz_support.h"
#include "messages/message_center.h"

#include <cstdint>
#include <memory>

using namespace brimlo;

namespace {

struct Inert : base::AutoStartPort,
               base::SettingsViewPort,
               base::TimerPort,
               base::PostPort,
               ui::StatusLabelPort,
               ui::SoundPort,
               agent::LoginPanelPort,
               agent::MemberLabelsPort,
               agent::TabButtonsPort,
               agent::PagePort,
               agent::ErrorDialogPort,
               base::ProgramPort,
               agent::LayoutPort,
               messages::PopupPort,
               messages::MessageListPort,
               messages::NoteViewPort {
    void setAutoStart(bool) override {}
    void setTopMost(bool) override {}
    void setSaveIdChecked(bool) override {}
    void setIdBoxText(const std::string&) override {}
    void clearPasswordBox() override {}
    void rebuildHotkeyTable(const std::string&) override {}
    void setTimer(int, int) override {}
    void killTimer(int) override {}
    void setTextColor(ui::Rgb) override {}
    void setText(const std::string& t) override { sink += t.size(); }
    void setWhiteBackground() override {}
    void placeLabel(int, int, int, int) override {}
    // Deferred work never runs: each input starts from a fresh view.
    void post(std::function<void()>) override {}
    void clientSize(int& w, int& h) override { w = 400, h = 500; }
    int play(const std::string&) override { return 1; }
    std::string idText() override { return "kim"; }
    std::string passwordText() override { return "pw"; }
    void setIdText(const std::string&) override {}
    void setPasswordText(const std::string&) override {}
    void focusIdBox() override {}
    void focusPasswordBox() override {}
    void messageBox(const std::string& t) override { sink += t.size(); }
    void setMemberName(const std::string& t) override { sink += t.size(); }
    void setGradePicture(int id) override { sink += static_cast<std::size_t>(id); }
    void setMoneyLabel(const std::string& t) override { sink += t.size(); }
    void setMessageLabel(const std::string& t) override { sink += t.size(); }
    void setMoneyLabelGeometry(int, int, int, int) override {}
    void setMessageLabelGeometry(int, int, int, int) override {}
    void selectTab(agent::TradeTab) override {}
    void refreshTradeTrees() override {}
    void setTopButtonCaptions(const std::array<std::string, 10>&) override {}
    void resetTopButtons() override {}
    void showLocalPage(ui::PageArea, const std::string&) override {}
    void showSitePage(ui::PageArea, const ui::PageRequest& r) override { sink += r.url.size() + r.body.size(); }
    int openInBrowser(const ui::PageRequest&) override { return 0; }
    int openWithDesktop(const std::string&) override { return 0; }
    void warnHyperlinkFailed(const std::string& t) override { sink += t.size(); }
    void showErrorDialog(int code, const std::string& t) override { sink += t.size() + static_cast<unsigned>(code); }
    void exitProcess(int) override {}
    bool startProgram(const std::string&, const std::string&) override { return true; }
    void applyLayout(agent::ViewLayout) override {}
    void closeChildDialogs() override {}
    void showPopup(const std::string& t, int bitmap, int stay) override {
        sink += t.size() + static_cast<unsigned>(bitmap + stay);
    }
    void messageAdded(int row, const messages::StoredMessage& m) override {
        sink += m.text.size() + static_cast<unsigned>(row);
    }
    void messagesCleared() override {}
    void openList() override {}
    void showReceivedNote(const messages::ReceivedNote& n) override { sink += n.Content.size(); }
    std::size_t sink = 0;
};

using Handler = int (agent::AgentSession::*)(std::string_view);
constexpr Handler kHandlers[] = {
    &agent::AgentSession::ResLoginProc,
    &agent::AgentSession::ResUserInfoProc,
    &agent::AgentSession::ResOldConfProc,
    &agent::AgentSession::ResNewConfProc,
    &agent::AgentSession::ResOldServiceExpenseProc,
    &agent::AgentSession::ResNewServiceExpenseProc,
    &agent::AgentSession::ResEndCycleProc,
    &agent::AgentSession::ResErrorProc,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Inert inert;
    static base::MemorySettingsBackend backend;
    static fuzz::NullErrorSink errors;
    static std::unique_ptr<app::MainView> view = [] {
        app::MainViewPorts ports{.settings = backend,
                                 .autoStart = inert,
                                 .settingsView = inert,
                                 .timers = inert,
                                 .post = inert,
                                 .statusLabel = inert,
                                 .sound = inert,
                                 .loginPanel = inert,
                                 .memberLabels = inert,
                                 .buttons = inert,
                                 .pages = inert,
                                 .errorDialog = inert,
                                 .program = inert,
                                 .layout = inert};
        app::MainViewOptions options;
        options.programDir = "/nonexistent/brimlo-fuzz/";
        options.errorSink = &errors;
        options.wait = [](int) {};
        auto v = std::make_unique<app::MainView>(ports, options);
        v->OnInitialUpdate();
        return v;
    }();
    static messages::MessageCenter center(view->config(), view->status(), errors, {inert, inert, inert});
    std::string_view body(reinterpret_cast<const char*>(data), size);
    for (Handler h : kHandlers) {
        int rc = (view->session().*h)(body);
        // Handlers answer 0 or a catalogue code; the error reply may also
        // pass on the codes it owns.
        if (rc < 0)
            __builtin_trap();
    }
    if (center.ResMsgProc(body) < 0 || center.ResNoteProc(body) < 0)
        __builtin_trap();
    // Whatever was accepted must stay inside the fixed fields and the store
    // inside its rows.
    const messages::MessageStore& store = center.store();
    if (store.size() > messages::MessageStore::kCapacity)
        __builtin_trap();
    if (store.size() > 0) {
        const messages::StoredMessage& m = store.at(store.size() - 1);
        if (m.time.size() >= messages::MessageStore::kTimeField ||
            m.text.size() >= messages::MessageStore::kTextField || m.Content.size() >= 1000 || m.UserID.size() > 20 ||
            m.UserName.size() > 20 || m.Serial.size() > 10)
            __builtin_trap();
    }
    int businessCode = -1;
    const int ok = business::ResBusinessOk(body, businessCode, errors, view->status());
    // A code is written only for a reply that was read.
    if (ok < 0 || (ok != 0 && businessCode != 0))
        __builtin_trap();
    // Whatever was accepted must stay inside the fixed fields.
    const base::Config& c = view->config();
    if (c.agent.count < 0 || c.agent.count > base::kMaxAddresses || c.evidence.count > base::kMaxAddresses ||
        c.update.count > base::kMaxAddresses)
        __builtin_trap();
    return 0;
}
