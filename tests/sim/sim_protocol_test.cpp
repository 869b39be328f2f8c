/*
 * Drives the simulated agent server at byte level over loopback. Each test starts a Simulator from
 * a JSON scenario on free ports, logs in with a 0x11 frame to get an OTP, then sends cycle frames
 * (0x21) and business frames and checks the type and exact body of each reply. A cycle's replies
 * come in a fixed order ending in a 0x5F frame. What a cycle sends depends on earlier calls:
 * deliveries go out once, trades move on after business requests or counterpart waits, and a newer
 * login voids the older OTP. Malformed frames, journal lines and scenario validation are checked
 * separately.
 */
#include "sim_client.h"
#include "simulator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace brimlo::sim::test {
namespace {

// configDate and the expense date are the values a client must echo to be told nothing changed.
// Trade 404 and the second message wait an hour, so they are never due during a test. The note's
// content holds markup-like text, and concern 777 is not one of the member's trades.
const char* kScenario = R"({
  "requiredVersion": "0201",
  "config": {"configDate": "20240301090000", "cycleTime": 5000, "idleTime": 60000, "concernTime": 30,
             "evidenceFileSize": 100, "updatePort": 9292},
  "serviceExpense": {"date": "20240301080000", "M1": 100, "M2": 200, "S1": 300, "S2": 400, "Tab": 500, "Icon": 600},
  "members": [
    {"id": "kim", "password": "pw1234", "name": "김철수", "confidence": 4, "mileage": 1234567, "points": 50,
     "webMsg": "3", "authMethod": 1, "store": "S0001"},
    {"id": "lee", "password": "secret", "name": "이영희"}
  ],
  "trades": [
    {"serial": 101, "member": "kim", "side": "sell", "step": 1, "title": "전설의 검", "game": "리니지",
     "server": "바츠", "category": "아이템", "price": "15000", "counterpartName": "박구매", "counterpartPhone": "010-1111-2222"},
    {"serial": 202, "member": "kim", "side": "buy", "step": 2, "contact": false, "game": "뮤", "server": "S1",
     "category": "게임머니", "price": "5000", "sfCode": "SF1", "bfCode": "BF1", "counterpartName": "최판매",
     "counterpartPhone": "010-3333-4444", "authCode": "12345"},
    {"serial": 303, "member": "kim", "side": "buy", "step": 3, "game": "뮤", "server": "S2", "category": "계정",
     "price": "999", "sfCode": "SF3", "bfCode": "BF3", "counterpartName": "정판매", "counterpartPhone": "010-5555-6666"},
    {"serial": 404, "member": "kim", "side": "sell", "step": 1, "game": "later", "server": "x", "price": "1",
     "counterpartName": "a", "counterpartPhone": "1", "afterSeconds": 3600}
  ],
  "messages": [
    {"member": "kim", "afterSeconds": 0, "code": 2000, "text": "거래가 시작되었습니다."},
    {"member": "kim", "afterSeconds": 3600, "code": 1000, "text": "not yet"}
  ],
  "notes": [
    {"member": "kim", "afterSeconds": 0, "fromId": "choi", "fromName": "최판매", "serial": 202, "content": "안녕하세요 <b>곧</b> 드릴게요"}
  ],
  "concerns": [
    {"member": "kim", "serial": 777, "title": "관심", "game": "리니지", "server": "바츠", "category": "아이템", "price": "3000"}
  ]
})";

// Korean literals are compared after conversion to CP949, the encoding the bodies carry.
std::string cp(const std::string& utf8) {
    return text::toCp949(utf8);
}

class SimProtocol : public ::testing::Test {
protected:
    // Virtual, and read in SetUp rather than in a constructor, so the SimCounterpart override is
    // the one used.
    virtual const char* scenarioText() const { return kScenario; }
    void SetUp() override {
        std::string error;
        auto scenario = parseScenario(scenarioText(), &error);
        ASSERT_TRUE(scenario) << error;
        SimOptions o;
        o.agentPort = 0;
        o.evidencePort = 0;
        o.tsaPort = -1;
        o.httpPort = -1;
        o.dataDir = (dir / "data").string();
        o.journalPath = (dir / "journal.jsonl").string();
        sim = Simulator::start(std::move(*scenario), o, &error);
        ASSERT_TRUE(sim) << error;
    }

