/*
 * Joins the core message center to its Qt windows. The constructor builds the center with this
 * module as all three of its ports, registers the center's handlers with the Agent dispatch and
 * hands its seam to the view; the destructor undoes these before the center goes. From the core,
 * showPopup places notices, messageAdded and messagesCleared mirror the store into an open list,
 * and showReceivedNote opens note windows. From the list, rowOpened leads to openStoredMessage.
 * Stored text arrives in CP949 and is converted through screenText.
 */
#include "messages/messages_module.h"

#include "app/main_view.h"
#include "base/codes.h"
#include "common/modeless_windows.h"
#include "common/qt_text.h"
#include "common/ui_trace.h"
#include "messages/categories.h"
#include "messages/message_list_window.h"
#include "messages/message_popup.h"
#include "messages/message_view_dialog.h"
#include "messages/received_note_dialog.h"
#include "text/cp949.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace brimlo::gui {

namespace {

// CP949 bytes to UTF-8 to QString.
QString screenText(std::string_view cp949) {
    return fromUtf8(text::fromCp949(cp949));
}

MessageListRow listRow(const messages::StoredMessage& m) {
    const messages::Category& c = messages::categoryOf(m.code);
    // Category text and colour come from the message code; the time uses the list format.
    return {fromUtf8(c.text), QColor(c.colour.r, c.colour.g, c.colour.b), screenText(m.text),
            fromUtf8(messages::listTime(m.time))};
}

ReceivedNoteView noteView(std::string_view userName, std::string_view date14, std::string_view serial,
                          std::string_view content) {
    // The 14-character date goes through noteTime; the other fields are CP949.
    return {screenText(userName), fromUtf8(messages::noteTime(date14)), screenText(serial), screenText(content)};
}

} // namespace

MessagesModule::MessagesModule(app::MainView& view, ModelessWindows& modeless, QWidget* dialogParent,
                               const QString& programDir)
    : m_view(view), m_modeless(modeless), m_dialogParent(dialogParent), m_programDir(programDir) {
    m_center = std::make_unique<messages::MessageCenter>(view.config(), view.status(), view.errors(),
                                                         messages::MessagePorts{*this, *this, *this});
    // Registered only once the center exists, since the handlers call into it.
    messages::registerMessageHandlers(view.io().agentHandlers(), *m_center);
    view.setMessageSeam(m_center.get());
}

MessagesModule::~MessagesModule() {
    // Dispatch and seam are cut first, so nothing reaches the center while its owning member is
    // destroyed after this body.
    messages::unregisterMessageHandlers(m_view.io().agentHandlers());
    m_view.setMessageSeam(nullptr);
    // Notices have no parent; they would outlive the program's windows.
    for (const QPointer<MessagePopup>& p : m_popups)
        delete p.data();
    delete m_list.data();
}

MessageListWindow* MessagesModule::list() const {
    // A list that was closed but still awaits deletion counts as none.
    return m_list && m_list->isVisible() ? m_list.data() : nullptr;
}

ReceivedNoteDialog* MessagesModule::newestNote() const {
    return m_newestNote;
}

QWidget* MessagesModule::parentWindow() const {
    return m_dialogParent ? m_dialogParent->window() : nullptr;
}

