/*
 * Answers the simulated agent, business and evidence requests against a scenario held in memory,
 * with every entry point taking one mutex for the whole request. A login creates a session keyed
 * by a fresh OTP; each later request names that OTP and user and goes through sessionFor, which
 * also reports logins that were superseded. The periodic cycle request drives time: scenario items
 * appear once enough seconds have passed since the session began, counterparts advance waiting
 * trades, and queued messages are flushed. Business requests change trades, balances and listings
 * and record each outcome in the journal. Every answer is a list of complete frames whose bodies
 * are CP949.
 */
#include "marketplace.h"

#include "base/clock.h"
#include "net/message_io.h"
#include "text/cp949.h"
#include "wire.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace brimlo::sim {

namespace {

// The scenario holds UTF-8 text; everything placed in a frame body goes through this conversion.
std::string cp(std::string_view utf8) {
    return text::toCp949(utf8);
}

std::string frame(int type, const std::string& cp949Body) {
    return net::buildFrame(type, cp949Body);
}

// Types of trade records by side and step.
int tradeType(const Trade& t) {
    // Sell trades map steps 1..3 to 0x27..0x29 and buy trades to 0x2A..0x2C; for example a buy at
    // step 2 gives 0x2A + 1 = 0x2B.
    return (t.sell ? 0x27 : 0x2A) + (t.step - 1);
}

const char* areaOf(int type) {
    switch (type) {
    case 0x01:
        return "이벤트 목록 요청(0x01)";
    case 0x32:
        return "물품 검색(0x32)";
    case 0x34:
        return "물품 상세 검색(0x34)";
    case 0x36:
        return "관심 검색 목록(0x36)";
    case 0x38:
        return "서비스 대기 시간(0x38)";
    default:
        return nullptr;
    }
}

} // namespace

// The engine is seeded from random_device, so OTPs and generated authentication codes differ
// between runs.
Marketplace::Marketplace(Scenario scenario, Journal& journal)
    : m_scenario(std::move(scenario)), m_journal(journal), m_random(std::random_device{}()) {}

void Marketplace::setEndpoints(Endpoints endpoints) {
    std::lock_guard lock(m_mutex);
    m_endpoints = std::move(endpoints);
}

std::string Marketplace::newOtp() {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // sizeof counts the terminating null, so size minus 2 is the last letter's index, 31. The
    // alphabet leaves out I, O, 0 and 1.
    std::uniform_int_distribution<int> pick(0, int(sizeof kAlphabet) - 2);
    for (;;) {
        std::string otp;
        for (int i = 0; i < 8; ++i)
            otp += kAlphabet[pick(m_random)];
        // Retries until the OTP is used neither by a live session nor by a superseded one, so an
        // old OTP is never handed out again while it is still remembered.
        if (!m_sessions.count(otp) && !m_superseded.count(otp))
            return otp;
    }
}

bool Marketplace::landed(const Session& s, int afterSeconds) const {
    // Measured from the session's start, so afterSeconds counts from each login and a new login
    // restarts every scenario delay.
    return Clock::now() - s.start >= std::chrono::seconds(afterSeconds);
}

std::vector<std::string> Marketplace::answer(std::uint64_t connection, int type, std::string_view body) {
    // One lock covers the whole request, so sessions, trades and balances stay consistent across
    // connection threads.
    std::lock_guard lock(m_mutex);
    switch (type) {
    case 0x11:
        return login(body);
    case 0x21:
        return cycle(connection, body);
    case 0xF1:
        return {}; // an error report: journaled by the connection, never answered
    default:
        return business(connection, type, body);
    }
}

std::vector<std::string> Marketplace::login(std::string_view body) {
    auto f = parseRequest(body, {"UserID", "Pwd", "Version"});
    if (!f)
        return {errorReply("", 2030,
                           "로그인 요청을 읽을 수 없습니다. \"<UserID>..<Pwd>..<Version>..\" 형식이어야 합니다.")};
    const std::string& cpUser = (*f)[0];
    std::string user = text::fromCp949(cpUser);
    const Member* m = m_scenario.findMember(user);
    if (!m)
        return {errorReply(cpUser, 3001, "등록되지 않은 ID입니다. 다시 입력해주세요.")};
    // The password is compared in UTF-8 against the scenario's value, while the version is
    // compared as raw bytes below.
    if (text::fromCp949((*f)[1]) != m->password)
        return {errorReply(cpUser, 3002, "패스워드가 일치하지 않습니다. 다시 입력해주세요.")};
    bool versionOk = (*f)[2] == m_scenario.requiredVersion;
    // An OTP is sent even when the version is refused, but no session is stored for it, so any
    // request with that OTP gets the 9001 "no login" reply.
    std::string otp = newOtp();
    if (versionOk) {
        // A second login of the same member ends the first one: its next
        // request is told so.
        if (auto it = m_current.find(user); it != m_current.end()) {
            m_sessions.erase(it->second);
            m_superseded[it->second] = user;
        }
        m_current[user] = otp;
        Session s;
        s.user = user;
        s.start = Clock::now();
        m_sessions.emplace(otp, std::move(s));
    }
    // VersionOK is "0" when the version matches and "1" when it does not.
    return {frame(0x12, "<UserName>" + cp(m->name) + "<VersionOK>" + (versionOk ? "0" : "1") + "<OTP>" + otp)};
}

Marketplace::Session* Marketplace::sessionFor(const std::string& otp, const std::string& cpUser,
                                              std::vector<std::string>& reply) {
    std::string user = text::fromCp949(cpUser);
    // The OTP must belong to the same user the request names; a valid OTP paired with another
    // member's ID falls through to the errors below.
    if (auto it = m_sessions.find(otp); it != m_sessions.end() && it->second.user == user)
        return &it->second;
    if (auto it = m_superseded.find(otp); it != m_superseded.end() && it->second == user) {
        // The superseded entry is dropped after its first report, so a second request with the
        // same OTP gets the "no login information" message instead; both carry code 9001.
        m_superseded.erase(it);
        reply.push_back(errorReply(cpUser, 9001, "다른 곳에서 로그인 되었습니다. 사용하려면 다시 로그인 해주세요."));
        return nullptr;
    }
    // An unknown login (for example from before a restart of the servers)
    // cannot go on either; the member has to log in again.
    reply.push_back(errorReply(cpUser, 9001, "로그인 정보가 없습니다. 다시 로그인 해주세요."));
    return nullptr;
}

std::string Marketplace::tradeBody(const Trade& t) const {
    std::string b = "<Serial#>" + std::to_string(t.serial) + "<Title>" + cp(t.title) + "<GameName>" + cp(t.game) +
                    "<ServerName>" + cp(t.server) + "<Category>" + cp(t.category) + "<Price>" + t.price;
    // Contact fields go out only once contact is true, which happens when the authentication code
    // has been confirmed.
    if (t.contact)
        b += "<SFCode>" + cp(t.sfCode) + "<BFCode>" + cp(t.bfCode) + "<Name>" + cp(t.counterpartName) + "<Phone>" +
             cp(t.counterpartPhone);
    return b;
}

namespace {

// What the counterpart does next for a trade waiting for it, or nothing.
struct CounterpartStep {
    const char* what;    // for the journal
    const char* message; // told to the member after "[serial] "
};
// Covers the three states where the other party acts next: a sale waiting for payment, a purchase
// handed over after contact, and a sale waiting for receipt. Every other state waits on the
// member.
std::optional<CounterpartStep> counterpartStep(const Trade& t) {
    if (t.sell && t.step == 1)
        return CounterpartStep{"buyer-paid", "구매자가 결제를 확인했습니다. 인증코드를 받아 주세요."};
    if (!t.sell && t.step == 2 && t.contact)
        return CounterpartStep{"seller-handed-over", "판매자가 물품을 인계했습니다. 인수확인을 해 주세요."};
    if (t.sell && t.step == 3)
        return CounterpartStep{"buyer-received", "구매자가 인수확인을 했습니다. 거래가 끝났습니다."};
    return std::nullopt;
}

// A price as a number; prices longer than any mileage count as too high.
long long priceValue(const std::string& price) {
    if (price.size() > 15)
        return 1LL << 50;
    return std::atoll(price.c_str());
}

} // namespace