    // Each login uses its own connection and reads one reply; the version defaults to the
    // scenario's requiredVersion.
    Reply login(const std::string& id, const std::string& pwd, const std::string& version = "0201") {
        RawClient c(sim->agentPort());
        c.send(rawFrame(0x11, "<UserID>" + id + "<Pwd>" + pwd + "<Version>" + version));
        return c.next();
    }
    // The EXPECT records a failure but still returns, so the caller gets an empty OTP if the login
    // failed.
    std::string loginOtp(const std::string& id, const std::string& pwd) {
        Reply r = login(id, pwd);
        EXPECT_EQ(r.type, 0x12);
        return tagValue(r.body, "OTP");
    }
    // confDate and expenseDate are what the client claims to hold. Values older than the
    // scenario's force the full configuration (0x24) and price list (0x2F); matching values get
    // 0x23 and 0x2E instead.
    std::vector<Reply> cycle(const std::string& otp, const std::string& id, const std::string& confDate,
                             const std::string& expenseDate) {
        RawClient c(sim->agentPort());
        c.send(rawFrame(0x21, "<OTP>" + otp + "<UserID>" + id + "<ConfDate>" + confDate +
                                  "<LastSearchTime>0<ConcernTime>30<ServiceExpenseDate>" + expenseDate));
        return c.untilEnd();
    }
    // Reads the journal as written so far, one JSON object per line.
    std::vector<std::string> journalLines() {
        std::ifstream in(dir / "journal.jsonl");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    brimlo::test::TempDir dir;
    std::unique_ptr<Simulator> sim;
};

struct LoginCase {
    const char* id;
    const char* pwd;
    const char* version;
    int type;
    const char* expect; // error code, or VersionOK for a login reply
};

TEST_F(SimProtocol, LoginAnswersByIdPasswordAndVersion) {
    // An empty password counts as a wrong one (3002), and an older version still logs in but with
    // VersionOK 1.
    const LoginCase cases[] = {
        {"kim", "pw1234", "0201", 0x12, "0"},   {"nobody", "pw1234", "0201", 0xF1, "3001"},
        {"kim", "wrong", "0201", 0xF1, "3002"}, {"kim", "", "0201", 0xF1, "3002"},
        {"kim", "pw1234", "0100", 0x12, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + "/" + c.pwd + "/" + c.version);
        Reply r = login(c.id, c.pwd, c.version);
        ASSERT_EQ(r.type, c.type);
        if (c.type == 0x12) {
            EXPECT_EQ(tagValue(r.body, "UserName"), cp("김철수"));
            EXPECT_EQ(tagValue(r.body, "VersionOK"), c.expect);
            // The OTP is 8 characters, and the login reply must begin with UserName.
            EXPECT_EQ(tagValue(r.body, "OTP").size(), 8u);
            EXPECT_EQ(r.body.rfind("<UserName>", 0), 0u);
        } else {
            // Error replies start with the UserID that was sent, then Code, and carry a
            // 14-character ErrorDate.
            EXPECT_EQ(r.body.rfind("<UserID>" + std::string(c.id) + "<Code>", 0), 0u) << r.body;
            EXPECT_EQ(tagValue(r.body, "Code"), c.expect);
            EXPECT_EQ(tagValue(r.body, "ErrorDate").size(), 14u);
        }
    }
    // Every login gets its own one-time value.
    EXPECT_NE(loginOtp("kim", "pw1234"), loginOtp("kim", "pw1234"));
}

TEST_F(SimProtocol, RefusedVersionOpensNoSession) {
    Reply r = login("kim", "pw1234", "0100");
    ASSERT_EQ(r.type, 0x12);
    // The OTP from a login answered with VersionOK 1 is void: its cycle draws a single 0xF1 with
    // 9001 and no 0x5F.
    auto replies = cycle(tagValue(r.body, "OTP"), "kim", "20000101010100", "20000101010100");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].type, 0xF1);
    EXPECT_EQ(tagValue(replies[0].body, "Code"), "9001");
}

