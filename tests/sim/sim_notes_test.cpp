// Notes and complaints at the simulated Business server, from a
// byte-scripted client: which notes it takes, the counterpart's answer, and
// complaints checked against the site's own list of reasons.
#include "sim_client.h"
#include "simulator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace brimlo::sim::test {
namespace {

// Trades 101 and 202 are the ones the tests expect to take notes. Trade 303 at step 4, trade 404
// (not due for an hour) and the absent serial 999 are expected to be refused. Only 101 carries a
// reply delay and a reply text, so it alone answers a note. Trade 505 is a buy at step 1, used for
// the cancelling complaint reason.
const char* kScenario = R"({
  "members": [{"id": "kim", "password": "pw1234"}],
  "trades": [
    {"serial": 101, "member": "kim", "side": "sell", "step": 1, "price": "1", "game": "g", "server": "s",
     "counterpartName": "박구매", "counterpartPhone": "1", "counterpartId": "park", "replySeconds": 0,
     "replyText": "네 알겠습니다"},
    {"serial": 202, "member": "kim", "side": "buy", "step": 2, "contact": true, "price": "1", "game": "g",
     "server": "s", "counterpartName": "최판매", "counterpartPhone": "1"},
    {"serial": 505, "member": "kim", "side": "buy", "step": 1, "price": "1", "game": "g", "server": "s",
     "counterpartName": "정판매", "counterpartPhone": "1"},
    {"serial": 303, "member": "kim", "side": "sell", "step": 4, "price": "1", "game": "g", "server": "s",
     "counterpartName": "a", "counterpartPhone": "1"},
    {"serial": 404, "member": "kim", "side": "sell", "step": 1, "price": "1", "game": "g", "server": "s",
     "counterpartName": "a", "counterpartPhone": "1", "afterSeconds": 3600}
  ]
})";

// Bodies travel and are compared as CP949 bytes, so every non-ASCII literal goes through this
// conversion before it is sent or compared.
std::string cp(const std::string& utf8) {
    return text::toCp949(utf8);
}

// Each test gets a fresh simulator in its own temporary folder, so trades cancelled or answered in
// one test never leak into another.
class SimNotes : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto scenario = parseScenario(kScenario, &error);
        ASSERT_TRUE(scenario) << error;
        SimOptions o;
        // Port 0 lets the listener take any free port; the tests read the real one back through
        // agentPort().
        o.agentPort = 0;
        o.evidencePort = 0;
        o.tsaPort = -1;
        o.httpPort = -1;
        o.dataDir = (dir / "data").string();
        o.journalPath = (dir / "journal.jsonl").string();
        sim = Simulator::start(std::move(*scenario), o, &error);
        ASSERT_TRUE(sim) << error;
        // One login per fixture. Its OTP goes into every later request head, while each request
        // opens its own connection, so the session rides on the OTP rather than on a socket.
        RawClient c(sim->agentPort());
        c.send(rawFrame(0x11, "<UserID>kim<Pwd>pw1234<Version>0201"));
        otp = tagValue(c.next().body, "OTP");
        ASSERT_FALSE(otp.empty());
    }
    // Sends one business frame on a fresh connection and returns the first reply read back.
    Reply business(unsigned char type, const std::string& body) {
        RawClient c(sim->agentPort());
        c.send(rawFrame(type, body));
        return c.next();
    }
    // An empty serial still yields the bare "<Serial#>" tag, which the note test relies on for its
    // refused empty case.
    std::string head(const std::string& serial) const { return "<OTP>" + otp + "<UserID>kim<Serial#>" + serial; }
    // Every call is a full cycle that can move simulator state forward, such as handing out a
    // pending counterpart answer, so two calls are not the same query repeated.
    std::vector<Reply> cycle() {
        RawClient c(sim->agentPort());
        c.send(rawFrame(0x21,
                        "<OTP>" + otp + "<UserID>kim<ConfDate>0<LastSearchTime>0<ConcernTime>30<ServiceExpenseDate>0"));
        return c.untilEnd();
    }
    // True when any reply of this cycle has the given type and names the serial; since it is built
    // on cycle(), each check also consumes one cycle.
    bool sends(int type, const std::string& serial) {
        for (const Reply& r : cycle())
            if (r.type == type && tagValue(r.body, "Serial#") == serial)
                return true;
        return false;
    }

    brimlo::test::TempDir dir;
    std::unique_ptr<Simulator> sim;
    std::string otp;
};

TEST_F(SimNotes, NotesOnlyForTheMembersRunningTrades) {
    struct Case {
        const char* serial;
        int type;
        const char* code; // of the error reply
    };
    // 0x99 is the accepted reply and 0xF1 the error reply whose Code is checked; all four refused
    // serials give the same code 5000.
    for (const Case& c : {Case{"101", 0x99, ""}, Case{"202", 0x99, ""}, Case{"303", 0xF1, "5000"},
                          Case{"404", 0xF1, "5000"}, Case{"999", 0xF1, "5000"}, Case{"", 0xF1, "5000"}}) {
        SCOPED_TRACE(c.serial);
        Reply r = business(0x51, head(c.serial) + "<Content>" + cp("안녕하세요"));
        EXPECT_EQ(r.type, c.type);
        if (c.type == 0xF1)
            EXPECT_EQ(tagValue(r.body, "Code"), c.code);
    }
}

