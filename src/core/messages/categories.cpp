/*
 * Maps message codes to their list category and colour, picks each announcement kind's pop-up
 * picture and stay time, and formats 14-digit times with separators.
 */
#include "messages/categories.h"

#include "base/codes.h"

#include <algorithm>
#include <array>

namespace brimlo::messages {

namespace {

// Entry 0 doubles as the fallback for codes not listed.
constexpr std::array<Category, 8> kCategories{{
    {1000, "일반", {149, 0, 0}},
    {2000, "거래", {0, 6, 126}},
    {3000, "rez", {33, 87, 0}},
    {code::ConcernMessage, "관심물품", {0, 0, 0}},
    {5000, "인증", {0, 166, 233}},
    {6000, "녹화", {233, 0, 44}},
    {code::NoteMessage, "받은쪽지", {116, 198, 52}},
    {code::EventMessage, "이벤트", {251, 148, 4}},
}};

// The shortest stay any pop-up gets; event pop-ups stay a fixed 60 seconds.
constexpr int kMinStayMs = 1000;
constexpr int kEventStayMs = 60000;

// '-' goes before digits 4 and 6, a space before 8, ':' before 10 and 12, at most the five
// reserved. Example: "20050301093000" gives "2005-03-01 09:30:00".
std::string withSeparators(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + 5);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i == 4 || i == 6)
            out.push_back('-');
        else if (i == 8)
            out.push_back(' ');
        else if (i == 10 || i == 12)
            out.push_back(':');
        out.push_back(digits[i]);
    }
    return out;
}

} // namespace

const Category& categoryOf(int code) {
    for (const Category& c : kCategories)
        if (c.code == code)
            return c;
    return kCategories[0];
}

// Kind 3 ignores the setting and always uses the event stay.
PopupStyle popupStyleOf(int kind, int msgBoxIdleTime) {
    // The settings store never keeps a shorter time, but the settings
    // dialog's copy may still hold one.
    const int stay = std::max(msgBoxIdleTime, kMinStayMs);
    switch (kind) {
    case 2:
        return {203, stay};
    case 3:
        return {303, kEventStayMs};
    case 4:
        return {302, stay};
    default:
        return {195, stay};
    }
}

std::string listTime(std::string_view time14) {
    return withSeparators(time14.substr(0, std::min<std::size_t>(time14.size(), 14)));
}

// Cutting to 12 digits drops the seconds.
std::string noteTime(std::string_view time14) {
    if (time14.size() == 2)
        return {};
    return withSeparators(time14.substr(0, std::min<std::size_t>(time14.size(), 12)));
}

} // namespace brimlo::messages