// Each counterpart action takes two cycles. The first cycle that sees the trade waiting records
// the time; a later cycle at least counterpartSeconds after it moves the trade on. With
// counterpartSeconds 10 and cycles every 5 seconds: record at 0, wait at 5, act at 10. A negative
// value means the counterpart never acts.
void Marketplace::advanceCounterparts(std::uint64_t connection, Session& s) {
    const auto now = Clock::now();
    for (Trade& t : m_scenario.trades) {
        if (t.member != s.user || t.counterpartSeconds < 0 || !landed(s, t.afterSeconds))
            continue;
        const std::optional<CounterpartStep> step = counterpartStep(t);
        if (!step) {
            // A trade that is waiting on the member loses its timer, so the counterpart's wait
            // starts anew the next time it is the counterpart's turn.
            m_waitingSince.erase(t.serial);
            continue;
        }
        auto [since, fresh] = m_waitingSince.try_emplace(t.serial, now);
        if (fresh || now - since->second < std::chrono::seconds(t.counterpartSeconds))
            continue;
        m_waitingSince.erase(since);
        const int from = t.step;
        if (t.sell && t.step == 1) {
            // After payment, contact is cleared so the member must fetch and confirm an
            // authentication code before contact details are sent.
            t.step = 2;
            t.contact = false;
        } else {
            t.step += 1;
        }
        m_journal.note(connection, "agent", "counterpart-acted",
                       {{"serial", t.serial}, {"action", step->what}, {"from", from}, {"to", t.step}});
        // Queued with code 2000 and sent later in this same cycle, since cycle() flushes pending
        // after calling this.
        s.pending.emplace_back(2000, "[" + std::to_string(t.serial) + "] " + step->message);
    }
}

// Frames are answered in a fixed order: configuration or confirmation, service rates, member
// status, trades, concerns, messages, pending messages, notes, replies to notes, and last the 0x5F
// end frame.
std::vector<std::string> Marketplace::cycle(std::uint64_t connection, std::string_view body) {
    auto f = parseRequest(body, {"OTP", "UserID", "ConfDate", "LastSearchTime", "ConcernTime", "ServiceExpenseDate"});
    if (!f)
        return {errorReply("", 2030, "주기 요청을 읽을 수 없습니다.")};
    const std::string& cpUser = (*f)[1];
    std::vector<std::string> out;
    Session* s = sessionFor((*f)[0], cpUser, out);
    if (!s)
        return out;
    advanceCounterparts(connection, *s);
    const Member* m = m_scenario.findMember(s->user);
    const auto& c = m_scenario.config;
    std::string now = base::nowStamp14();

    // The configuration goes out on the first cycle of a login and again
    // whenever the client still holds another date (it failed to store it).
    if (!s->configSent || (*f)[2] != c.configDate) {
        // All four services are announced at the one address of the simulator; the update port
        // comes from the scenario, the others from the listeners actually bound.
        std::string a = m_endpoints.address;
        std::string b = "<ConfDate>" + c.configDate + "<AgentIP>" + a + "<EvidenceIP>" + a + "<UpdateIP>" + a +
                        "<TSAIP>" + a + "<AgentPort>" + std::to_string(m_endpoints.agentPort) + "<EvidencePort>" +
                        std::to_string(m_endpoints.evidencePort) + "<UpdatePort>" + std::to_string(c.updatePort) +
                        "<TSAPort>" + std::to_string(m_endpoints.tsaPort) + "<IdleTime>" + std::to_string(c.idleTime) +
                        "<CycleTime>" + std::to_string(c.cycleTime) + "<LastSearchTime>" + now + "<ConcernTime>" +
                        std::to_string(c.concernTime) + "<EvidenceFileSize>" + std::to_string(c.evidenceFileSize);
        out.push_back(frame(0x24, b));
        s->configSent = true;
    } else {
        out.push_back(frame(0x23, "<LastSearchTime>" + now + "<ConfOK>0"));
    }

    const auto& e = m_scenario.serviceExpense;
    // The client sends the rates date it holds; a different date gets the full rate table in 0x2F,
    // a matching one only the short 0x2E acknowledgement.
    if ((*f)[5] != e.date) {
        char b[256];
        std::snprintf(b, sizeof b, "<ServiceExpenseDate>%s<M1>%d<M2>%d<S1>%d<S2>%d<Tab>%d<Icon>%d", e.date.c_str(),
                      e.m1, e.m2, e.s1, e.s2, e.tab, e.icon);
        out.push_back(frame(0x2F, b));
    } else {
        out.push_back(frame(0x2E, "<ExpenseOK>"));
    }

    out.push_back(frame(0x22, "<Confidence>" + std::to_string(m->confidence) + "<Mileage>" +
                                  std::to_string(m->mileage) + "<AuthMethod>" + std::to_string(m->authMethod) +
                                  "<WebMsg>" + cp(m->webMsg) + "<SPoint>" + std::to_string(m->points) + "<Store#>" +
                                  cp(m->store)));

    // Running trades are sent on every cycle rather than once, so a trade whose step leaves 1..3
    // simply stops appearing.
    for (const Trade& t : m_scenario.trades)
        if (t.member == s->user && t.step >= 1 && t.step <= 3 && landed(*s, t.afterSeconds))
            out.push_back(frame(tradeType(t), tradeBody(t)));

    for (std::size_t i = 0; i < m_scenario.concerns.size(); ++i) {
        const ConcernItem& k = m_scenario.concerns[i];
        // Indices into the scenario's vectors are remembered per session, so each concern is sent
        // once per login and again after a new login.
        if (k.member != s->user || s->concernsSent.count(i) || !landed(*s, k.afterSeconds))
            continue;
        s->concernsSent.insert(i);
        out.push_back(frame(0x26, "<Serial#>" + std::to_string(k.serial) + "<Title>" + cp(k.title) + "<GameName>" +
                                      cp(k.game) + "<ServerName>" + cp(k.server) + "<Category>" + cp(k.category) +
                                      "<Price>" + k.price));
    }

    // Each message text is cut to 900 bytes of CP949 before framing.
    auto message = [&](int code, const std::string& utf8) {
        std::string t = cp(utf8);
        cutCp949(t, 900);
        out.push_back(frame(0x25, "<Code>" + std::to_string(code) + "<MsgDate>" + now + "<Msg>" + t));
    };
    for (std::size_t i = 0; i < m_scenario.messages.size(); ++i) {
        const ServerMessage& msg = m_scenario.messages[i];
        if (msg.member != s->user || s->messagesSent.count(i) || !landed(*s, msg.afterSeconds))
            continue;
        s->messagesSent.insert(i);
        message(msg.code, msg.text);
    }
    // Messages queued by counterpart steps and authentication codes go after the scenario's own
    // messages and are sent only once.
    for (const auto& [code, t] : s->pending)
        message(code, t);
    s->pending.clear();

    for (std::size_t i = 0; i < m_scenario.notes.size(); ++i) {
        const Note& n = m_scenario.notes[i];
        if (n.member != s->user || s->notesSent.count(i) || !landed(*s, n.afterSeconds))
            continue;
        s->notesSent.insert(i);
        std::string content = cp(n.content);
        cutCp949(content, 900);
        out.push_back(frame(0x2D, "<UserID>" + cp(n.fromId) + "<UserName>" + cp(n.fromName) + "<Serial#>" +
                                      std::to_string(n.serial) + "<NoteDate>" + now + "<Content>" + content));
    }

    const auto clockNow = Clock::now();
    // Replies that are not yet due stay queued; due ones are sent and removed.
    for (auto it = s->replies.begin(); it != s->replies.end();) {
        if (it->due > clockNow) {
            ++it;
            continue;
        }
        const Trade* t = nullptr;
        // Without a break, the last trade with the serial wins; if none is found the reply is
        // dropped without sending anything.
        for (const Trade& x : m_scenario.trades)
            if (x.serial == it->serial)
                t = &x;
        if (t) {
            std::string content =
                cp(t->replyText.empty() ? "쪽지 잘 받았습니다. 확인하고 연락드릴게요." : t->replyText);
            cutCp949(content, 900);
            // With no counterpart ID in the scenario, the literal "counterpart" is used as the
            // sender ID.
            out.push_back(frame(0x2D, "<UserID>" + cp(t->counterpartId.empty() ? "counterpart" : t->counterpartId) +
                                          "<UserName>" + cp(t->counterpartName) + "<Serial#>" +
                                          std::to_string(t->serial) + "<NoteDate>" + now + "<Content>" + content));
            m_journal.note(connection, "agent", "note-replied", {{"serial", t->serial}});
        }
        it = s->replies.erase(it);
    }

    out.push_back(frame(0x5F, "<EndOK>"));
    return out;
}