TEST_F(SimNotes, TheCounterpartAnswersAfterItsDelayOnce) {
    ASSERT_EQ(business(0x51, head("101") + "<Content>x").type, 0x99);
    // The note just sent to trade 101, with replySeconds 0, makes the answer due by this first
    // cycle.
    std::vector<Reply> first = cycle();
    int answers = 0;
    for (const Reply& r : first)
        if (r.type == 0x2D) {
            ++answers;
            EXPECT_EQ(tagValue(r.body, "UserID"), "park");
            EXPECT_EQ(tagValue(r.body, "UserName"), cp("박구매"));
            EXPECT_EQ(tagValue(r.body, "Serial#"), "101");
            // Content is the last tag, so everything past the 9 characters of "<Content>" is the
            // counterpart's text.
            EXPECT_EQ(r.body.substr(r.body.find("<Content>") + 9), cp("네 알겠습니다"));
        }
    EXPECT_EQ(answers, 1);
    // A second cycle must not deliver the same answer again.
    EXPECT_FALSE(sends(0x2D, "101"));
    // A counterpart without a reply delay never answers.
    ASSERT_EQ(business(0x51, head("202") + "<Content>x").type, 0x99);
    EXPECT_FALSE(sends(0x2D, "202"));
}

TEST_F(SimNotes, ComplaintsAreCheckedAgainstTheSitesOwnReasons) {
    struct Case {
        const char* name;
        std::string body;
        int type;
        std::string mentions; // in the error reply's description
    };
    // Trade 202 is a buy at step 2, so BusinessType S and Step1 20 are refused for it while B and
    // 30 pass. Step2 picks a position in the site's reason list; 10 lies outside it, and the title
    // must equal that position's text exactly, so one missing blank is enough to refuse it. Trade
    // 505 under Step1 20 takes a reason that must come with an empty Content.
    const std::vector<Case> cases{
        {"WrongSide",
         head("202") + "<BusinessType>S<Step1>30<Step2>1<Title>" + cp("판매자와 연락이 안됩니다.") + "<Content>x", 0xF1,
         "BusinessType"},
        {"WrongStep",
         head("202") + "<BusinessType>B<Step1>20<Step2>1<Title>" + cp("판매자와 연락이 안됩니다.") + "<Content>x", 0xF1,
         "Step1"},
        {"PositionOutOfTheList", head("202") + "<BusinessType>B<Step1>30<Step2>10<Title>x<Content>x", 0xF1, "Step2"},
        {"TitleOfAnotherPosition",
         head("202") + "<BusinessType>B<Step1>30<Step2>2<Title>" + cp("판매자와 연락이 안됩니다.") + "<Content>x", 0xF1,
         cp("이미 구입한 물품입니다.")},
        {"TitleWithOneBlankLess",
         head("202") + "<BusinessType>B<Step1>30<Step2>9<Title>" + cp("동영상캡쳐가 되지않습니다.") + "<Content>x",
         0xF1, "Title"},
        {"CancellingReasonWithAText",
         head("505") + "<BusinessType>B<Step1>20<Step2>2<Title>" + cp("현재 입금을 할수 없습니다.") + "<Content>x",
         0xF1, "Content"},
        {"Accepted",
         head("202") + "<BusinessType>B<Step1>30<Step2>9<Title>" + cp("동영상캡쳐가 되지 않습니다.") + "<Content>x",
         0x99, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply r = business(0x96, c.body);
        ASSERT_EQ(r.type, c.type);
        if (c.type == 0xF1) {
            // Every refusal shares code 2901 and differs only in what its description names.
            EXPECT_EQ(tagValue(r.body, "Code"), "2901");
            // The mention is searched as raw CP949 bytes; on failure the body is shown converted
            // back to UTF-8.
            EXPECT_NE(r.body.find(c.mentions), std::string::npos) << text::fromCp949(r.body);
        } else {
            // An accepted complaint answers with BusinessCode 6 and the serial, nothing more.
            EXPECT_EQ(r.body, "<BusinessCode>6<Serial#>202");
        }
    }
    // None of these cancels anything.
    EXPECT_TRUE(sends(0x2B, "202"));
    // Trade 505 keeps its step-1 buy record even though its cancelling complaint was refused only
    // for its Content.
    EXPECT_TRUE(sends(0x2A, "505"));
}

TEST_F(SimNotes, CancellingComplaintEndsTheTrade) {
    // Checked first, so that the absence after the complaint proves the complaint removed the
    // trade, not that it was never sent.
    ASSERT_TRUE(sends(0x27, "101"));
    // Step1 20 with an empty Content on this sell trade is the cancelling reason the simulator
    // takes.
    Reply r = business(0x96, head("101") + "<BusinessType>S<Step1>20<Step2>1<Title>" +
                                 cp("문제가 발생하여 거래를 할수 없습니다.") + "<Content>");
    ASSERT_EQ(r.type, 0x99);
    EXPECT_EQ(r.body, "<BusinessCode>6<Serial#>101");
    EXPECT_FALSE(sends(0x27, "101"));
    // Gone for notes and complaints too.
    EXPECT_EQ(business(0x51, head("101") + "<Content>x").type, 0xF1);
    // The whole journal is read as one string; only the presence of the cancellation event name is
    // checked.
    std::ifstream in(dir / "journal.jsonl");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("\"trade-cancelled\""), std::string::npos);
}

} // namespace
} // namespace brimlo::sim::test
