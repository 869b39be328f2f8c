#pragma once

#include "net/connections.h"
#include "net/error_sink.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace brimlo::net {

inline constexpr std::size_t kHeaderSize = 5;
inline constexpr std::size_t kEndMarkSize = 5;
inline constexpr std::size_t kFrameBuffer = 4096;
// A frame is built in one 4096-byte buffer: at most 4086 body bytes.
inline constexpr std::size_t kMaxSendBody = kFrameBuffer - kHeaderSize - kEndMarkSize;

using RecvBuffer = std::array<char, kFrameBuffer>;

// The text a receive left in the buffer, for failure reports: up to the first
// zero byte, without the end mark that follows the last body.
std::string receivedText(const RecvBuffer& buffer);

// Message types.
namespace msg {
inline constexpr int Login = 0x11, LoginReply = 0x12;
inline constexpr int Cycle = 0x21, UserInfo = 0x22, OldConf = 0x23, NewConf = 0x24, ServerMessage = 0x25;
inline constexpr int Concern = 0x26, SellStep1 = 0x27, SellStep2 = 0x28, SellStep3 = 0x29;
inline constexpr int BuyStep1 = 0x2A, BuyStep2 = 0x2B, BuyStep3 = 0x2C, Note = 0x2D;
inline constexpr int OldServiceExpense = 0x2E, NewServiceExpense = 0x2F, EndCycle = 0x5F;
inline constexpr int Error = 0xF1;
inline constexpr int EvidenceStart = 0x61, EvidenceInfo = 0x62, EvidenceFile = 0x63, EvidenceResult = 0x64;
inline constexpr int EventRequest = 0x01, EventList = 0x02, AutoReg = 0x31, Search = 0x32, SearchResult = 0x33;
inline constexpr int DetailSearch = 0x34, DetailResult = 0x35, FavSearch = 0x36, FavResult = 0x37;
inline constexpr int ServiceTime = 0x38, ServiceTimeResult = 0x39, SendNote = 0x51;
inline constexpr int Decision = 0x91, AuthCode = 0x92, InputAuthCode = 0x93, UnderTaking = 0x94, Transfer = 0x95;
inline constexpr int Complaint = 0x96, BusinessOk = 0x99;
} // namespace msg

// The request types a Business connection carries; BusinessSendMsg sends any
// other type as 0, so a caller's slip never reaches the server as a request
// it would act on.
bool isBusinessRequestType(int type);

// Writes one frame (header, body, end mark) to `out`, which holds at least
// body.size() + 10 bytes; returns the frame's length. The one framing of the
// program: buildFrame, the send path, the simulator, fuzzers and benchmarks
// all come here.
std::size_t writeFrame(char* out, int type, std::string_view body);

// Builds one frame. Bodies longer than 4086 bytes are not framed (empty
// result).
std::string buildFrame(int type, std::string_view body);

using Handler = std::function<int(std::string_view body)>;

// A channel's reply handlers by message type; each issue registers the
// handlers of the replies it owns. The name is the one failure texts use.
class DispatchTable {
public:
    void set(int type, std::string name, Handler handler);
    void clear(int type);
    struct Entry {
        std::string name;
        Handler handler;
    };
    const Entry* find(int type) const;

private:
    std::array<Entry, 256> m_entries;
};

// Sends and receives frames on the main view's connections and dispatches
// replies. All exchanges are synchronous on the caller's thread.
class MessageIo {
public:
    MessageIo(Connections& connections, ErrorSink& errors);

    DispatchTable& agentHandlers() { return m_agent; }
    DispatchTable& businessHandlers() { return m_business; }
    DispatchTable& evidenceHandlers() { return m_evidence; }

    int SendMsg(int type, std::string_view body);
    int BusinessSendMsg(int socket, int type, std::string_view body);
    int RecvAgentMsg(RecvBuffer& buffer);
    int BusinessRecvMsg(int socket, RecvBuffer& buffer);
    int RecvEvidenceMsg(RecvBuffer& buffer);

    // Set by a successful end of cycle (Agent) or search result (Business).
    bool& cycleComplete() { return m_cycleComplete; }

    // The business-result handler tells which action its reply answered;
    // kinds 1, 3, 4 and 5 run a cycle at once through runCycleNow, which
    // stops the cycle timer, runs the cycle and starts the timer again.
    void setBusinessKind(int kind) { m_businessKind = kind; }
    void setRunCycleNow(std::function<int()> run) { m_runCycleNow = std::move(run); }

private:
    int sendFrame(int socket, int type, std::string_view body, const char* op);
    enum class Channel { Agent, Business };
    int receiveDispatch(Channel channel, int socket, RecvBuffer& buffer);
    // Reads one frame into the buffer. Returns 0 and sets type/body length, or
    // the failure code (already reported where the rules say so).
    int receiveFrame(const char* op, int socket, RecvBuffer& buffer, int& type, int& bodyLength, bool& endMark,
                     bool upperHexInVersion);

    Connections& m_connections;
    ErrorSink& m_errors;
    DispatchTable m_agent;
    DispatchTable m_business;
    DispatchTable m_evidence;
    bool m_cycleComplete = false;
    int m_businessKind = 0;
    std::function<int()> m_runCycleNow;
};

} // namespace brimlo::net