std::vector<std::string> Marketplace::business(std::uint64_t connection, int type, std::string_view body) {
    // The trade actions 0x91..0x95 are a contiguous range and are handled before the single
    // request types.
    if (type >= 0x91 && type <= 0x95)
        return tradeAction(connection, type, body);
    if (type == 0x51)
        return note(connection, body);
    if (type == 0x96)
        return complaint(connection, body);
    switch (type) {
    case 0x01:
        return event(connection, body);
    case 0x31: // reached without its pictures: a request that announces any is refused
    {
        AttachmentRead none;
        return registration(connection, body, none);
    }
    case 0x32:
        return search(connection, body);
    case 0x34:
        return detail(connection, body);
    case 0x36:
        return favourites(connection, body);
    case 0x38:
        return serviceTime(connection, body);
    default:
        break;
    }
    // Named request types get a refusal that states their name; any other type gets its
    // hexadecimal value, for example 0x7 as "0x07".
    if (const char* area = areaOf(type))
        return {errorReply("", 2901, std::string("시뮬레이터가 아직 지원하지 않는 요청입니다: ") + area)};
    char desc[128];
    std::snprintf(desc, sizeof desc, "알 수 없는 요청 형식입니다: 0x%02X", type & 0xFF);
    return {errorReply("", 2901, desc)};
}

namespace {

// The site's own list of complaint reasons per side and step, as it files
// them. Kept here apart from the client's copy on purpose: a client that
// drifts from the site's titles must be caught, not agreed with.
const std::vector<std::string>& siteReasons(bool sell, int step) {
    // A complaint's Step2 is a one-based position in the list chosen by side and step; its Title
    // must equal that entry word for word.
    static const std::vector<std::string> sell1{"문제가 발생하여 거래를 할수 없습니다.", "이미 판매한 물품입니다.",
                                                "기타 다른 사유로 상담을 원합니다."};
    static const std::vector<std::string> sell2{"구매자와 연락이 안됩니다.",
                                                "이미 판매된 물품입니다.",
                                                "가격을 잘못 올렸습니다.",
                                                "거래시간이 맞지 않습니다. 취소를 원합니다.",
                                                "물품을 전달하였으나, 구매자는 못 받았다고 합니다.",
                                                "거래할 물품의 일부 혹은 전부가 사려졌습니다.",
                                                "인증이 되지 않습니다.",
                                                "동영상캡쳐가 되지 않습니다.",
                                                "기타  다른 사유로 상담을 원합니다."};
    static const std::vector<std::string> sell3{
        "구매자가 인수확인을 하지 않습니다.", "구매자가 물품의 일부 혹흔 전체를 전달받지 못하였다고 합니다.",
        "구매자가 물품의 일부 혹은 전제가 사라졌다고 합니다.",
        "구매자가 해킹아이템으로 인하여 계정블럭을 당하였다고 합니다.", "기타 다른 사유로 상담을 원합니다."};
    static const std::vector<std::string> buy1{"문제가 발생하여 거래를 할수 없습니다.", "현재 입금을 할수 없습니다.",
                                               "기타 다른 사유로 상담을 원합니다."};
    static const std::vector<std::string> buy2{"판매자와 연락이 안됩니다.",
                                               "이미 구입한 물품입니다.",
                                               "물품이 게시판에 기재된 내용과 서로 다릅니다.",
                                               "물품의 일부를 전달받지 못하였습니다.",
                                               "해킹한 아이템 또는 복사된 아이템을 구입하였습니다.",
                                               "판매자가 물품이 없다고 합니다.",
                                               "계정거래에 문제가 발생하였습니다.",
                                               "인증이 되지 않습니다.",
                                               "동영상캡쳐가 되지 않습니다."};
    static const std::vector<std::string> buy3{
        "물품의 일부 혹은 전부를 전달받지 못하였습니다.", "해킹한 아이템 또는 복사된 아이템을 구입하였습니다.",
        "판매자로부터 물품을 전달받지 못하였습니다.", "계정거래에 문제가 발생하였습니다."};
    static const std::vector<std::string> none;
    switch (step) {
    case 1:
        return sell ? sell1 : buy1;
    case 2:
        return sell ? sell2 : buy2;
    case 3:
        return sell ? sell3 : buy3;
    default:
        return none;
    }
}

} // namespace

// The serial is compared as decimal text, so "007" does not match trade 7. Only trades at steps
// 1..3 that have already appeared for this session count.
Trade* Marketplace::runningTrade(const Session& s, const std::string& serialText) {
    for (Trade& x : m_scenario.trades)
        if (x.member == s.user && std::to_string(x.serial) == serialText && x.step >= 1 && x.step <= 3 &&
            landed(s, x.afterSeconds))
            return &x;
    return nullptr;
}

std::vector<std::string> Marketplace::note(std::uint64_t connection, std::string_view body) {
    auto f = parseRequest(body, {"OTP", "UserID", "Serial#", "Content"});
    if (!f)
        return {errorReply("", 2030, "쪽지 요청을 읽을 수 없습니다.")};
    const std::string& cpUser = (*f)[1];
    std::vector<std::string> out;
    Session* s = sessionFor((*f)[0], cpUser, out);
    if (!s)
        return out;
    // Notes are taken only for a trade that is currently running for this member.
    Trade* t = runningTrade(*s, (*f)[2]);
    if (!t)
        return {errorReply(cpUser, 5000, "거래번호 [" + text::fromCp949((*f)[2]) + "]의 진행중인 거래가 없습니다.")};
    if ((*f)[3].empty())
        return {errorReply(cpUser, 2901, "쪽지 내용(Content)이 비어 있습니다.")};
    m_journal.note(connection, "business", "note-recorded",
                   {{"serial", (*f)[2]}, {"content", text::fromCp949((*f)[3])}});
    // A negative replySeconds means the counterpart never answers; otherwise a reply is due that
    // many seconds from now and goes out with the first cycle after that.
    if (t->replySeconds >= 0)
        s->replies.push_back({Clock::now() + std::chrono::seconds(t->replySeconds), t->serial});
    // BusinessCode 0 acknowledges the note; the serial is echoed exactly as sent.
    return {frame(0x99, "<BusinessCode>0<Serial#>" + (*f)[2])};
}

std::vector<std::string> Marketplace::complaint(std::uint64_t connection, std::string_view body) {
    auto f = parseRequest(body, {"OTP", "UserID", "Serial#", "BusinessType", "Step1", "Step2", "Title", "Content"});
    if (!f)
        return {errorReply("", 2030, "신고 요청을 읽을 수 없습니다.")};
    const std::string& cpUser = (*f)[1];
    std::vector<std::string> out;
    Session* s = sessionFor((*f)[0], cpUser, out);
    if (!s)
        return out;
    Trade* t = runningTrade(*s, (*f)[2]);
    if (!t)
        return {errorReply(cpUser, 5000, "거래번호 [" + text::fromCp949((*f)[2]) + "]의 진행중인 거래가 없습니다.")};
    auto refuse = [&](const std::string& what) { return std::vector<std::string>{errorReply(cpUser, 2901, what)}; };
    // BusinessType must name the member's side of the trade: "S" for a sale, "B" for a purchase.
    if ((*f)[3] != (t->sell ? "S" : "B"))
        return refuse("신고의 거래 구분(BusinessType) [" + (*f)[3] + "]이 이 거래와 맞지 않습니다.");
    // Step1 encodes the trade step as 10 + 10 × step: step 1 gives "20", step 2 "30", step 3 "40".
    const std::string step1 = std::to_string(10 + 10 * t->step);
    if ((*f)[4] != step1)
        return refuse("신고 단계(Step1) [" + (*f)[4] + "]가 이 거래의 단계(" + step1 + ")와 맞지 않습니다.");
    const std::vector<std::string>& reasons = siteReasons(t->sell, t->step);
    const std::string& step2 = (*f)[5];
    // Only a single digit 1..9 is taken, which covers the longest list of nine reasons; "10" or
    // "a" yields 0 and is refused.
    const int position = step2.size() == 1 && step2[0] >= '1' && step2[0] <= '9' ? step2[0] - '0' : 0;
    if (position < 1 || position > static_cast<int>(reasons.size()))
        return refuse("신고 사유 번호(Step2) [" + step2 + "]가 사유 목록에 없습니다.");
    const std::string title = text::fromCp949((*f)[6]);
    const std::string& expected = reasons[static_cast<std::size_t>(position - 1)];
    if (title != expected)
        return refuse("신고 사유(Title) [" + title + "]가 사유 " + step2 + "번 [" + expected + "]과 다릅니다.");
    // At step 1, reasons 1 and 2 cancel the trade at once and must come without content; every
    // other reason needs content.
    const bool cancels = t->step == 1 && position <= 2;
    if (cancels && !(*f)[7].empty())
        return refuse("자동 취소 신고에는 내용(Content)이 없어야 합니다.");
    if (!cancels && (*f)[7].empty())
        return refuse("신고 내용(Content)이 비어 있습니다.");
    m_journal.note(connection, "business", "complaint-recorded",
                   {{"serial", (*f)[2]},
                    {"businessType", (*f)[3]},
                    {"step1", (*f)[4]},
                    {"step2", step2},
                    {"title", title},
                    {"content", text::fromCp949((*f)[7])}});
    if (cancels) {
        // The site cancels the trade at once; it leaves the member's trees
        // with the next cycle.
        t->step = 4;
        // The counterpart timer is dropped too, so a cancelled trade cannot be moved on later.
        m_waitingSince.erase(t->serial);
        m_journal.note(connection, "business", "trade-cancelled", {{"serial", t->serial}});
    }
    // BusinessCode 6 acknowledges the complaint whether or not it cancelled the trade.
    return {frame(0x99, "<BusinessCode>6<Serial#>" + (*f)[2])};
}

