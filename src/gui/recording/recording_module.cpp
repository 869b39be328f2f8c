/*
 * Wires recording into the main view. It creates the record row on the host and the capture and
 * key-hook libraries, using the given paths or their defaults. It then builds the
 * RecordingController from the view's services, with this module filling several of its port
 * slots, and builds Hotkeys on top of the controller and the key hook. It registers itself with
 * the view and the trade module, adds the RecStart menu command, and forwards row clicks and hook
 * events. The port methods forward to the row or show dialogs over the row's window. The
 * destructor clears those registrations and uninstalls the key hook.
 */
#include "recording/recording_module.h"

#include "app/main_view.h"
#include "common/dialogs.h"
#include "common/qt_text.h"
#include "recording/capture_library.h"
#include "recording/key_hook_library.h"
#include "recording/record_row.h"
#include "trade/trade_menu.h"
#include "trade/trade_module.h"
#include "view/view_host.h"

#include <QToolButton>

namespace brimlo::gui {

RecordingModule::RecordingModule(app::MainView& view, ViewHost& host, TradeModule& trade, const QString& programDir,
                                 Libraries libraries)
    : m_view(view), m_trade(trade) {
    // RecordRow takes host as its QObject parent, so host deletes it; m_row is only a plain
    // pointer to it.
    m_row = new RecordRow(&host, programDir);
    host.addPart(*m_row);
    // An empty path list in libraries means the component's own default search.
    m_capture = std::make_unique<CaptureLibrary>(libraries.capture.isEmpty() ? CaptureLibrary::defaultCandidates()
                                                                             : libraries.capture);
    m_keyHook = std::make_unique<KeyHookLibrary>(libraries.keyHook.isEmpty() ? KeyHookLibrary::defaultCandidates()
                                                                             : libraries.keyHook);

    // The view may have no recording state. The controller then gets a null state and an empty
    // evidence folder.
    recording::RecordingState* state = view.recordingState();
    m_controller = std::make_unique<recording::RecordingController>(
        recording::RecordingControllerDeps{view.evidence(),
                                           view.evidenceSender(),
                                           state,
                                           view.gate(),
                                           view.timers(),
                                           view.post(),
                                           view.errors(),
                                           view.status(),
                                           *this,
                                           view.config(),
                                           *m_capture,
                                           *this,
                                           *this,
                                           *this,
                                           [&view]() {
                                               // This runs at each start request, so it reads the
                                               // member's OTP and user id as they are at that
                                               // moment. The remaining fields are left empty or
                                               // zero.
                                               const agent::Member& m = view.member();
                                               return recording::StartRequest{m.OTP.str(), m.UserID.str(), {}, 0, 0};
                                           },
                                           [&view]() { return view.sealRequestBase(); },
                                           {},
                                           state ? state->evidenceFolder() : std::filesystem::path{}});
    // Hotkeys takes the controller, so it must be built after it.
    m_hotkeys = std::make_unique<recording::Hotkeys>(*m_controller, *m_keyHook, view.errors(), view.status(), *this);

    view.setRecordingSeam(m_controller.get());
    view.setProgressPort(this);
    trade.setRecordSelectionPort(this);
    trade.menuCommands().add(trade::menu::RecStart, [this]() {
        m_controller->OnBtnrecstart();
        return 0;
    });
    connect(m_row, &RecordRow::recordButtonClicked, this, &RecordingModule::onButton);
    // Hook events reach this lambda on the main thread through the key hook's pipe notifier.
    connect(m_keyHook.get(), &KeyHookLibrary::keyEvent, this,
            [this](quintptr wParam, qintptr lParam) { m_hotkeys->OnHookMessage(wParam, lParam); });
    // The hotkey table comes from the configuration as it is at construction.
    m_hotkeys->rebuildHotkeyTable(view.config().captureComboKey.str());
    // Sets the buttons' initial looks before any trade is selected.
    m_controller->UpdateRecordButtons();
}

RecordingModule::~RecordingModule() {
    // Each port and seam the module gave out is cleared, so the view and trade module stop calling
    // into a module being destroyed. The hook is removed last.
    m_trade.menuCommands().remove(trade::menu::RecStart);
    m_trade.setRecordSelectionPort(nullptr);
    m_view.setProgressPort(nullptr);
    m_view.setRecordingSeam(nullptr);
    m_view.setHookSeam(nullptr);
    m_hotkeys->UninstallKeyHook();
}

void RecordingModule::onButton(int button) {
    // Cancel maps to OnBtnrecstop. Indices outside the enum do nothing.
    switch (button) {
    case RecordRow::Start:
        m_controller->OnBtnrecstart();
        break;
    case RecordRow::Pause:
        m_controller->OnBtnrecpause();
        break;
    case RecordRow::Resume:
        m_controller->OnBtnrecresume();
        break;
    case RecordRow::End:
        m_controller->OnBtnrecend();
        break;
    case RecordRow::Cancel:
        m_controller->OnBtnrecstop();
        break;
    default:
        break;
    }
}

void RecordingModule::keepRecordingForNextLogin() {
    m_controller->keepForNextLogin();
}

void RecordingModule::setLooks(const recording::RecordLooks& active) {
    if (!m_row)
        return;
    for (int i = 0; i < recording::RecButtonCount; ++i)
        m_row->setRecordButtonActive(i, active[static_cast<std::size_t>(i)]);
}

void RecordingModule::setTooltips(const ui::RecordTooltips& tips) {
    if (m_row)
        m_row->setTooltips({fromUtf8(tips.start), fromUtf8(tips.pause), fromUtf8(tips.resume), fromUtf8(tips.end),
                            fromUtf8(tips.cancel)});
}

bool RecordingModule::confirm(const std::string& text) {
    // recordButton builds the row's widgets if they do not exist yet, so asking for confirmation
    // can create them hidden. window() makes the dialog's parent the button's top-level window.
    return Dialogs::confirm(m_row ? m_row->recordButton(RecordRow::Start)->window() : nullptr, fromUtf8(text));
}

void RecordingModule::messageBox(const std::string& text) {
    Dialogs::information(m_row ? m_row->recordButton(RecordRow::Start)->window() : nullptr, fromUtf8(text));
}

int RecordingModule::SelectCaptureTrade(char& evidenceType, std::string& serial) {
    return m_trade.trees().SelectCaptureTrade(evidenceType, serial);
}

void RecordingModule::setRange(int low, int high) {
    if (m_row)
        m_row->setProgressRange(low, high);
}

void RecordingModule::setPosition(int position) {
    if (m_row)
        m_row->setProgressPosition(position);
}

// Both selection callbacks only refresh the buttons; the trade's serial and type are not used
// here.
void RecordingModule::recordableTradeSelected(const std::string&, const std::string&) {
    m_controller->UpdateRecordButtons();
}

void RecordingModule::noRecordableTradeSelected() {
    m_controller->UpdateRecordButtons();
}

} // namespace brimlo::gui
