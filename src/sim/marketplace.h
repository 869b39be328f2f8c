#pragma once

#include "journal.h"
#include "scenario.h"
#include "wire.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::sim {

// Where the simulated servers listen, as announced in a new configuration.
struct Endpoints {
    std::string address = "127.0.0.1";
    int agentPort = 9290;
    int evidencePort = 9291;
    int tsaPort = 8230;
};

// An accepted evidence-file request: whose upload the connection may now
// receive and for which trade.
struct EvidenceTicket {
    std::string user;      // UTF-8, as in the scenario
    std::string cp949User; // as the client sent it, and as it seals it
    int serial = 0;
};

// What the web site may show for a logged-in member.
struct MemberPage {
    Member member;
    int runningTrades = 0;
};

// The marketplace's state and its answers to the Agent, Business and
// Evidence requests. One instance serves every connection; each answer runs
// under one lock, so the state is always seen whole.
class Marketplace {
public:
    Marketplace(Scenario scenario, Journal& journal);

    void setEndpoints(Endpoints endpoints);
    // Tells whether an upload of this member (CP949 ID) and trade was
    // accepted before; such a trade's recording start says so.
    void setEvidenceLookup(std::function<bool(const std::string& cp949User, int serial)> lookup) {
        m_hasEvidence = std::move(lookup);
    }

    // Agent and Business share one port; login and cycle are the Agent's.
    static bool isAgentType(int type) { return type == 0x11 || type == 0x21; }

    // The reply frames for one request frame received on the Agent/Business
    // port. Error reports (0xF1) get no reply.
    std::vector<std::string> answer(std::uint64_t connection, int type, std::string_view body);
    // The same for the Evidence port. An evidence-file request (0x63) that
    // is accepted sets *ticket; the caller then receives the upload itself.
    // Without a ticket to fill, 0x63 is refused.
    std::vector<std::string> answerEvidence(std::uint64_t connection, int type, std::string_view body,
                                            std::optional<EvidenceTicket>* ticket = nullptr);

    // A registration request (0x31) and the pictures read after it (taken
    // over by the listing when registered). Every
    // refusal names the field at fault; a registration adds a listing that
    // later searches and details find and is answered "<BusinessCode>7".
    std::vector<std::string> answerRegistration(std::uint64_t connection, std::string_view body,
                                                AttachmentRead& attachments);
    // Whether a registration request announces pictures, which then follow
    // it on the same connection.
    static bool attachmentsFollow(std::string_view body);

    // The member behind a current login, for the bridge page.
    std::optional<MemberPage> memberForOtp(const std::string& userId, const std::string& otp);

private:
    using Clock = std::chrono::steady_clock;
    struct Session {
        std::string user;
        Clock::time_point start;
        bool configSent = false;
        std::set<std::size_t> messagesSent, notesSent, concernsSent;
        std::vector<std::pair<int, std::string>> pending; // server messages queued by actions
        struct Reply {
            Clock::time_point due;
            int serial = 0;
        };
        std::vector<Reply> replies; // counterparts' answers to the member's notes
    };

    std::vector<std::string> login(std::string_view body);
    std::vector<std::string> cycle(std::uint64_t connection, std::string_view body);
    // The counterparts whose time has come do their part of the member's
    // trades; each is journaled and told to the member as a message.
    void advanceCounterparts(std::uint64_t connection, Session& s);
    std::vector<std::string> business(std::uint64_t connection, int type, std::string_view body);
    std::vector<std::string> tradeAction(std::uint64_t connection, int type, std::string_view body);
    std::vector<std::string> note(std::uint64_t connection, std::string_view body);
    std::vector<std::string> complaint(std::uint64_t connection, std::string_view body);
    // The marketplace's own requests: search (filtered, paged), one
    // listing's detail with its pictures, the member's favourite searches,
    // the waiting time of a display service and the bonus-point event.
    std::vector<std::string> search(std::uint64_t connection, std::string_view body);
    std::vector<std::string> detail(std::uint64_t connection, std::string_view body);
    std::vector<std::string> favourites(std::uint64_t connection, std::string_view body);
    std::vector<std::string> serviceTime(std::uint64_t connection, std::string_view body);
    std::vector<std::string> event(std::uint64_t connection, std::string_view body);
    std::vector<std::string> registration(std::uint64_t connection, std::string_view body, AttachmentRead& attachments);
    // The member's running (landed, step 1 to 3) trade with this serial.
    Trade* runningTrade(const Session& s, const std::string& serialText);
    // Checks the OTP and member of a request. Nothing and *reply set when
    // the request must be refused.
    Session* sessionFor(const std::string& otp, const std::string& cp949User, std::vector<std::string>& reply);
    std::string newOtp();
    bool landed(const Session& s, int afterSeconds) const;
    std::string tradeBody(const Trade& t) const;
    // The member's landed trade with this serial (decimal text), or nothing.
    const Trade* evidenceTrade(const Session& s, const std::string& serialText) const;

    Scenario m_scenario;
    Journal& m_journal;
    Endpoints m_endpoints;
    std::mutex m_mutex;
    std::map<std::string, Session> m_sessions;       // by OTP
    std::map<std::string, std::string> m_current;    // member -> OTP of the newest login
    std::map<std::string, std::string> m_superseded; // OTP -> member, logged in again elsewhere
    std::function<bool(const std::string&, int)> m_hasEvidence;
    std::map<int, std::string> m_authCodes;          // serial -> code sent
    std::map<int, Clock::time_point> m_waitingSince; // serial -> since when it waits for the counterpart
    std::mt19937 m_random;
};

} // namespace brimlo::sim