TEST_F(SimProtocol, FirstCycleSendsConfigurationPricesMemberTradesMessagesNotesAndEnd) {
    std::string otp = loginOtp("kim", "pw1234");
    auto r = cycle(otp, "kim", "20000101010100", "20000101010100");
    std::vector<int> types;
    for (auto& x : r)
        types.push_back(x.type);
    // Trade 404 and the second message are not due yet.
    EXPECT_EQ(types, (std::vector<int>{0x24, 0x2F, 0x22, 0x27, 0x2B, 0x2C, 0x26, 0x25, 0x2D, 0x5F}));
    ASSERT_EQ(r.size(), 10u);

    std::string port = std::to_string(sim->agentPort());
    std::string conf = r[0].body;
    // The configuration starts with every address as loopback and the ports the simulator actually
    // bound; the TSA port value is not checked.
    EXPECT_EQ(conf.rfind("<ConfDate>20240301090000<AgentIP>127.0.0.1<EvidenceIP>127.0.0.1<UpdateIP>127.0.0.1"
                         "<TSAIP>127.0.0.1<AgentPort>" +
                             port + "<EvidencePort>" + std::to_string(sim->evidencePort()) +
                             "<UpdatePort>9292<TSAPort>",
                         0),
              0u)
        << conf;
    EXPECT_NE(conf.find("<IdleTime>60000<CycleTime>5000<LastSearchTime>"), std::string::npos);
    // ConcernTime and EvidenceFileSize close the configuration body.
    EXPECT_EQ(conf.substr(conf.find("<ConcernTime>")), "<ConcernTime>30<EvidenceFileSize>100");

    EXPECT_EQ(r[1].body, "<ServiceExpenseDate>20240301080000<M1>100<M2>200<S1>300<S2>400<Tab>500<Icon>600");
    // Member tags come in the protocol's order, not the scenario's field order.
    EXPECT_EQ(r[2].body, "<Confidence>4<Mileage>1234567<AuthMethod>1<WebMsg>3<SPoint>50<Store#>S0001");
    EXPECT_EQ(r[3].body,
              cp("<Serial#>101<Title>전설의 검<GameName>리니지<ServerName>바츠<Category>아이템<Price>15000"));
    // Step 2 without released contact data: six tags; step 3 always ten.
    EXPECT_EQ(r[4].body, cp("<Serial#>202<Title><GameName>뮤<ServerName>S1<Category>게임머니<Price>5000"));
    EXPECT_EQ(r[5].body, cp("<Serial#>303<Title><GameName>뮤<ServerName>S2<Category>계정<Price>999<SFCode>SF3"
                            "<BFCode>BF3<Name>정판매<Phone>010-5555-6666"));
    // The concern comes as its own record type 0x26, with the same six tags as a trade.
    EXPECT_EQ(r[6].body, cp("<Serial#>777<Title>관심<GameName>리니지<ServerName>바츠<Category>아이템<Price>3000"));
    EXPECT_EQ(tagValue(r[7].body, "Code"), "2000");
    EXPECT_EQ(r[7].body.substr(r[7].body.find("<Msg>")), cp("<Msg>거래가 시작되었습니다."));
    // Only the prefix and the Content tail are compared, which leaves the varying NoteDate out.
    EXPECT_EQ(r[8].body.rfind(cp("<UserID>choi<UserName>최판매<Serial#>202<NoteDate>"), 0), 0u);
    // Taking the rest of the body keeps the markup inside the note text in the comparison.
    EXPECT_EQ(r[8].body.substr(r[8].body.find("<Content>")), cp("<Content>안녕하세요 <b>곧</b> 드릴게요"));
    // The end of cycle travels as exactly 17 bytes.
    EXPECT_EQ(r[9].raw, std::string("\x5F\x01\x00\x00\x11<EndOK>\xFF\xFF\xFF\xFF\xFF", 17));
}

TEST_F(SimProtocol, LaterCyclesSayUnchangedAndDoNotRepeatDeliveries) {
    std::string otp = loginOtp("kim", "pw1234");
    cycle(otp, "kim", "20000101010100", "20000101010100");
    auto r = cycle(otp, "kim", "20240301090000", "20240301080000");
    std::vector<int> types;
    for (auto& x : r)
        types.push_back(x.type);
    // The concern, the messages and the note are gone on the second cycle; member info and trades
    // come every time.
    EXPECT_EQ(types, (std::vector<int>{0x23, 0x2E, 0x22, 0x27, 0x2B, 0x2C, 0x5F}));
    ASSERT_FALSE(r.empty());
    // An unchanged configuration shrinks to a fresh LastSearchTime and ConfOK 0.
    EXPECT_EQ(r[0].body.rfind("<LastSearchTime>", 0), 0u);
    EXPECT_EQ(tagValue(r[0].body, "LastSearchTime").size(), 14u);
    EXPECT_EQ(r[0].body.substr(r[0].body.find("<ConfOK>")), "<ConfOK>0");
    EXPECT_EQ(r[1].body, "<ExpenseOK>");

    // A client that failed to store the configuration still holds the old
    // date and gets the configuration again.
    auto again = cycle(otp, "kim", "20000101010100", "20240301080000");
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0].type, 0x24);
}

