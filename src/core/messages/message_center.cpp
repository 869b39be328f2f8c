/*
 * Handles the Agent's server-message and note replies: each is read by its layout, announced and
 * added to the MessageStore. The constructor makes the list port the store's listener and the
 * destructor detaches it. The registered handlers capture the center by reference, so it has to
 * outlive them until unregisterMessageHandlers removes them.
 */
#include "messages/message_center.h"

#include "base/codes.h"
#include "messages/categories.h"
#include "messages/message_layouts.h"
#include "net/message_io.h"
#include "net/tag_value_reader.h"
#include "text/cp949.h"

namespace brimlo::messages {

namespace {

constexpr const char* kMessageArrived = "메시지가 도착했습니다.";
constexpr const char* kNoteArrived = "쪽지가 도착했습니다.";
constexpr int kMessageSound = 400;
constexpr int kNoteSound = 317;
constexpr int kEventPopup = 303;

// The value is cut to N-1 bytes, keeping the last byte of the fixed field free.
template <std::size_t N> void put(text::FixedString<N>& field, std::string_view value) {
    field.assign(text::cutCp949(value, N - 1));
}

} // namespace

MessageCenter::MessageCenter(const base::Config& config, ui::StatusLine& status, net::ErrorSink& errors,
                             MessagePorts ports)
    : m_config(config), m_status(status), m_errors(errors), m_ports(ports) {
    m_store.setListener(&m_ports.list);
}

MessageCenter::~MessageCenter() {
    m_store.setListener(nullptr);
}

// A failed read returns with nothing announced or stored. Codes below EventMessage are kind 1, the
// rest kind 3; the text is cut to the store's field size first, so the pop-up and the list show
// the same text.
int MessageCenter::ResMsgProc(std::string_view body) {
    net::TagValues values;
    if (int rc = net::readTagValueBody(serverMessageLayout(), body, m_errors, values); rc != 0)
        return rc;
    const int code = net::toInt(values.value(server_message::Code));
    const std::string text(text::cutCp949(values.value(server_message::Msg), MessageStore::kTextField - 1));
    AnnounceArrival(text, code < code::EventMessage ? 1 : 3);
    m_store.AddToMessageStore(code, values.value(server_message::MsgDate), text);
    return 0;
}

// The list text is built from the already cut serial and name; the status line comes first, then
// the store, then the note window.
int MessageCenter::ResNoteProc(std::string_view body) {
    net::TagValues values;
    if (int rc = net::readTagValueBody(noteLayout(), body, m_errors, values); rc != 0)
        return rc;
    ReceivedNote n;
    put(n.UserID, values.value(note::UserID));
    put(n.UserName, values.value(note::UserName));
    put(n.Serial, values.value(note::Serial));
    put(n.NoteDate, values.value(note::NoteDate));
    put(n.Content, values.value(note::Content));

    m_status.ShowStatus(6, kNoteSound, kNoteArrived);
    const std::string listText =
        text::formatCp949("[%s]거래에 대한  [%s]님의 쪽지", n.Serial.c_str(), n.UserName.c_str());
    m_store.AddToMessageStore(code::NoteMessage, n.NoteDate.view(), listText, n);
    m_ports.notes.showReceivedNote(n);
    return 0;
}

// The status line is told every time; the pop-up shows only when serverMessageNoti is on, with the
// text converted to UTF-8.
void MessageCenter::AnnounceArrival(const std::string& cp949Text, int kind) {
    m_status.ShowStatus(1, kMessageSound, kMessageArrived);
    if (m_config.serverMessageNoti != base::kOn)
        return;
    const PopupStyle style = popupStyleOf(kind, m_config.msgBoxIdleTime);
    // The pop-up never takes the focus, so there is none to give back.
    m_ports.popup.showPopup(text::fromCp949(cp949Text), style.bitmapId, style.stayMs);
}

// Without a set seam the default one is called.
void MessageCenter::OnPopupClicked(int bitmapId) {
    if (bitmapId == kEventPopup)
        m_events->BusinessSendEventProc();
    m_ports.list.openList();
}

void MessageCenter::storeMessage(int code, const std::string& date14, const std::string& cp949Text) {
    m_store.AddToMessageStore(code, date14, cp949Text);
}

void MessageCenter::clearMessages() {
    m_store.ClearMessageStore();
}

// Both lambdas hold the center by reference.
void registerMessageHandlers(net::DispatchTable& agentHandlers, MessageCenter& center) {
    agentHandlers.set(net::msg::ServerMessage, "ResMsgProc",
                      [&center](std::string_view b) { return center.ResMsgProc(b); });
    agentHandlers.set(net::msg::Note, "ResNoteProc", [&center](std::string_view b) { return center.ResNoteProc(b); });
}

void unregisterMessageHandlers(net::DispatchTable& agentHandlers) {
    agentHandlers.clear(net::msg::ServerMessage);
    agentHandlers.clear(net::msg::Note);
}

} // namespace brimlo::messages