std::vector<std::string> Marketplace::tradeAction(std::uint64_t connection, int type, std::string_view body) {
    std::optional<std::vector<std::string>> f;
    // The layouts differ: 0x92 carries BusinessType at index 3 and Method at 4, 0x93 carries
    // AuthCode at 3 and BusinessType at 4, and the rest carry only the serial.
    if (type == 0x92)
        f = parseRequest(body, {"OTP", "UserID", "Serial#", "BusinessType", "Method"});
    else if (type == 0x93)
        f = parseRequest(body, {"OTP", "UserID", "Serial#", "AuthCode", "BusinessType"});
    else
        f = parseRequest(body, {"OTP", "UserID", "Serial#"});
    if (!f)
        return {errorReply("", 2030, "거래 요청을 읽을 수 없습니다.")};
    const std::string& cpUser = (*f)[1];
    std::vector<std::string> out;
    Session* s = sessionFor((*f)[0], cpUser, out);
    if (!s)
        return out;
    const std::string& serialText = (*f)[2];
    Trade* t = nullptr;
    // The last matching trade wins; it must have appeared for this session and be at step 3 or
    // below.
    for (Trade& x : m_scenario.trades)
        if (x.member == s->user && std::to_string(x.serial) == serialText && x.step <= 3 && landed(*s, x.afterSeconds))
            t = &x;
    if (!t)
        return {errorReply(cpUser, 5000, "거래번호 [" + text::fromCp949(serialText) + "]의 진행중인 거래가 없습니다.")};
    auto refuse = [&](const char* what) { return std::vector<std::string>{errorReply(cpUser, 2901, what)}; };
    auto ok = [&](int code) {
        return std::vector<std::string>{
            frame(0x99, "<BusinessCode>" + std::to_string(code) + "<Serial#>" + serialText)};
    };
    if ((type == 0x92 || type == 0x93)) {
        // BusinessType is checked only for the two requests that carry it.
        std::string side = (*f)[type == 0x92 ? 3 : 4];
        if (side != (t->sell ? "S" : "B"))
            return refuse("거래 구분(BusinessType)이 이 거래와 맞지 않습니다.");
    }

    switch (type) {
    // Payment is taken from the payer's mileage in full; a price that cannot be paid leaves the
    // trade at step 1.
    case 0x91: { // the buyer confirms the payment from the brand money
        if (t->sell || t->step != 1)
            return refuse("결제확인을 할 수 있는 거래가 아닙니다.");
        Member* payer = nullptr;
        for (Member& m : m_scenario.members)
            if (m.id == s->user)
                payer = &m;
        // A price longer than 15 digits becomes 2^50, which exceeds any mileage and so is refused
        // as a short balance.
        const long long price = priceValue(t->price);
        if (!payer || price > payer->mileage)
            return {errorReply(cpUser, 3004, "rez가 부족합니다.")};
        payer->mileage -= price;
        m_journal.note(connection, "business", "payment-made",
                       {{"serial", t->serial}, {"price", price}, {"mileageLeft", payer->mileage}});
        t->step = 2;
        t->contact = false;
        return ok(1);
    }
    case 0x92: { // the site sends an authentication code
        if (t->step != 2 || t->contact)
            return refuse("인증코드를 받을 수 있는 거래가 아닙니다.");
        // A code fixed in the scenario is reused; otherwise five random digits are generated, 42
        // becoming "00042".
        std::string code = t->authCode;
        if (code.empty()) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%05d", std::uniform_int_distribution<int>(0, 99999)(m_random));
            code = buf;
        }
        // Only the latest code per serial is kept, so asking again replaces the previous one.
        m_authCodes[t->serial] = code;
        bool phone = (*f)[4] == "1";
        // The code is not in the reply; it arrives as a code 5000 message on the next cycle,
        // standing in for delivery by phone or e-mail.
        s->pending.emplace_back(5000, "[" + std::to_string(t->serial) + "] " + (phone ? "휴대폰" : "E-Mail") +
                                          "으로 보낸 인증코드: " + code);
        m_journal.note(connection, "business", "auth-code-sent",
                       {{"serial", t->serial}, {"code", code}, {"method", (*f)[4]}});
        return ok(2);
    }
    case 0x93: { // the member types the code in
        if (t->step != 2 || t->contact)
            return refuse("인증코드를 입력할 수 있는 거래가 아닙니다.");
        auto it = m_authCodes.find(t->serial);
        int typed = std::atoi((*f)[3].c_str());
        // Both sides are compared as numbers, so "42" matches "00042"; a non-numeric entry counts
        // as 0 and matches only "00000".
        if (it == m_authCodes.end() || std::atoi(it->second.c_str()) != typed)
            return {errorReply(cpUser, 3005, "인증코드가 일치하지 않습니다.")};
        // A code works once; after it is accepted, a new one must be requested.
        m_authCodes.erase(it);
        t->contact = true;
        return ok(3);
    }
    case 0x95: // the seller hands the goods over
        // The seller can hand over only after contact is confirmed at step 2; this moves the trade
        // to step 3, where the buyer's receipt is awaited.
        if (!t->sell || t->step != 2 || !t->contact)
            return refuse("인계확인을 할 수 있는 거래가 아닙니다.");
        t->step = 3;
        return ok(5);
    case 0x94: // the buyer confirms receipt: the trade is done
        // Receipt moves the trade to step 4, out of the running range, so it leaves the next
        // cycle's trade list.
        if (t->sell || t->step != 3)
            return refuse("인수확인을 할 수 있는 거래가 아닙니다.");
        t->step = 4;
        return ok(4);
    }
    return refuse("알 수 없는 거래 요청입니다.");
}