TEST_F(SimProtocol, SecondLoginEndsTheFirstSessionWith9001) {
    std::string first = loginOtp("kim", "pw1234");
    std::string second = loginOtp("kim", "pw1234");
    // The first OTP was voided by the second login, so its cycle draws a single 9001 error naming
    // the member.
    auto r = cycle(first, "kim", "20000101010100", "20000101010100");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, 0xF1);
    EXPECT_EQ(tagValue(r[0].body, "UserID"), "kim");
    EXPECT_EQ(tagValue(r[0].body, "Code"), "9001");
    auto ok = cycle(second, "kim", "20000101010100", "20000101010100");
    ASSERT_FALSE(ok.empty());
    EXPECT_EQ(ok.back().type, 0x5F);
    // Another member's login does not disturb this one.
    loginOtp("lee", "secret");
    EXPECT_EQ(cycle(second, "kim", "20240301090000", "20240301080000").back().type, 0x5F);
    // An OTP of another member is refused too.
    EXPECT_EQ(cycle(second, "lee", "20240301090000", "20240301080000").back().type, 0xF1);
}

struct BadFrame {
    const char* name;
    std::string bytes;
    int code;
};

TEST_F(SimProtocol, MalformedFramesGetAnErrorReplyAndTheServerGoesOn) {
    std::string big("\x11\x01\x00\x10\x01", 5); // 4097
    // A frame is a type byte, two version bytes 0x01 0x00, a two-byte length counting the whole
    // frame, the body and five 0xFF end bytes. An empty body gives length 10, and the 17-byte
    // end-of-cycle frame is 5 + 7 for <EndOK> + 5. In the last case 14 = 5 + 4 + 5, but its final
    // byte is 0x00.
    const BadFrame cases[] = {
        {"major version", std::string("\x11\x02\x00\x00\x0A\xFF\xFF\xFF\xFF\xFF", 10), 2001},
        {"minor version", std::string("\x11\x01\x01\x00\x0A\xFF\xFF\xFF\xFF\xFF", 10), 2002},
        {"length below 10", std::string("\x11\x01\x00\x00\x04", 5), 2012},
        {"length above 4096", big, 2300},
        {"no end mark", std::string("\x11\x01\x00\x00\x0E<ab>\xFF\xFF\xFF\xFF\x00", 14), 2012},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(sim->agentPort());
        client.send(c.bytes);
        Reply r = client.next();
        ASSERT_EQ(r.type, 0xF1);
        EXPECT_EQ(tagValue(r.body, "Code"), std::to_string(c.code));
        // After an error reply the server closes the connection, and next() then gives type -1.
        EXPECT_EQ(client.next().type, -1) << "connection should be closed";
    }
    // The server still takes new connections after all five cases.
    EXPECT_EQ(login("kim", "pw1234").type, 0x12);
}

TEST_F(SimProtocol, BodyCutShortByTheClientIsRefused) {
    // A raw socket rather than RawClient, so that the write side can be shut down after a partial
    // frame.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(sim->agentPort()));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // The header claims 0x20 = 32 bytes, but only 13 are sent before the write side closes, so the
    // server sees end of stream mid-body.
    std::string partial("\x11\x01\x00\x00\x20<UserID>", 13);
    ::send(fd, partial.data(), partial.size(), 0);
    ::shutdown(fd, SHUT_WR);
    char buf[256];
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // MSG_WAITALL returns when 256 bytes arrive, the server closes, or the 5 s timeout set above
    // runs out; the reply is shorter than 256 bytes.
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_WAITALL);
    ::close(fd);
    // More than the 5-byte header means a reply actually came.
    ASSERT_GT(n, 5);
    EXPECT_EQ((unsigned char)buf[0], 0xF1);
    EXPECT_NE(std::string(buf, std::size_t(n)).find("<Code>2012"), std::string::npos);
}