QRect MessagesModule::workArea() const {
    if (m_workArea)
        return m_workArea();
    // The test area comes first; with no primary screen an 800 x 600 area is assumed.
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

QList<MessagePopup*> MessagesModule::popups() const {
    QList<MessagePopup*> live;
    for (const QPointer<MessagePopup>& p : m_popups)
        if (p && !p->leaving())
            live.append(p);
    return live;
}

void MessagesModule::showPopup(const std::string& utf8Text, int bitmapId, int stayMs) {
    // Prunes deleted notices so the list does not grow with every one shown.
    m_popups.removeIf([](const QPointer<MessagePopup>& p) { return !p; });
    // Placed above the last one only while notices are still up; once all
    // have gone the next starts in the corner again.
    const bool anyVisible = !popups().isEmpty();
    const QRect area = workArea();
    const QSize size(MessagePopup::kWidth, MessagePopup::kHeight);
    const QRect slot = nextPopupRect(area, anyVisible ? &m_lastPlaced : nullptr, size);
    m_lastPlaced = slot;

    auto* popup = new MessagePopup(fromUtf8(utf8Text), bitmapId, stayMs, m_programDir);
    // The popup is the connection's context, so the connection ends when the notice is deleted.
    QObject::connect(popup, &MessagePopup::bodyClicked, popup,
                     [this](int bitmap) { m_center->OnPopupClicked(bitmap); });
    m_popups.append(popup);
    popup->showAt(slot);
}

void MessagesModule::setReplyHandler(std::function<void(const QString&)> handler) {
    m_reply = std::move(handler);
    // Only the newest window is updated; an older window keeps the state it had when opened, and
    // its click still checks m_reply.
    if (m_newestNote)
        m_newestNote->replyButton()->setEnabled(static_cast<bool>(m_reply));
}

void MessagesModule::offerReply(ReceivedNoteDialog* dialog) {
    dialog->replyButton()->setEnabled(static_cast<bool>(m_reply));
    // Asked through the module, not kept in the window: the handler may be
    // gone (or come) while the window is open.
    QObject::connect(dialog, &ReceivedNoteDialog::replyRequested, dialog, [this](const QString& serial) {
        if (m_reply)
            m_reply(serial);
    });
}

void MessagesModule::openList() {
    // A list closed just now is still there until its deletion runs; it is
    // no longer the open one.
    if (m_list && !m_list->isVisible())
        m_list = nullptr;
    // An open list is brought forward instead of opening a second one.
    if (m_list) {
        m_list->raise();
        m_list->activateWindow();
        return;
    }
    m_list = new MessageListWindow(parentWindow());
    QList<MessageListRow> rows;
    // Filled in store order, so listed row i + 1 is store row i, as rowOpened assumes.
    const auto& stored = m_center->store().rows();
    rows.reserve(static_cast<qsizetype>(stored.size()));
    for (const messages::StoredMessage& m : stored)
        rows.append(listRow(m));
    m_list->addRows(rows);
    QObject::connect(m_list, &MessageListWindow::rowOpened, m_list, [this](int row) { openStoredMessage(row); });
    m_modeless.add(ModelessKind::Message, m_list);
    m_list->show();
}

void MessagesModule::messageAdded(int, const messages::StoredMessage& message) {
    // The row index goes unused: rows arrive in store order and are appended.
    if (m_list)
        m_list->addRow(listRow(message));
}

void MessagesModule::messagesCleared() {
    if (m_list)
        m_list->clearRows();
}

void MessagesModule::openStoredMessage(int row) {
    const messages::MessageStore& store = m_center->store();
    // Negative rows and rows past the end open nothing.
    if (row < 0 || static_cast<std::size_t>(row) >= store.size())
        return;
    const messages::StoredMessage& m = store.at(static_cast<std::size_t>(row));
    // A stored note reopens in a note window, gets the reply offer and becomes the newest note.
    if (m.code == code::NoteMessage) {
        auto* dialog = new ReceivedNoteDialog(noteView(m.UserName, m.time, m.Serial, m.Content), parentWindow());
        m_modeless.add(ModelessKind::ReceivedNote, dialog);
        m_newestNote = dialog;
        offerReply(dialog);
        // The trace reads back from the dialog's widgets, so it records what is shown.
        trace::messageWindow("note", dialog->senderLabel()->text(), dialog->contentBox()->toPlainText());
        dialog->show();
        return;
    }
    const messages::Category& c = messages::categoryOf(m.code);
    auto* dialog = new MessageViewDialog(fromUtf8(c.text), fromUtf8(messages::listTime(m.time)), screenText(m.text),
                                         parentWindow());
    m_modeless.add(ModelessKind::Message, dialog);
    trace::messageWindow("message", fromUtf8(c.text), screenText(m.text));
    dialog->show();
}

void MessagesModule::showReceivedNote(const messages::ReceivedNote& note) {
    auto* dialog = new ReceivedNoteDialog(
        noteView(note.UserName.view(), note.NoteDate.view(), note.Serial.view(), note.Content.view()), parentWindow());
    m_modeless.add(ModelessKind::ReceivedNote, dialog);
    offerReply(dialog);
    // Only the newest is remembered; older ones stay open on their own and
    // each goes when the member closes it.
    m_newestNote = dialog;
    // It arrives unasked, maybe in the middle of a game: it shows up without
    // taking the keyboard away.
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    trace::messageWindow("note", dialog->senderLabel()->text(), dialog->contentBox()->toPlainText());
    dialog->show();
}

} // namespace brimlo::gui