const Trade* Marketplace::evidenceTrade(const Session& s, const std::string& serialText) const {
    // At most nine digits and nothing else, so the serial comparison below only ever sees plain
    // decimal text.
    if (serialText.empty() || serialText.size() > 9 || serialText.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    // A trade may finish while its recording is being sealed, so any step counts.
    for (const Trade& t : m_scenario.trades)
        if (t.member == s.user && std::to_string(t.serial) == serialText && landed(s, t.afterSeconds))
            return &t;
    return nullptr;
}

std::vector<std::string> Marketplace::answerEvidence(std::uint64_t connection, int type, std::string_view body,
                                                     std::optional<EvidenceTicket>* ticket) {
    std::lock_guard lock(m_mutex);
    // Error reports on the evidence channel are journaled by the connection and never answered.
    if (type == 0xF1)
        return {};
    if (type == 0x61) {
        auto f = parseRequest(body, {"OTP", "UserID", "Serial#", "EvidenceType"});
        if (!f)
            return {errorReply("", 2030, "녹화 시작 요청을 읽을 수 없습니다.")};
        const std::string& cpUser = (*f)[1];
        std::vector<std::string> out;
        Session* s = sessionFor((*f)[0], cpUser, out);
        if (!s)
            return out;
        const Trade* t = evidenceTrade(*s, (*f)[2]);
        if (!t)
            return {errorReply(cpUser, 5000, "거래번호 [" + text::fromCp949((*f)[2]) + "]의 거래가 없습니다.")};
        if ((*f)[3] != (t->sell ? "S" : "B"))
            return {errorReply(cpUser, 2901, "녹화 구분(EvidenceType)이 이 거래와 맞지 않습니다.")};
        const auto& r = m_scenario.recording;
        // IsOldData is forced to "0" when the callback reports that evidence for this member and
        // serial is already stored; otherwise the scenario's value is sent. The callback receives
        // the CP949 member ID.
        const std::string isOldData = m_hasEvidence && m_hasEvidence(cpUser, t->serial) ? "0" : r.isOldData;
        return {frame(0x62, "<Width>" + std::to_string(r.width) + "<Height>" + std::to_string(r.height) + "<F/S>" +
                                std::to_string(r.framesPerSecond) + "<StillShot>" + std::to_string(r.stillShot) +
                                "<StillFullSize>" + r.stillFullSize + "<StillCoordinates>" + r.stillCoordinates +
                                "<IsOldData>" + isOldData)};
    }
    if (type == 0x63) {
        // Only a connection that passes a ticket slot can go on to receive an upload; others are
        // refused.
        if (!ticket)
            return {errorReply("", 2901, "이 연결에서는 증거 파일을 받을 수 없습니다(0x63).")};
        auto f = parseRequest(body, {"OTP", "UserID", "Serial#", "EvidenceFile"});
        // The EvidenceFile tag must be present and empty.
        if (!f || !(*f)[3].empty())
            return {errorReply("", 2030, "증거 파일 요청을 읽을 수 없습니다.")};
        const std::string& cpUser = (*f)[1];
        std::vector<std::string> out;
        Session* s = sessionFor((*f)[0], cpUser, out);
        if (!s)
            return out;
        const Trade* t = evidenceTrade(*s, (*f)[2]);
        if (!t)
            return {errorReply(cpUser, 5000, "거래번호 [" + text::fromCp949((*f)[2]) + "]의 거래가 없습니다.")};
        m_journal.note(connection, "evidence", "evidence-announced", {{"member", s->user}, {"serial", t->serial}});
        *ticket = EvidenceTicket{s->user, cpUser, t->serial};
        return {frame(0x64, "<EvidenceOK>")};
    }
    char desc[128];
    std::snprintf(desc, sizeof desc, "알 수 없는 요청 형식입니다: 0x%02X", type & 0xFF);
    return {errorReply("", 2901, desc)};
}

// Checks the OTP in the same way as sessionFor but without recording or reporting a superseded
// login; it returns a copy of the member and the number of trades at step 3 or below that have
// appeared.
std::optional<MemberPage> Marketplace::memberForOtp(const std::string& userId, const std::string& otp) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(otp);
    if (it == m_sessions.end() || it->second.user != userId)
        return std::nullopt;
    MemberPage p;
    p.member = *m_scenario.findMember(userId);
    for (const Trade& t : m_scenario.trades)
        if (t.member == userId && t.step <= 3 && landed(it->second, t.afterSeconds))
            ++p.runningTrades;
    return p;
}

namespace {

// A listing date as 14 digits: "today HHMMSS" and "yesterday HHMMSS" take
// the simulator's local date.
std::string listingDate(const std::string& value) {
    auto day = [](int daysBack) {
        std::time_t t = std::time(nullptr) - std::time_t(daysBack) * 86400;
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        return std::string(buf);
    };
    if (value.rfind("today ", 0) == 0)
        return day(0) + value.substr(6);
    if (value.rfind("yesterday ", 0) == 0)
        return day(1) + value.substr(10);
    return value;
}

bool saleMatches(char requested, const Listing& l) {
    // A request for 'B' matches purchase listings; any other letter matches both plain sales 'S'
    // and split sales 'D'.
    return requested == 'B' ? l.type == 'B' : l.type == 'S' || l.type == 'D';
}

// The attachment block of a detail: the header and each picture in chunks
// of at most 4096 bytes (four digits of length, data, five 0xEE or, for
// the last, five 0xFF).
std::string attachment(const Listing& l) {
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += "<Attach" + std::to_string(i + 1) + ">" +
                (i < int(l.pictures.size()) ? l.pictures[std::size_t(i)].extension : std::string());
    char len[8];
    std::snprintf(len, sizeof len, "%04zu", text.size() + 9);
    std::string out = len + text + std::string(5, '\xFF');
    constexpr std::size_t kData = 4096 - 9;
    for (const ListingPicture& p : l.pictures) {
        std::size_t at = 0;
        do {
            const std::size_t n = std::min(kData, p.bytes.size() - at);
            std::snprintf(len, sizeof len, "%04zu", n + 9);
            out += len;
            out.append(p.bytes, at, n);
            at += n;
            out.append(5, at < p.bytes.size() ? '\xEE' : '\xFF');
        } while (at < p.bytes.size());
    }
    return out;
}

} // namespace

std::vector<std::string> Marketplace::search(std::uint64_t connection, std::string_view body) {
    auto f = parseRequest(body,
                          {"Type", "SearchType", "SearchTerm", "GameName", "ServerName", "ItemType", "Page#", "Count"});
    // Type and SearchType must each be exactly one character.
    if (!f || (*f)[0].size() != 1 || (*f)[1].size() != 1)
        return {errorReply("", 2901, "검색 요청을 읽을 수 없습니다.")};
    const char type = (*f)[0][0], searchType = (*f)[1][0];
    const std::string game = text::fromCp949((*f)[3]), server = text::fromCp949((*f)[4]);
    // An empty ItemType becomes 'T', which matches every item type below.
    const char itemType = (*f)[5].empty() ? 'T' : (*f)[5][0];
    const int page = std::atoi((*f)[6].c_str());
    const int size = std::atoi((*f)[7].c_str());
    if (page < 1 || size < 1 || size > 50)
        return {errorReply("", 2901, "검색 페이지(Page#) 또는 개수(Count)가 잘못되었습니다.")};

    std::vector<const Listing*> hits;
    for (const Listing& l : m_scenario.listings) {
        if (!saleMatches(type, l))
            continue;
        // SearchType '0' lists every listing of the requested side; any other value filters by
        // game, by server if one is given, and by item type.
        if (searchType != '0') {
            if (l.game != game || (!server.empty() && l.server != server))
                continue;
            if (itemType != 'T' && l.itemType != itemType)
                continue;
        }
        hits.push_back(&l);
    }
    // Numbering: every record of the page is read (the last carries 2, or 1
    // when it is alone and the last of all); the first carries page size + 1
    // only when a further page exists, and no record is above the page size
    // otherwise. An empty page is one frame "<Search#>0".
    const std::size_t start = std::size_t(page - 1) * std::size_t(size);
    std::vector<std::string> out;
    if (start >= hits.size()) {
        out.push_back(frame(0x33, "<Search#>0"));
    } else {
        const int k = int(std::min<std::size_t>(std::size_t(size), hits.size() - start));
        const bool next = start + std::size_t(k) < hits.size();
        for (int i = 0; i < k; ++i) {
            const Listing& l = *hits[start + std::size_t(i)];
            int no = k - i + 1;
            if (!next)
                no = std::min(no, size);
            std::string b = "<Search#>" + std::to_string(no) + "<Serial#>" + std::to_string(l.serial) + "<SellerID>" +
                            cp(l.seller) + "<BuyerID>" + cp(l.buyer) + "<Type>" + l.type + "<GameName>" + cp(l.game) +
                            "<ServerName>" + cp(l.server) + "<ItemType>" + l.itemType + "<Title>" + cp(l.title) +
                            "<ImmediateType>" + l.immediate + "<Step>" + std::to_string(l.step) + "<ImageCount>" +
                            std::to_string(l.pictures.size()) + "<Price>" + l.price + "<CreateDate>" +
                            listingDate(l.createDate) + "<PartitionUnit>" + l.partitionUnit + "<UnitPrice>" +
                            l.unitPrice + "<RemainUnit>" + l.remainUnit + "<SmallestUnit>" + l.smallestUnit;
            // Each booked service appends its own pair of tags, so the record grows with the
            // number of services.
            for (const ListingService& sv : l.services)
                b += "<ServiceType>" + sv.type + "<ServiceTime>" + std::to_string(sv.hours);
            out.push_back(frame(0x33, b));
        }
    }
    // nextPage is recomputed here from the page size, independent of the frames sent.
    m_journal.note(connection, "business", "search-answered",
                   {{"page", page},
                    {"count", size},
                    {"hits", hits.size()},
                    {"records", start >= hits.size() ? 0 : int(out.size())},
                    {"nextPage", start + std::size_t(size) < hits.size()}});
    return out;
}