TEST_F(SimProtocol, BusinessRequestsOfAreasNotTakenUpGetAnErrorReplyNamingThem) {
    // A type without an implementation is named by its area text, an unknown type by its hex
    // value.
    const std::pair<int, const char*> cases[] = {{0x31, "물품 등록"}, {0x77, "0x77"}};
    for (const auto& [type, area] : cases) {
        SCOPED_TRACE(type);
        RawClient c(sim->agentPort());
        c.send(rawFrame(static_cast<unsigned char>(type), "<OTP>x<UserID>kim"));
        Reply r = c.next();
        ASSERT_EQ(r.type, 0xF1);
        // Desc is the last tag, so the 6 characters of "<Desc>" are skipped and the rest is
        // decoded.
        std::string desc = text::fromCp949(r.body.substr(r.body.find("<Desc>") + 6));
        EXPECT_NE(desc.find(area), std::string::npos) << desc;
    }
}

TEST_F(SimProtocol, AuthenticationCodeReleasesContactDataOnlyWhenItMatches) {
    std::string otp = loginOtp("kim", "pw1234");
    auto business = [&](unsigned char type, const std::string& body) {
        RawClient c(sim->agentPort());
        c.send(rawFrame(type, body));
        return c.next();
    };
    std::string head = "<OTP>" + otp + "<UserID>kim<Serial#>202";
    // Trade 202 is a buy at step 2 with contact false, so its record holds six tags until the
    // right code is given.
    Reply sent = business(0x92, head + "<BusinessType>B<Method>1");
    ASSERT_EQ(sent.type, 0x99);
    EXPECT_EQ(sent.body, "<BusinessCode>2<Serial#>202");

    Reply wrong = business(0x93, head + "<AuthCode>54321<BusinessType>B");
    ASSERT_EQ(wrong.type, 0xF1);
    EXPECT_EQ(tagValue(wrong.body, "Code"), "3005");

    // Only the scenario's authCode releases the contact data.
    Reply right = business(0x93, head + "<AuthCode>12345<BusinessType>B");
    ASSERT_EQ(right.type, 0x99);
    EXPECT_EQ(right.body, "<BusinessCode>3<Serial#>202");

    auto r = cycle(otp, "kim", "20000101010100", "20000101010100");
    bool found = false;
    for (auto& x : r)
        if (x.type == 0x2B) {
            found = true;
            // Once contact is released, the step-2 record gains the four extra tags in this order.
            EXPECT_EQ(x.body.substr(x.body.find("<SFCode>")),
                      cp("<SFCode>SF1<BFCode>BF1<Name>최판매<Phone>010-3333-4444"));
        }
    EXPECT_TRUE(found);
    // The code went out as an authentication message.
    bool told = false;
    for (auto& x : r)
        told =
            told || (x.type == 0x25 && tagValue(x.body, "Code") == "5000" && x.body.find("12345") != std::string::npos);
    EXPECT_TRUE(told);

    // Receipt of trade 303 ends it; it is no longer sent. A wrong step is refused.
    EXPECT_EQ(business(0x94, "<OTP>" + otp + "<UserID>kim<Serial#>303").body, "<BusinessCode>4<Serial#>303");
    EXPECT_EQ(business(0x94, "<OTP>" + otp + "<UserID>kim<Serial#>303").type, 0xF1);
    // Paying a serial the member does not have is refused.
    EXPECT_EQ(business(0x91, "<OTP>" + otp + "<UserID>kim<Serial#>999").type, 0xF1);
    // After its receipt, trade 303 no longer appears, so no buy step-3 record (0x2C) is left.
    for (auto& x : cycle(otp, "kim", "20240301090000", "20240301080000"))
        EXPECT_NE(x.type, 0x2C);
}

