#pragma once

#include "messages/message_store.h"

#include <string>

namespace brimlo::messages {

// The sliding notice in the corner of the desktop.
class PopupPort {
public:
    virtual ~PopupPort() = default;
    // `utf8Text` on the picture `bitmapId`, visible for `stayMs` between its
    // slide in and out; it closes itself.
    virtual void showPopup(const std::string& utf8Text, int bitmapId, int stayMs) = 0;
};

// The message list window, when one is open. The store tells it about every
// change so that a row number in the grid always names the same store row.
class MessageListPort {
public:
    virtual ~MessageListPort() = default;
    // `row` (0-based) was appended to the store.
    virtual void messageAdded(int row, const StoredMessage& message) = 0;
    virtual void messagesCleared() = 0;
    // Opens the list window, or brings the open one forward.
    virtual void openList() = 0;
};

// Opens a window showing a received note.
class NoteViewPort {
public:
    virtual ~NoteViewPort() = default;
    virtual void showReceivedNote(const ReceivedNote& note) = 0;
};

// The bonus-point request that a click on an event notice sends before the
// list opens. It belongs to the events of the marketplace; until those are
// part of the program it sends nothing.
class EventRequestSeam {
public:
    virtual ~EventRequestSeam() = default;
    virtual int BusinessSendEventProc() { return 0; }
};

struct MessagePorts {
    PopupPort& popup;
    MessageListPort& list;
    NoteViewPort& notes;
};

} // namespace brimlo::messages