std::vector<std::string> Marketplace::detail(std::uint64_t connection, std::string_view body) {
    auto f = parseRequest(body, {"Serial#"});
    if (!f)
        return {errorReply("", 2901, "상세 검색 요청을 읽을 수 없습니다.")};
    // atoi turns a non-numeric serial into 0, which matches no listing and is refused.
    const int serial = std::atoi((*f)[0].c_str());
    const Listing* found = nullptr;
    for (const Listing& l : m_scenario.listings)
        if (l.serial == serial)
            found = &l;
    if (!found)
        return {errorReply("", 2901, "해당 물품이 없습니다: " + std::to_string(serial))};
    const Listing& l = *found;
    std::string b = "<Serial#>" + std::to_string(l.serial) + "<Store#>" + cp(l.storeNo) + "<StoreUrl>" +
                    cp(l.storeUrl) + "<SellerID>" + cp(l.seller) + "<BuyerID>" + cp(l.buyer) + "<Type>" + l.type +
                    "<GameName>" + cp(l.game) + "<ServerName>" + cp(l.server) + "<ItemType>" + l.itemType + "<Title>" +
                    cp(l.title) + "<Content>" + cp(l.content) + "<ImmediateType>" + l.immediate + "<Step>" +
                    std::to_string(l.step) + "<ImageCount>" + std::to_string(l.pictures.size()) + "<Price>" + l.price +
                    "<CreateDate>" + listingDate(l.createDate) + "<Confidence>" + std::to_string(l.confidence) +
                    "<TradeComType>" + cp(l.tradeComType) + "<SellGameMoney>" + l.sellGameMoney + "<PartitionUnit>" +
                    l.partitionUnit + "<UnitPrice>" + l.unitPrice + "<RemainUnit>" + l.remainUnit + "<SmallestUnit>" +
                    l.smallestUnit + "<ServerTime>" + base::nowStamp14();
    for (const ListingService& sv : l.services)
        b += "<ServiceType>" + sv.type + "<ServiceTime>" + std::to_string(sv.hours) + "<ServiceStartDate>" +
             listingDate(sv.startDate) + "<ServiceStatus>" + sv.status;
    std::vector<std::string> out{frame(0x35, b)};
    // The picture block is added to the reply as raw bytes, not wrapped in a frame, straight after
    // the 0x35 frame.
    if (!l.pictures.empty())
        out.push_back(attachment(l));
    nlohmann::json files = nlohmann::json::array();
    for (const ListingPicture& p : l.pictures)
        files.push_back(p.file);
    m_journal.note(connection, "business", "detail-answered", {{"serial", serial}, {"pictures", files}});
    return out;
}

std::vector<std::string> Marketplace::favourites(std::uint64_t connection, std::string_view body) {
    auto f = parseRequest(body, {"OTP", "UserID"});
    if (!f)
        return {errorReply("", 2901, "관심 검색 목록 요청을 읽을 수 없습니다.")};
    std::vector<std::string> out;
    Session* s = sessionFor((*f)[0], (*f)[1], out);
    if (!s)
        return out;
    // Entries keep scenario order and are numbered downward: three entries go out as 3, 2, 1.
    std::vector<const FavouriteSearch*> mine;
    for (const FavouriteSearch& x : m_scenario.favouriteSearches)
        if (x.member == s->user)
            mine.push_back(&x);
    // Numbered down to 1; no entries is one record numbered 0.
    int no = int(mine.size());
    for (const FavouriteSearch* x : mine)
        out.push_back(frame(0x37, "<SearchNo>" + std::to_string(no--) + "<FavSearchNo>" + std::to_string(x->favNo) +
                                      "<Type>" + x->type + "<ItemType>" + x->itemType + "<SearchTerm>" +
                                      cp(x->searchTerm) + "<GameName>" + cp(x->game) + "<ServerName>" + cp(x->server)));
    if (mine.empty())
        out.push_back(frame(0x37, "<SearchNo>0"));
    m_journal.note(connection, "business", "favourites-answered", {{"entries", mine.size()}});
    return out;
}

std::vector<std::string> Marketplace::serviceTime(std::uint64_t connection, std::string_view body) {
    auto f = parseRequest(body, {"ServiceType", "GameName", "ServerName"});
    if (!f)
        return {errorReply("", 2901, "서비스 대기 시간 요청을 읽을 수 없습니다.")};
    const std::string type = (*f)[0], game = text::fromCp949((*f)[1]), server = text::fromCp949((*f)[2]);
    int minutes = 0;
    // The last matching entry wins; with none, the wait is 0 minutes. The reply echoes the game
    // and server names as the raw CP949 bytes received.
    for (const ServiceWait& w : m_scenario.serviceTimes)
        if (w.serviceType == type && w.game == game && w.server == server)
            minutes = w.minutes;
    m_journal.note(connection, "business", "service-time-answered",
                   {{"serviceType", type}, {"game", game}, {"server", server}, {"minutes", minutes}});
    return {frame(0x39, "<ServiceType>" + type + "<GameName>" + (*f)[1] + "<ServerName>" + (*f)[2] + "<ServiceTime>" +
                            std::to_string(minutes))};
}

std::vector<std::string> Marketplace::event(std::uint64_t connection, std::string_view body) {
    auto f = parseRequest(body, {"OTP", "UserID"});
    if (!f)
        return {errorReply("", 2901, "이벤트 요청을 읽을 수 없습니다.")};
    std::vector<std::string> out;
    Session* s = sessionFor((*f)[0], (*f)[1], out);
    if (!s)
        return out;
    int eventCount = 0, totalCount = 0;
    // The last entry for the member wins; a member without one gets zero counts.
    for (const EventCounts& e : m_scenario.events)
        if (e.member == s->user) {
            eventCount = e.eventCount;
            totalCount = e.totalCount;
        }
    m_journal.note(connection, "business", "event-answered", {{"eventCount", eventCount}, {"totalCount", totalCount}});
    return {frame(0x02, "<EventCount>" + std::to_string(eventCount) + "<TotalCount>" + std::to_string(totalCount))};
}

