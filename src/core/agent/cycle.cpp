/*
 * Runs the configuration cycle with the Agent server and handles the replies that belong to it.
 * ReqCycle sends the member's one-time value and ID with the stored configuration date, search
 * time and service-expense date. It then keeps receiving replies, each handed to its registered
 * handler, until the shared cycle-complete flag turns true. ResNewConfProc and
 * ResNewServiceExpenseProc replace configuration values and save them to the settings,
 * ResOldConfProc updates only the last search time, and exactBody checks the two fixed replies.
 * The next cycle sends back the dates and the search time that these handlers stored.
 */
#include "agent/agent_session.h"

#include "agent/agent_layouts.h"
#include "base/codes.h"
#include "net/tag_value_reader.h"
#include "text/cp949.h"

#include <cstring>

namespace brimlo::agent {

namespace {

// Shown when the connect, the send or a receive of a cycle fails.
constexpr const char* kCommError = "서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요";

} // namespace

// Returns 0 after a completed cycle or a shown error reply, ForcedLogout when the server logged
// the member out, and CycleFailed otherwise.
int AgentSession::ReqCycle() {
    // The gate is held for the whole cycle, from the flag reset to the close of the connection.
    base::ExchangeScope exchange(&m_d.gate);
    // 1.
    m_d.io.cycleComplete() = false;
    // The first cycle after login or logout sends "0", so the search-time field is never empty in
    // the request.
    if (m_lastSearchTime.empty())
        m_lastSearchTime = "0";
    m_d.seams.trade->cycleStarted();

    // 2.
    std::string body =
        text::format("<OTP>%s<UserID>%s<ConfDate>%s<LastSearchTime>%s<ConcernTime>%d<ServiceExpenseDate>%s",
                     m_member.OTP.c_str(), m_member.UserID.c_str(), m_d.config.configDate.c_str(),
                     m_lastSearchTime.c_str(), m_d.config.concernTime, m_d.config.serviceExpenseDate.c_str());

    // 3.
    if (m_d.connections.ConnectWithRetry(net::kAgent) != 0) {
        // The status level is 3 while logged in and 0 during login.
        m_d.status.ShowStatus(m_d.flags.loggedIn ? 3 : 0, 107, kCommError);
        return code::CycleFailed;
    }

    // 4.
    int result = 0;
    // A failed send skips the receive loop but still reaches the close and the status line below.
    if (m_d.io.SendMsg(net::msg::Cycle, body) != 0) {
        result = code::CycleFailed;
    } else {
        // 5.
        net::RecvBuffer buffer{};
        // Each receive that returns 0 leads to another one, so the loop ends without error only
        // once a reply has set the cycle-complete flag.
        for (;;) {
            if (m_d.io.cycleComplete()) {
                // The trees are updated only when the cycle completes, never after an error reply
                // or a failed receive.
                m_d.seams.trade->UpdateTreeCtrl();
                result = 0;
                break;
            }
            // Zeroed before each receive, so a failure report shows only the frame that failed.
            buffer.fill(0);
            int rc = m_d.io.RecvAgentMsg(buffer);
            if (rc == 0)
                continue;
            if (rc == code::ErrorReplyShown) {
                // The error reply has been shown; the trees keep what they had.
                result = 0;
                break;
            }
            // Returns at once after closing, without the status line below, because the error
            // reply has already shown its own message.
            if (rc == code::ForcedLogout) {
                m_d.connections.CloseServer(net::kAgent);
                return code::ForcedLogout;
            }
            m_d.errors.SendError(code::CycleFailed,
                                 text::formatCp949("ReqCycle: failure in RecvAgentMsg. ret=[%d], data=[%s]", rc,
                                                   net::receivedText(buffer).c_str()));
            m_d.io.cycleComplete() = true;
            result = code::CycleFailed;
            break;
        }
    }

    // 6.
    m_d.connections.CloseServer(net::kAgent);
    // Only a failure shows the communication error; an error reply that was shown counts as
    // success.
    if (result != 0)
        m_d.status.ShowStatus(0, 107, kCommError);
    return result;
}

// Only the last search time changes; the stored configuration stays as it is.
int AgentSession::ResOldConfProc(std::string_view body) {
    const net::TagValueLayout& layout = oldConfLayout();
    net::TagValues v;
    int rc = net::readTagValueBody(layout, body, m_d.errors, v);
    if (rc != 0)
        return rc;
    m_lastSearchTime = v.value(0);
    return 0;
}

int AgentSession::ResNewConfProc(std::string_view body) {
    using namespace conf;
    const net::TagValueLayout& layout = newConfLayout();
    net::TagValues v;
    int rc = net::readTagValueBody(layout, body, m_d.errors, v);
    if (rc != 0)
        return rc;

    // Everything is checked before anything changes: a refused
    // configuration leaves memory and settings as they were, so the next
    // cycle sends the old date and the server sends the configuration again.
    static constexpr struct {
        int tag;
        const char* name;
    } kAddressTags[] = {{AgentIP, "AgentIP"}, {EvidenceIP, "EvidenceIP"}, {UpdateIP, "UpdateIP"}, {TSAIP, "TSAIP"}};
    // Every value of the four address tags is checked, and one over-long value refuses the whole
    // reply.
    for (const auto& t : kAddressTags) {
        for (int i = 0; i < v.count(t.tag); ++i) {
            std::string_view address = v.value(t.tag, i);
            // No dotted IPv4 address is longer; cutting one could name a
            // different host.
            if (address.size() > 15) {
                // Only the first 64 characters go into the report, which keeps it short for any
                // value length.
                std::string shown(address.substr(0, 64));
                m_d.errors.SendError(
                    code::UnclosedTag,
                    text::formatCp949("ResNewConfProc: address longer than 15 characters. Delimiter=[%s], "
                                      "value=[%s]",
                                      t.name, shown.c_str()));
                return code::UnclosedTag;
            }
        }
    }
    // A negative size refuses the reply with code 2076 before any field is written. Zero is
    // accepted.
    const int evidenceFileSize = net::toInt(v.value(EvidenceFileSize));
    if (evidenceFileSize < 0) {
        m_d.errors.SendError(
            2076, text::formatCp949(
                      "ResNewConfProc: 받은 data의 Evidence file size가 0보다 작다. m_Config.EvidenceFileSize=[%d]",
                      evidenceFileSize));
        return 2076;
    }

    base::Config& c = m_d.config;
    base::SettingsStore& s = m_d.settings;
    // Every entry is cleared first, so a shorter new list leaves no old addresses behind. For
    // example, a list of 3 replaced by 2 leaves the third entry empty and the count at 2.
    auto fill = [&v](base::AddressList& list, int tag) {
        for (auto& e : list.entries)
            e.clear();
        list.count = v.count(tag);
        for (int i = 0; i < list.count; ++i)
            list.entries[i] = v.value(tag, i);
    };
    c.configDate = v.value(ConfDate);
    fill(c.agent, AgentIP);
    fill(c.evidence, EvidenceIP);
    fill(c.update, UpdateIP);
    c.tsaIp = v.value(TSAIP);
    c.agentPort = net::toInt(v.value(AgentPort));
    c.evidencePort = net::toInt(v.value(EvidencePort));
    c.updatePort = net::toInt(v.value(UpdatePort));
    c.tsaPort = net::toInt(v.value(TSAPort));
    c.idleTime = net::toInt(v.value(IdleTime));
    // The running cycle timer keeps its period; the value is read when the
    // timer is next started.
    c.cycleTime = net::toInt(v.value(CycleTime));
    // The next ReqCycle sends this value as LastSearchTime.
    m_lastSearchTime = v.value(LastSearchTime);
    c.concernTime = net::toInt(v.value(ConcernTime));
    c.evidenceFileSize = evidenceFileSize;

    s.SaveSetting("Config Date", c.configDate.view());
    // Only the first count entries of each list are saved, and the counts are saved alongside
    // them.
    for (int i = 0; i < c.agent.count; ++i)
        s.SaveSetting(text::format("Agent%d IP", i), c.agent.entries[i].view());
    for (int i = 0; i < c.evidence.count; ++i)
        s.SaveSetting(text::format("Evidence%d IP", i), c.evidence.entries[i].view());
    for (int i = 0; i < c.update.count; ++i)
        s.SaveSetting(text::format("Update%d IP", i), c.update.entries[i].view());
    s.SaveSetting("TSA IP", c.tsaIp.view());
    s.SaveSetting("Agent Port", c.agentPort);
    s.SaveSetting("Evidence Port", c.evidencePort);
    s.SaveSetting("Update Port", c.updatePort);
    s.SaveSetting("TSA Port", c.tsaPort);
    s.SaveSetting("Agent Count", c.agent.count);
    s.SaveSetting("Evidence Count", c.evidence.count);
    s.SaveSetting("Update Count", c.update.count);
    s.SaveSetting("Evidence File Size", c.evidenceFileSize);
    s.SaveSetting("Idle Time", c.idleTime);
    s.SaveSetting("Cycle Time", c.cycleTime);
    s.SaveSetting("Concern Time", c.concernTime);
    s.refreshDialogCopies();
    return 0;
}

// Accepts only a body that is exactly "<tag>". For "EndOK" (5 characters), the body must be 7
// characters long. A wrong length returns BodyTooLong with no report, a missing '<' or '>' is
// reported, and a wrong name of the right length returns mismatchCode with no report.
int AgentSession::exactBody(const char* handler, std::string_view tag, int mismatchCode, std::string_view body) {
    if (body.size() != tag.size() + 2)
        return code::BodyTooLong;
    if (body[0] != '<') {
        m_d.errors.SendError(code::NoStartDelimiter, text::format("%s: Start delimiter mismatch('<'). data[0]=[%02x]",
                                                                  handler, static_cast<unsigned char>(body[0])));
        return code::NoStartDelimiter;
    }
    std::size_t close = body.find('>');
    if (close == std::string_view::npos) {
        m_d.errors.SendError(code::UnclosedTag, text::formatCp949("%s: 마지막 까지 '>'가 나오지 않았다. Delimiter=[%s]",
                                                                  handler, net::printableTag(body.substr(1)).c_str()));
        return code::UnclosedTag;
    }
    if (body.substr(1, close - 1) != tag)
        return mismatchCode;
    return 0;
}

int AgentSession::ResOldServiceExpenseProc(std::string_view body) {
    // "<ExpenseOK>" is the only body accepted; any other tag of the same length returns 2082.
    return exactBody("ResOldServiceExpenseProc", "ExpenseOK", 2082, body);
}

int AgentSession::ResEndCycleProc(std::string_view body) {
    // "<EndOK>" is the only body accepted; any other tag of the same length returns 2072.
    return exactBody("ResEndCycleProc", "EndOK", 2072, body);
}

// Only the layout read is checked. The six numeric tags go through net::toInt and are saved under
// fixed setting names. The next ReqCycle sends the date back as ServiceExpenseDate.
int AgentSession::ResNewServiceExpenseProc(std::string_view body) {
    const net::TagValueLayout& layout = newServiceExpenseLayout();
    net::TagValues v;
    int rc = net::readTagValueBody(layout, body, m_d.errors, v);
    if (rc != 0)
        return rc;
    base::Config& c = m_d.config;
    base::SettingsStore& s = m_d.settings;
    c.serviceExpenseDate = v.value(0);
    c.m1 = net::toInt(v.value(1));
    c.m2 = net::toInt(v.value(2));
    c.s1 = net::toInt(v.value(3));
    c.s2 = net::toInt(v.value(4));
    c.tab = net::toInt(v.value(5));
    c.icon = net::toInt(v.value(6));
    s.SaveSetting("Service Expense Date", c.serviceExpenseDate.view());
    s.SaveSetting("M1", c.m1);
    s.SaveSetting("M2", c.m2);
    s.SaveSetting("S1", c.s1);
    s.SaveSetting("S2", c.s2);
    s.SaveSetting("Tab", c.tab);
    s.SaveSetting("Icon", c.icon);
    return 0;
}

} // namespace brimlo::agent
