#pragma once

#include "base/config.h"
#include "base/seams.h"
#include "messages/message_ports.h"
#include "messages/message_store.h"
#include "net/error_sink.h"
#include "ui/status_line.h"

#include <string>
#include <string_view>

namespace brimlo::net {
class DispatchTable;
}

namespace brimlo::messages {

// Server messages and received notes: their Agent replies, the announcement
// of everything new (status line and pop-up) and the run's message store.
// It is the view's and the trade records' message seam.
class MessageCenter : public base::MessageSeam {
public:
    MessageCenter(const base::Config& config, ui::StatusLine& status, net::ErrorSink& errors, MessagePorts ports);
    ~MessageCenter() override;
    MessageCenter(const MessageCenter&) = delete;
    MessageCenter& operator=(const MessageCenter&) = delete;

    // Agent replies 0x25 and 0x2D. Return 0 or the code already reported.
    int ResMsgProc(std::string_view body);
    int ResNoteProc(std::string_view body);

    // A click on a pop-up's body: an event notice (picture 303) first asks
    // for its bonus points, then the list opens.
    void OnPopupClicked(int bitmapId);
    // Null restores sending nothing.
    void setEventSeam(EventRequestSeam* seam) { m_events = seam ? seam : &m_noEvents; }

    // base::MessageSeam. Texts are CP949.
    void AnnounceArrival(const std::string& cp949Text, int kind) override;
    void storeMessage(int code, const std::string& date14, const std::string& cp949Text) override;
    void clearMessages() override;

    MessageStore& store() { return m_store; }
    const MessageStore& store() const { return m_store; }

private:
    const base::Config& m_config;
    ui::StatusLine& m_status;
    net::ErrorSink& m_errors;
    MessagePorts m_ports;
    MessageStore m_store;
    EventRequestSeam m_noEvents;
    EventRequestSeam* m_events = &m_noEvents;
};

// Puts both handlers into the Agent dispatch table; the other removes them.
void registerMessageHandlers(net::DispatchTable& agentHandlers, MessageCenter& center);
void unregisterMessageHandlers(net::DispatchTable& agentHandlers);

} // namespace brimlo::messages
