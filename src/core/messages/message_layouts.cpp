#include "messages/message_layouts.h"

namespace brimlo::messages {

const net::TagValueLayout& serverMessageLayout() {
    static const net::TagValueLayout layout("ResMsgProc", {{"Code"}, {"MsgDate"}, {"Msg"}}, 2068);
    return layout;
}

const net::TagValueLayout& noteLayout() {
    // A wrong first tag is reported under its catalogue code with the tag we
    // expected, UserID, in the text: naming another tag there would send
    // whoever reads the report looking in the wrong place.
    static const net::TagValueLayout layout("ResNoteProc",
                                            {{"UserID"}, {"UserName"}, {"Serial#"}, {"NoteDate"}, {"Content"}}, 2071);
    return layout;
}

} // namespace brimlo::messages
