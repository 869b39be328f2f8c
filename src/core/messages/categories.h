#pragma once

#include "ui/status_line.h"

#include <string>

namespace brimlo::messages {

// How the list shows a message code: its category text (UTF-8) and colour.
struct Category {
    int code;
    const char* text;
    ui::Rgb colour;
};

// Codes without a category of their own are listed as "일반".
const Category& categoryOf(int code);

// The pop-up of an announcement kind: its picture and how long it stays.
struct PopupStyle {
    int bitmapId;
    int stayMs;
};
// Kinds 1 (server message), 2 (concern item), 3 (server message of code
// 9000 and up) and 4 (bonus points); any other kind looks like kind 1.
// `msgBoxIdleTime` is the "MsgBox IdleTime" setting.
PopupStyle popupStyleOf(int kind, int msgBoxIdleTime);

// A 14-digit time as the list shows it, "2005-03-01 09:30:00"; a shorter
// value gets the separators its digits reach.
std::string listTime(std::string_view time14);
// The same without seconds, as a received note shows its date,
// "2005-03-01 12:34"; a two-character date shows nothing.
std::string noteTime(std::string_view time14);

} // namespace brimlo::messages