// Counterparts that act at once (after zero seconds of waiting) and a
// member whose brand money pays one trade but not the other.
class SimCounterpart : public SimProtocol {
protected:
    // Trades 601 and 602 act after zero seconds. Trade 603 costs one more than the member's 100000
    // mileage, 604 fits within it, and 605 has no counterpart time and never moves.
    const char* scenarioText() const override {
        return R"({
  "members": [{"id": "kim", "password": "pw1234", "mileage": 100000}],
  "trades": [
    {"serial": 601, "member": "kim", "side": "sell", "step": 1, "game": "g", "server": "s", "price": "5000",
     "counterpartName": "n", "counterpartPhone": "1", "counterpartSeconds": 0},
    {"serial": 602, "member": "kim", "side": "buy", "step": 2, "contact": true, "game": "g", "server": "s",
     "price": "5000", "counterpartName": "n", "counterpartPhone": "1", "counterpartSeconds": 0},
    {"serial": 603, "member": "kim", "side": "buy", "step": 1, "game": "g", "server": "s", "price": "100001",
     "counterpartName": "n", "counterpartPhone": "1"},
    {"serial": 604, "member": "kim", "side": "buy", "step": 1, "game": "g", "server": "s", "price": "60000",
     "counterpartName": "n", "counterpartPhone": "1"},
    {"serial": 605, "member": "kim", "side": "sell", "step": 3, "game": "g", "server": "s", "price": "1",
     "counterpartName": "n", "counterpartPhone": "1"}
  ]
})";
    }
    // The trade record types and code-2000 messages of one cycle.
    std::pair<std::vector<std::string>, std::vector<std::string>> look(const std::string& otp) {
        std::vector<std::string> trades, messages;
        // Dates of "0" make every cycle a full one; only trade records and code-2000 messages are
        // kept.
        for (auto& x : cycle(otp, "kim", "0", "0")) {
            if (x.type >= 0x27 && x.type <= 0x2C)
                trades.push_back(std::to_string(x.type) + ":" + tagValue(x.body, "Serial#").substr(0, 3));
            if (x.type == 0x25 && tagValue(x.body, "Code") == "2000")
                messages.push_back(text::fromCp949(tagValue(x.body, "Msg")));
        }
        return {trades, messages};
    }
};

TEST_F(SimCounterpart, CounterpartsActAfterTheirWaitAndSayItWithACode2000Message) {
    std::string otp = loginOtp("kim", "pw1234");
    // First sight starts the wait; trade 605 has no counterpart and stays.
    auto [before, told0] = look(otp);
    EXPECT_EQ(before, (std::vector<std::string>{"39:601", "43:602", "42:603", "42:604", "41:605"}));
    EXPECT_TRUE(told0.empty());
    // The buyer paid 601 (1 -> 2, no contact) and the seller handed 602 over.
    auto [after, told] = look(otp);
    EXPECT_EQ(after, (std::vector<std::string>{"40:601", "44:602", "42:603", "42:604", "41:605"}));
    // Exactly two messages, in trade order, each prefixed with its serial in brackets.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "[601] 구매자가 결제를 확인했습니다. 인증코드를 받아 주세요.");
    EXPECT_EQ(told[1], "[602] 판매자가 물품을 인계했습니다. 인수확인을 해 주세요.");
    int acted = 0;
    for (const std::string& l : journalLines())
        acted += l.find("counterpart-acted") != std::string::npos;
    EXPECT_EQ(acted, 2);
}

