#include "messages/message_store.h"

#include "messages/message_ports.h"
#include "text/cp949.h"

namespace brimlo::messages {

int MessageStore::AddToMessageStore(int code, std::string_view time, std::string_view text) {
    StoredMessage m;
    m.code = code;
    m.time = text::cutCp949(time, kTimeField - 1);
    m.text = text::cutCp949(text, kTextField - 1);
    return append(std::move(m));
}

int MessageStore::AddToMessageStore(int code, std::string_view time, std::string_view text, const ReceivedNote& note) {
    StoredMessage m;
    m.code = code;
    m.time = text::cutCp949(time, kTimeField - 1);
    m.text = text::cutCp949(text, kTextField - 1);
    m.UserID = note.UserID.str();
    m.UserName = note.UserName.str();
    m.Serial = note.Serial.str();
    m.Content = note.Content.str();
    return append(std::move(m));
}

int MessageStore::append(StoredMessage message) {
    if (m_rows.size() >= kCapacity)
        ClearMessageStore();
    m_rows.push_back(std::move(message));
    const int row = static_cast<int>(m_rows.size()) - 1;
    if (m_list)
        m_list->messageAdded(row, m_rows.back());
    return row;
}

void MessageStore::ClearMessageStore() {
    m_rows.clear();
    // An open list empties with the store: its row numbers name store rows,
    // and a grid that kept the old rows would open other messages by them.
    if (m_list)
        m_list->messagesCleared();
}

} // namespace brimlo::messages
