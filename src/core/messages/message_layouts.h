#pragma once

#include "net/tag_value_reader.h"

// The tag layouts of the message replies, read by their handlers and used as
// they are by the tests and the fuzz target.
namespace brimlo::messages {

const net::TagValueLayout& serverMessageLayout(); // ResMsgProc
const net::TagValueLayout& noteLayout();          // ResNoteProc

namespace server_message {
enum Tag { Code, MsgDate, Msg };
} // namespace server_message

namespace note {
enum Tag { UserID, UserName, Serial, NoteDate, Content };
} // namespace note

} // namespace brimlo::messages
