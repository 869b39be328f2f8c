#pragma once

#include <string>

class QString;

namespace brimlo::gui::trace {

// An opt-in record of what the member sees, for tests that drive the real
// program from outside: with BRIMLO_TRACE_FILE set, every call below appends
// one JSON line ({"t": ms since 1970, "event": ..., ...}) to that file and
// flushes it. Without the variable each call is a cheap no-op.
bool enabled();

// "start", "login" or "loggedIn".
void layout(const char* name);
// A category caption of a trade tree; tree 1 is the selling tree, 2 the buying tree; node 1..3.
void category(int tree, int node, const std::string& utf8Caption);
// The error dialog opened with this code and text.
void errorDialog(int code, const QString& text);
// The status line shows this text.
void status(const QString& text);

} // namespace brimlo::gui::trace