namespace {

// The request's tags in their order on the wire.
const std::initializer_list<std::string_view> kRegistrationTags = {
    "OTP",        "UserID",     "Store#",       "Type",           "ImmediateType", "GameName",      "ServerName",
    "ItemType",   "Title",      "Content",      "Price",          "TradeComType",  "SellGameMoney", "PartitionUnit",
    "UnitPrice",  "RemainUnit", "SmallestUnit", "ServiceComType", "MainType",      "MainTime",      "ServerType",
    "ServerTime", "ColorType",  "ColorTime",    "IconType",       "IconTime",      "AttachCount"};
// The enumerators must stay in the same order as kRegistrationTags, since each one indexes both
// the parsed fields and the tag names used in refusals.
enum RegistrationField {
    kOtp,
    kUserId,
    kStore,
    kType,
    kImmediate,
    kGame,
    kServer,
    kItemType,
    kTitle,
    kContent,
    kPrice,
    kTradeComType,
    kSellGameMoney,
    kPartitionUnit,
    kUnitPrice,
    kRemainUnit,
    kSmallestUnit,
    kServiceComType,
    kMainType,
    kMainTime,
    kServerType,
    kServerTime,
    kColorType,
    kColorTime,
    kIconType,
    kIconTime,
    kAttachCount,
};

constexpr int kRefused = 2901;
constexpr int kBalanceShort = 3004;
constexpr int kRegisteredCode = 7;
constexpr int kNewListingStep = 10;
constexpr int kMaxServiceHours = 24;

// Digits only, not empty, and small enough to compute with.
std::optional<long long> digitsValue(const std::string& text) {
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::atoll(text.c_str());
}

bool pictureSignature(const std::string& bytes) {
    // compare on data shorter than six bytes returns non-zero, so short data never passes as GIF.
    const bool gif = bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0;
    const bool jpeg = bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
    return gif || jpeg;
}

// The extension comes back in every detail, where the client names a file
// after it: only the picture kinds taken, whatever their case.
bool pictureExtension(std::string extension) {
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "gif" || extension == "jpg" || extension == "jpeg";
}

// 1234567 has seven digits, so commas go before index 1 and index 4, giving "1,234,567".
std::string withSeparators(long long value) {
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace

// Reads from the last AttachCount tag to the end of the body; "<AttachCount>2" means pictures
// follow, while "0", an empty value or non-digits mean none. No lock is taken, since no shared
// state is read.
bool Marketplace::attachmentsFollow(std::string_view body) {
    static constexpr std::string_view kTag = "<AttachCount>";
    const std::size_t at = body.rfind(kTag);
    if (at == std::string_view::npos)
        return false;
    const auto count = digitsValue(std::string(body.substr(at + kTag.size())));
    return count && *count > 0;
}

std::vector<std::string> Marketplace::answerRegistration(std::uint64_t connection, std::string_view body,
                                                         AttachmentRead& attachments) {
    std::lock_guard lock(m_mutex);
    // Locks, then runs the same checks as a 0x31 that came without pictures.
    return registration(connection, body, attachments);
}

// Checks run in a fixed order and the first failure answers. Balances and listings change only
// after every check has passed.
std::vector<std::string> Marketplace::registration(std::uint64_t connection, std::string_view body,
                                                   AttachmentRead& attachments) {
    auto parsed = parseRequest(body, kRegistrationTags);
    if (!parsed)
        return {errorReply("", 2030, "물품 등록 요청을 읽을 수 없습니다. 태그가 빠졌거나 순서가 다릅니다.")};
    const std::vector<std::string>& f = *parsed;
    const std::string& cpUser = f[kUserId];
    std::vector<std::string> out;
    Session* s = sessionFor(f[kOtp], cpUser, out);
    if (!s)
        return out;
    Member* member = nullptr;
    for (Member& m : m_scenario.members)
        if (m.id == s->user)
            member = &m;
    if (!member)
        return {errorReply(cpUser, 5000, "회원 정보가 없습니다.")};
    // Refusals are journaled with their reason, so a run shows why nothing was listed.
    auto refuseWith = [&](int code, const std::string& what) {
        m_journal.note(connection, "business", "registration-refused",
                       {{"member", s->user}, {"code", code}, {"reason", what}});
        return std::vector<std::string>{errorReply(cpUser, code, what)};
    };
    auto refuse = [&](const std::string& what) { return refuseWith(kRefused, what); };
    auto quoted = [](const std::string& cp949) { return "[" + text::fromCp949(cp949) + "]"; };

    // S is a sale, D a split sale of game money, B a purchase.
    if (f[kType].size() != 1 || std::string_view("SDB").find(f[kType][0]) == std::string_view::npos)
        return refuse("등록 구분(Type) " + quoted(f[kType]) + "은 S, D, B 중 하나여야 합니다.");
    const char type = f[kType][0];
    const bool sale = type != 'B', split = type == 'D';
    if (f[kImmediate] != "0" && f[kImmediate] != "1")
        return refuse("즉시판매(ImmediateType) " + quoted(f[kImmediate]) + "는 0 또는 1이어야 합니다.");
    if (!sale && f[kImmediate] != "0")
        return refuse("구매 등록의 즉시판매(ImmediateType)는 0이어야 합니다.");
    // A store number is allowed only on a sale, and then only the member's own.
    if (!f[kStore].empty() && (!sale || text::fromCp949(f[kStore]) != member->store))
        return refuse("개인상점 번호(Store#) " + quoted(f[kStore]) +
                      "는 판매 등록에 회원의 상점 번호로만 쓸 수 있습니다.");
    if (f[kGame].empty())
        return refuse("게임 이름(GameName)이 비어 있습니다.");
    if (f[kServer].empty())
        return refuse("서버 이름(ServerName)이 비어 있습니다.");
    if (f[kItemType].size() != 1 || std::string_view("IAM").find(f[kItemType][0]) == std::string_view::npos)
        return refuse("물품 종류(ItemType) " + quoted(f[kItemType]) + "는 I, A, M 중 하나여야 합니다.");
    const char itemType = f[kItemType][0];
    if (f[kTitle].empty())
        return refuse("제목(Title)이 비어 있습니다.");
    // The limits apply to the CP949 bytes as received, not to characters.
    if (f[kTitle].size() > kMaxListingTitleBytes)
        return refuse("제목(Title)이 너무 깁니다: 최대 " + std::to_string(kMaxListingTitleBytes) + "바이트입니다.");
    if (f[kContent].empty())
        return refuse("상세설명(Content)이 비어 있습니다.");
    if (f[kContent].size() > kMaxListingContentBytes)
        return refuse("상세설명(Content)이 너무 깁니다: 최대 " + std::to_string(kMaxListingContentBytes) +
                      "바이트입니다.");
    if (f[kTradeComType] != "M")
        return refuse("결제 구분(TradeComType) " + quoted(f[kTradeComType]) + "은 M이어야 합니다.");

    const std::string side = sale ? "판매" : "구매";
    std::string price = "0";
    // For example "2500" is refused for not being a multiple of 100, while "02000" is accepted and
    // stored as "2000".
    if (!split) {
        const auto value = digitsValue(f[kPrice]);
        if (!value)
            return refuse(side + "가격(Price) " + quoted(f[kPrice]) + "은 숫자로만 적어야 합니다.");
        if (*value < 2000)
            return refuse(side + "가격(Price)은 2,000원 이상입니다: " + quoted(f[kPrice]));
        if (*value % 100 != 0)
            return refuse(side + "가격(Price)을 100원 단위로 입력하세요: " + quoted(f[kPrice]));
        price = std::to_string(*value);
        if (itemType == 'M' && !digitsValue(f[kSellGameMoney]))
            return refuse("판매수량(SellGameMoney) " + quoted(f[kSellGameMoney]) + "은 숫자로만 적어야 합니다.");
    } else {
        // Splitting: a unit of the game's money at a unit price, bought in
        // at least the smallest number of units.
        for (int field : {kPartitionUnit, kUnitPrice, kRemainUnit, kSmallestUnit})
            if (!digitsValue(f[std::size_t(field)]))
                return refuse("분할판매의 " + std::string(kRegistrationTags.begin()[field]) + " " +
                              quoted(f[std::size_t(field)]) + "는 숫자로만 적어야 합니다.");
        const long long unitPrice = *digitsValue(f[kUnitPrice]), remain = *digitsValue(f[kRemainUnit]),
                        smallest = *digitsValue(f[kSmallestUnit]);
        if (remain < 2)
            return refuse("최대판매수량(RemainUnit)은 2이상 입니다.");
        if (smallest < 1)
            return refuse("최소판매수량(SmallestUnit)은 1이상 입니다.");
        if (remain < smallest)
            return refuse("최소판매수량(SmallestUnit)이 최대판매수량(RemainUnit) 보다 큽니다.");
        // A unit price of 150 with a smallest quantity of 10 gives 1500, below the 2000 minimum,
        // and is refused.
        if (unitPrice * smallest < 2000)
            return refuse("판매가격(UnitPrice × SmallestUnit)은 2,000원 이상입니다.");
    }
    // SellGameMoney may be present only on a non-split listing of game money ('M'), and then only
    // as digits.
    if (!f[kSellGameMoney].empty() && (split || itemType != 'M' || !digitsValue(f[kSellGameMoney])))
        return refuse("판매수량(SellGameMoney)은 분할판매가 아닌 게임머니에만 숫자로 적습니다.");

    // The display services a sale books: each a kind and its hours.
    struct Booked {
        std::string type; // as listed: "M1", "M2", "S1", "S2", "1", "H", "I", "O"
        int hours = 0;
        long long rate = 0;
    };
    std::vector<Booked> booked;
    const auto& rates = m_scenario.serviceExpense;
    struct ServiceTags {
        int kind, time;
        const char* name;
    };
    // Each of the four services is a kind tag and an hours tag. An empty kind skips the service
    // but must not come with hours; a non-empty kind maps to a listed type and the rate from the
    // scenario's service rates.
    for (const ServiceTags& t :
         {ServiceTags{kMainType, kMainTime, "프리미엄 서비스"},
          ServiceTags{kServerType, kServerTime, "프리미엄 서비스"}, ServiceTags{kColorType, kColorTime, "탭색 서비스"},
          ServiceTags{kIconType, kIconTime, "아이콘 서비스"}}) {
        const std::string& kind = f[std::size_t(t.kind)];
        const std::string& time = f[std::size_t(t.time)];
        const std::string kindTag(kRegistrationTags.begin()[t.kind]), timeTag(kRegistrationTags.begin()[t.time]);
        if (kind.empty()) {
            if (!time.empty())
                return refuse(std::string(t.name) + "의 시간(" + timeTag + ")이 종류(" + kindTag + ") 없이 왔습니다.");
            continue;
        }
        if (!sale)
            return refuse("구매 등록에는 " + std::string(t.name) + "(" + kindTag + ")를 신청할 수 없습니다.");
        Booked b;
        if (t.kind == kMainType && (kind == "0" || kind == "1")) {
            b.type = kind == "0" ? "M1" : "M2";
            b.rate = kind == "0" ? rates.m1 : rates.m2;
        } else if (t.kind == kServerType && (kind == "0" || kind == "1")) {
            b.type = kind == "0" ? "S1" : "S2";
            b.rate = kind == "0" ? rates.s1 : rates.s2;
        } else if (t.kind == kColorType && kind == "1") {
            b.type = "1";
            b.rate = rates.tab;
        } else if (t.kind == kIconType && (kind == "H" || kind == "I" || kind == "O")) {
            b.type = kind;
            b.rate = rates.icon;
        } else {
            return refuse(std::string(t.name) + "의 종류(" + kindTag + ") " + quoted(kind) + "가 잘못되었습니다.");
        }
        const auto hours = digitsValue(time);
        // Hours must be digits from 1 to 24; "0" or "25" is refused.
        if (!hours || *hours < 1 || *hours > kMaxServiceHours)
            return refuse(std::string(t.name) + "의 신청시간(" + timeTag + ") " + quoted(time) +
                          "이 잘못되었습니다. 신청시간은 최소 1시간, 최대 24 시간 까지 입니다");
        // The O icon is allowed only on a non-split account listing ('A').
        if (kind == "O" && (itemType != 'A' || split))
            return refuse("계정 거래에만 본주소유 아이콘 서비스(IconType O)가 가능합니다.");
        b.hours = int(*hours);
        booked.push_back(std::move(b));
    }
    // A listing shows at most three services; the premium listing is on one
    // page or the other.
    if (!f[kMainType].empty() && !f[kServerType].empty())
        return refuse(
            "프리미엄 서비스는 팝니다 메인(MainType)과 서버별 메인(ServerType) 중 하나만 신청할 수 있습니다.");
    const std::string& payWith = f[kServiceComType];
    if (!sale && !payWith.empty())
        return refuse("구매 등록에는 결제 수단(ServiceComType)이 없어야 합니다.");
    // A sale must pay with M or P; an empty means of payment is allowed only when no service was
    // booked.
    if (sale && !(payWith == "M" || payWith == "P" || (payWith.empty() && booked.empty())))
        return refuse("부가서비스 결제 수단(ServiceComType) " + quoted(payWith) + "은 M 또는 P여야 합니다.");

    const auto attachCount = digitsValue(f[kAttachCount]);
    if (!attachCount || *attachCount > 3)
        return refuse("첨부 개수(AttachCount) " + quoted(f[kAttachCount]) + "는 0에서 3 사이여야 합니다.");
    // announced() is the number of files the attachment header named; it must equal the count in
    // the request itself.
    if (*attachCount != attachments.announced())
        return refuse("첨부 개수(AttachCount) " + f[kAttachCount] + "가 첨부 헤더가 알린 파일 수 " +
                      std::to_string(attachments.announced()) + "와 다릅니다.");
    // Every announced place is checked for its extension, its size and the opening bytes of a GIF
    // or JPEG.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& extension = attachments.extensions[i];
        if (extension.empty())
            continue;
        const std::string place = "첨부 파일 " + std::to_string(i + 1) + "(Attach" + std::to_string(i + 1) + ")";
        const std::string& bytes = attachments.pictures[i];
        if (!pictureExtension(extension))
            return refuse(place + "의 확장자 " + quoted(extension) + "는 gif 또는 jpg여야 합니다.");
        if (bytes.size() > kMaxPictureBytes)
            return refuse(place + "이 너무 큽니다: " + withSeparators(static_cast<long long>(bytes.size())) +
                          "바이트 (최대 " + withSeparators(kMaxPictureBytes) + "바이트)");
        if (!pictureSignature(bytes))
            return refuse(place + "은 GIF 또는 JPEG 그림이 아닙니다.");
    }

    // The cost is rate × hours summed over the booked services; booking 3 hours at rate 500 and 2
    // hours at rate 100 costs 1700.
    long long cost = 0;
    for (const Booked& b : booked)
        cost += b.rate * b.hours;
    const bool points = payWith == "P";
    // P charges the member's points, anything else the mileage; a cost of 0 charges nothing
    // whichever is named.
    long long& balance = points ? member->points : member->mileage;
    if (cost > 0 && balance < cost)
        return refuseWith(kBalanceShort, "rez가 부족합니다.");
    if (cost > 0)
        balance -= cost;

    Listing l;
    // The new serial is one above the highest listing serial, so registered listings never collide
    // with the scenario's.
    int serial = 0;
    for (const Listing& x : m_scenario.listings)
        serial = std::max(serial, x.serial);
    l.serial = serial + 1;
    (sale ? l.seller : l.buyer) = s->user;
    l.type = type;
    l.game = text::fromCp949(f[kGame]);
    l.server = text::fromCp949(f[kServer]);
    l.itemType = itemType;
    l.title = text::fromCp949(f[kTitle]);
    l.content = text::fromCp949(f[kContent]);
    l.immediate = f[kImmediate][0];
    l.step = kNewListingStep;
    l.price = price;
    const std::string now = base::nowStamp14();
    l.createDate = now;
    l.confidence = member->confidence;
    l.tradeComType = "M";
    if (!split && itemType == 'M')
        l.sellGameMoney = std::to_string(*digitsValue(f[kSellGameMoney]));
    if (split) {
        l.partitionUnit = f[kPartitionUnit];
        l.unitPrice = std::to_string(*digitsValue(f[kUnitPrice]));
        l.remainUnit = std::to_string(*digitsValue(f[kRemainUnit]));
        l.smallestUnit = std::to_string(*digitsValue(f[kSmallestUnit]));
    }
    l.storeNo = text::fromCp949(f[kStore]);
    nlohmann::json services = nlohmann::json::array();
    for (const Booked& b : booked) {
        ListingService sv;
        sv.type = b.type;
        sv.hours = b.hours;
        sv.startDate = now;
        // A premium listing waits its turn as the waiting-time answer says;
        // the other services show at once.
        sv.status = '1';
        for (const ServiceWait& w : m_scenario.serviceTimes)
            if (w.serviceType == b.type && w.game == l.game && w.server == l.server && w.minutes > 0)
                sv.status = '0';
        l.services.push_back(sv);
        services.push_back({{"type", b.type}, {"hours", b.hours}, {"cost", b.rate * b.hours}});
    }
    nlohmann::json pictures = nlohmann::json::array();
    for (std::size_t i = 0; i < 3; ++i) {
        if (attachments.extensions[i].empty())
            continue;
        ListingPicture p;
        p.extension = attachments.extensions[i];
        // This name appears only in the journal and in the detail's list of picture files.
        p.file = "registered " + std::to_string(l.serial) + "/" + std::to_string(i + 1) + "." + p.extension;
        // The picture bytes are moved out of the caller's AttachmentRead, which is left without
        // them.
        p.bytes = std::move(attachments.pictures[i]);
        pictures.push_back({{"place", i + 1}, {"extension", p.extension}, {"bytes", p.bytes.size()}});
        l.pictures.push_back(std::move(p));
    }
    nlohmann::json data = {{"serial", l.serial},
                           {"member", s->user},
                           {"type", std::string(1, type)},
                           {"itemType", std::string(1, itemType)},
                           {"game", l.game},
                           {"server", l.server},
                           {"title", l.title},
                           {"price", l.price},
                           {"pictures", l.pictures.size()},
                           {"pictureFiles", pictures},
                           {"services", services},
                           {"cost", cost}};
    if (cost > 0) {
        data["paidWith"] = points ? "rezi" : "rez";
        data["balanceLeft"] = balance;
    }
    // Newest first, as the market lists them.
    m_scenario.listings.insert(m_scenario.listings.begin(), std::move(l));
    m_journal.note(connection, "business", "item-registered", data);
    // BusinessCode 7 with the new serial; serial + 1 is used because l was moved into the list
    // above.
    return {frame(net::msg::BusinessOk,
                  "<BusinessCode>" + std::to_string(kRegisteredCode) + "<Serial#>" + std::to_string(serial + 1))};
}

} // namespace brimlo::sim
