#pragma once

#include "text/fixed_string.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::messages {

class MessageListPort;

// A note as the Agent server delivers it; every field is CP949, cut to its
// width on a character boundary.
struct ReceivedNote {
    text::FixedString<21> UserID;
    text::FixedString<21> UserName;
    text::FixedString<11> Serial;
    text::FixedString<15> NoteDate;
    text::FixedString<1000> Content;
};

// One message of the run, CP949 texts. The note fields are empty for
// anything but a note.
struct StoredMessage {
    int code = 0;
    std::string time; // 14 digits
    std::string text;
    std::string UserID;
    std::string UserName;
    std::string Serial;
    std::string Content;
};

// The messages received since login, in arrival order.
class MessageStore {
public:
    // A message added while the store holds this many starts it over.
    static constexpr std::size_t kCapacity = 1001;
    // Widths of the time and text columns, terminator included.
    static constexpr std::size_t kTimeField = 15;
    static constexpr std::size_t kTextField = 1024;

    // Told about every row added and every emptying; null tells no one.
    void setListener(MessageListPort* list) { m_list = list; }

    // Returns the row the message went to.
    int AddToMessageStore(int code, std::string_view time, std::string_view text);
    int AddToMessageStore(int code, std::string_view time, std::string_view text, const ReceivedNote& note);
    void ClearMessageStore();

    std::size_t size() const { return m_rows.size(); }
    const StoredMessage& at(std::size_t row) const { return m_rows.at(row); }
    const std::vector<StoredMessage>& rows() const { return m_rows; }

private:
    int append(StoredMessage message);

    std::vector<StoredMessage> m_rows;
    MessageListPort* m_list = nullptr;
};

} // namespace brimlo::messages
