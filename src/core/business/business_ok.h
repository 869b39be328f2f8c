#pragma once

#include "net/error_sink.h"
#include "net/message_io.h"
#include "ui/status_line.h"

#include <string_view>

namespace brimlo::business {

// How the status line acknowledges a business code; sound 0 and no text
// for codes that are acknowledged silently.
struct BusinessAck {
    int soundId = 0;
    const char* text = nullptr;
};
BusinessAck businessAck(int businessCode);

// Codes whose request moved a trade: the trees follow at once.
bool businessCodeRunsCycle(int businessCode);

// The business-result reply (0x99): reads the business code, acknowledges
// it on the status line and writes it to businessCodeOut. Returns 0 or the
// code it has reported.
int ResBusinessOk(std::string_view body, int& businessCodeOut, net::ErrorSink& errors, ui::StatusLine& status);

// Puts ResBusinessOk into the Business dispatch; the code it reads tells the
// receive whether to run the cycle.
void registerBusinessHandlers(net::MessageIo& io, net::ErrorSink& errors, ui::StatusLine& status);

} // namespace brimlo::business
