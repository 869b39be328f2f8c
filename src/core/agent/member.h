#pragma once

#include "text/fixed_string.h"

namespace brimlo::agent {

// The member record, kept from one login to the next. Text fields are CP949
// as received or typed, cut to their widths (terminator included).
struct Member {
    text::FixedString<51> UserID;
    text::FixedString<51> Pwd; // memory only, never stored in the settings
    text::FixedString<21> UserName;
    text::FixedString<9> OTP; // identifies the login in every later request
    int Confidence = 0;       // credit grade 1 to 6
    int Mileage = 0;
    int SPoint = 0;
    text::FixedString<11> WebMsg;
    int AuthMethod = 0;
    text::FixedString<12> Store; // "Store#" on the wire
};

} // namespace brimlo::agent