TEST_F(SimCounterpart, PaymentAboveTheMileageIsRefusedWith3004AndOthersAreDeducted) {
    std::string otp = loginOtp("kim", "pw1234");
    auto pay = [&](int serial) {
        RawClient c(sim->agentPort());
        c.send(rawFrame(0x91, "<OTP>" + otp + "<UserID>kim<Serial#>" + std::to_string(serial)));
        return c.next();
    };
    const struct {
        int serial;
        const char* code; // of the error reply; empty: accepted
    } cases[] = {{603, "3004"}, {604, ""}, {603, "3004"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        Reply r = pay(c.serial);
        // An empty code string marks an accepted case.
        if (*c.code) {
            ASSERT_EQ(r.type, 0xF1);
            EXPECT_EQ(tagValue(r.body, "Code"), c.code);
        } else {
            ASSERT_EQ(r.type, 0x99);
            EXPECT_EQ(r.body, "<BusinessCode>1<Serial#>604");
        }
    }
    // 60000 of 100000 went to 604; the member information says what is left.
    for (auto& x : cycle(otp, "kim", "0", "0"))
        if (x.type == 0x22)
            EXPECT_EQ(tagValue(x.body, "Mileage"), "40000");
}

TEST_F(SimProtocol, JournalHasOneLinePerFrameAndErrorReport) {
    // This login's connection ends after its reply, so the next block's frames carry a different
    // connection id.
    login("kim", "pw1234");
    {
        RawClient c(sim->agentPort());
        // A report sent by the client gets no reply and is journaled as an error-report event,
        // with its code as a number and its description decoded.
        c.send(rawFrame(0xF1, cp("<UserID>kim<Code>2181<ErrorDate>20240301101010<Desc>ReqCycle: 실패")));
        c.send(rawFrame(0x11, "<UserID>lee<Pwd>secret<Version>0201"));
        EXPECT_EQ(c.next().type, 0x12); // the report got no reply; the login after it did
    }
    {
        RawClient c(sim->agentPort());
        // Version byte 0x02 makes this the rejected frame, with code 2001 in the last line.
        c.send(std::string("\x11\x02\x00\x00\x0A\xFF\xFF\xFF\xFF\xFF", 10));
        c.next();
    }
    // Stopped before the journal is read for the count.
    sim->stop();
    auto lines = journalLines();
    // Replies add no lines: the kim login, the error report, the lee login and the rejection make
    // four.
    ASSERT_EQ(lines.size(), 4u);
    auto j0 = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(j0["channel"], "agent");
    EXPECT_EQ(j0["type"], "0x11");
    EXPECT_EQ(j0["body"], "<UserID>kim<Pwd>pw1234<Version>0201");
    EXPECT_TRUE(j0.contains("time"));
    auto j1 = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(j1["event"], "error-report");
    EXPECT_EQ(j1["channel"], "business");
    EXPECT_EQ(j1["code"], 2181);
    EXPECT_EQ(j1["desc"], "ReqCycle: 실패");
    // The error report and the login after it share one connection id.
    EXPECT_EQ(j1["connection"], nlohmann::json::parse(lines[2])["connection"]);
    EXPECT_NE(j1["connection"], j0["connection"]);
    auto j3 = nlohmann::json::parse(lines[3]);
    EXPECT_EQ(j3["event"], "rejected");
    EXPECT_EQ(j3["code"], 2001);
}

TEST_F(SimProtocol, ManyClientsAtOnce) {
    // Forty threads each log the same member in on one connection and run a cycle on another.
    constexpr int kClients = 40;
    std::vector<std::thread> threads;
    // Atomic, since every thread may increment it.
    std::atomic<int> ends{0};
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&] {
            RawClient c(sim->agentPort());
            c.send(rawFrame(0x11, "<UserID>lee<Pwd>secret<Version>0201"));
            Reply r = c.next();
            if (r.type != 0x12)
                return;
            RawClient d(sim->agentPort());
            d.send(rawFrame(0x21, "<OTP>" + tagValue(r.body, "OTP") +
                                      "<UserID>lee<ConfDate>0<LastSearchTime>0<ConcernTime>30<ServiceExpenseDate>0"));
            auto frames = d.untilEnd();
            if (!frames.empty() && frames.back().type == 0x5F)
                ++ends;
        });
    for (auto& t : threads)
        t.join();
    // Each login supersedes the one before, so only cycles of the newest
    // sessions end normally; none may be lost without any answer.
    EXPECT_GE(ends.load(), 1);
    // The server still answers a login after the burst.
    EXPECT_EQ(login("lee", "secret").type, 0x12);
}

TEST(SimScenario, RefusesScenariosTheClientCouldNotRead) {
    // Each case pairs a scenario with a word its error must contain. A buy trade at step 3 without
    // contact is refused, because step-3 records always carry the contact tags.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"members":[{"id":"a","password":"p"},{"id":"a","password":"q"}]})", "duplicate member"},
        {R"({"members":[{"id":"a","password":"p"}],"trades":[{"serial":1,"member":"b","side":"sell","game":"g","server":"s","price":"1","counterpartName":"n","counterpartPhone":"1"}]})",
         "unknown member"},
        {R"({"members":[{"id":"a","password":"p"}],"trades":[{"serial":1,"member":"a","side":"sell","game":"g","server":"s","price":"","counterpartName":"n","counterpartPhone":"1"}]})",
         "digits"},
        {R"({"members":[{"id":"a","password":"p"}],"trades":[{"serial":1,"member":"a","side":"buy","step":3,"contact":false,"game":"g","server":"s","price":"1","counterpartName":"n","counterpartPhone":"1"}]})",
         "step-3"},
        {R"({"config":{"configDate":"2024"}})", "14 digits"},
        {R"({"members":[{"id":"a"}]})", "password"},
        {"{not json", "parse"},
    };
    for (const auto& [json, why] : cases) {
        std::string error;
        // A refused scenario tests false, and its reason is written to error.
        EXPECT_FALSE(parseScenario(json, &error)) << json;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

} // namespace
} // namespace brimlo::sim::test
