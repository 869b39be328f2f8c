#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brimlo::text {

// Everything kept from the wire or put on the wire is CP949; literals in the
// source are UTF-8. These two functions are the only crossing points.
// Bytes that do not convert are replaced by '?' so a damaged value can never
// stop a report or a screen update.
std::string toCp949(std::string_view utf8);
std::string fromCp949(std::string_view cp949);

// snprintf into a std::string; the result is cut at `limit` bytes (the
// fixed buffers the wire formats were designed around).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Formats with a UTF-8 format string whose arguments are already CP949
// (received values); the result is CP949. Placeholders are ASCII, so
// converting the format first and substituting afterwards keeps both kinds
// of bytes intact.
std::string formatCp949(const char* utf8fmt, ...);

// Cuts CP949 text to at most maxBytes without splitting a double-byte
// character, so a cut value still converts cleanly for the screen.
std::string_view cutCp949(std::string_view text, std::size_t maxBytes);

} // namespace brimlo::text
