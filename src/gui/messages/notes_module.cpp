/*
 * Hosts the notes core and the writer windows it asks for. The constructor builds notes::Notes
 * with the view's services, lambdas that read the member and the login flag at each call, and this
 * module as its UI port. It also registers the core's commands in the trade menus and sets the
 * messages module's reply handler to request a note for a serial. The writer windows pass send and
 * cancel back to the core, and the core closes them through closeNoteWriter and
 * closeComplaintWriter. The destructor removes the handler and the commands, then dismisses any
 * open writer.
 */
#include "messages/notes_module.h"

#include "app/main_view.h"
#include "common/dialogs.h"
#include "common/modeless_windows.h"
#include "common/qt_text.h"
#include "common/ui_trace.h"
#include "messages/complaint_dialog.h"
#include "messages/messages_module.h"
#include "messages/note_writer_dialog.h"
#include "text/cp949.h"
#include "trade/trade_module.h"

#include <QLabel>

namespace brimlo::gui {

namespace {
QString screenText(const std::string& cp949) {
    return fromUtf8(text::fromCp949(cp949));
}
} // namespace

NotesModule::NotesModule(app::MainView& view, TradeModule& trade, MessagesModule& messages, ModelessWindows& modeless,
                         QWidget* dialogParent, const QString& programDir)
    : m_view(view), m_trade(trade), m_messages(messages), m_modeless(modeless), m_dialogParent(dialogParent),
      m_errorDialogs(dialogParent, programDir) {
    m_notes = std::make_unique<notes::Notes>(notes::NotesDeps{
        view.business(), trade.trees(), view.errors(), view.status(),
        [&view]() -> const agent::Member& { return view.member(); }, [&view] { return view.flags().loggedIn; }, *this});
    m_notes->registerCommands(trade.menuCommands());
    m_messages.setReplyHandler([this](const QString& serial) {
        trace::dialog(QStringLiteral("답변하기"), serial);
        // The serial goes back to CP949, the form the core takes.
        m_notes->OnNoteRequest(text::toCp949(toUtf8(serial)));
    });
}

NotesModule::~NotesModule() {
    // Cleared first, so a reply button still on screen no longer reaches m_notes.
    m_messages.setReplyHandler({});
    notes::Notes::unregisterCommands(m_trade.menuCommands());
    // The windows must not call back into a core object that is going.
    if (m_noteWriter)
        m_noteWriter->dismiss();
    if (m_complaintWriter)
        m_complaintWriter->dismiss();
}

NoteWriterDialog* NotesModule::noteWriter() const {
    return m_noteWriter;
}

ComplaintDialog* NotesModule::complaintWriter() const {
    return m_complaintWriter;
}

QWidget* NotesModule::parentWindow() const {
    return m_dialogParent ? m_dialogParent->window() : nullptr;
}

void NotesModule::openNoteWriter(const std::string& serial, const std::string& text) {
    // The serial comes from the core in CP949; the text is already UTF-8.
    auto* dialog = new NoteWriterDialog(screenText(serial), fromUtf8(text), parentWindow());
    m_noteWriter = dialog;
    QObject::connect(dialog, &NoteWriterDialog::sendRequested, dialog, [this, dialog](const QString& typed) {
        // sendNote may close the dialog, so it is focused again only if it still exists.
        const QPointer<NoteWriterDialog> sender(dialog);
        const int rc = m_notes->sendNote(toUtf8(typed));
        trace::dialog(QStringLiteral("쪽지보내기:send"), QString::number(rc));
        // Only "nothing written" returns the keyboard to the box; other results are left to the
        // core.
        if (rc == notes::kNothingWritten && sender)
            sender->focusContent();
    });
    // Emitted only when the member closes the writer; dismiss does not report a cancel.
    QObject::connect(dialog, &NoteWriterDialog::cancelled, dialog, [this] { m_notes->OnCloseNoteDlg(notes::kCancel); });
    m_modeless.add(ModelessKind::Note, dialog);
    trace::dialog(dialog->windowTitle(), dialog->serial());
    dialog->show();
    // Called after show, so the window is up when it is activated and the box is focused.
    dialog->focusContent();
}

void NotesModule::closeNoteWriter() {
    if (m_noteWriter)
        m_noteWriter->dismiss();
    // Reset even when the dialog has already gone, so noteWriter() reports none.
    m_noteWriter = nullptr;
}

void NotesModule::openComplaintWriter(const notes::ComplaintTrade& trade, int reason, const std::string& text) {
    auto* dialog = new ComplaintDialog(trade.table, screenText(trade.display), reason, fromUtf8(text), parentWindow());
    m_complaintWriter = dialog;
    QObject::connect(dialog, &ComplaintDialog::sendRequested, dialog, [this, dialog](int chosen, const QString& typed) {
        const QPointer<ComplaintDialog> sender(dialog);
        // Passes the chosen reason and the typed text; as with notes, only "nothing written" puts
        // the keyboard back.
        const int rc = m_notes->sendComplaint(chosen, toUtf8(typed));
        trace::dialog(QStringLiteral("신고하기:send"), QString::number(rc));
        if (rc == notes::kNothingWritten && sender)
            sender->focusContent();
    });
    QObject::connect(dialog, &ComplaintDialog::cancelled, dialog,
                     [this] { m_notes->OnCloseComplaintDlg(notes::kCancel); });
    m_modeless.add(ModelessKind::Complaint, dialog);
    trace::dialog(dialog->windowTitle(), dialog->tradeLabel()->text());
    dialog->show();
}

void NotesModule::closeComplaintWriter() {
    if (m_complaintWriter)
        m_complaintWriter->dismiss();
    m_complaintWriter = nullptr;
}

void NotesModule::messageBox(const std::string& text) {
    // CRLF line ends become single newlines before the text is shown.
    Dialogs::information(parentWindow(), fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void NotesModule::errorDialog(int code, const std::string& text) {
    m_errorDialogs.showErrorDialog(code, text);
}

} // namespace brimlo::gui
