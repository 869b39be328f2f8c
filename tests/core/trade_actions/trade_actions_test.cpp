// The trade actions on the whole core view, against a byte-scripted server:
// the request bytes each action sends, and what it does when the member
// cancels, the trade has gone, or the server refuses.
#include "core/agent/agent_fakes.h"
#include "core/trade/fake_tree_port.h"
#include "text/cp949.h"
#include "trade/trade_records.h"
#include "trade/trade_trees.h"
#include "trade_actions/trade_actions.h"

#include <gtest/gtest.h>

#include <deque>

using namespace brimlo;
using test::wireFrame;

namespace {

// Builds one trade record frame of the given type. The price is serial times 100, so serial 21
// gives <Price>2100. With contact, the SF and BF codes, name and phone fields are appended after
// the price.
std::string trade(int type, int serial, bool contact) {
    std::string b = "<Serial#>" + std::to_string(serial) + "<Title>t<GameName>G<ServerName>S<Category>c<Price>" +
                    std::to_string(serial * 100);
    if (contact)
        b += "<SFCode>SF<BFCode>BF<Name>Lee<Phone>010";
    return wireFrame(type, b);
}

// A cycle holding one trade in each table the actions use: 1 (11), 2 (21),
// 3 (31), 5 (51), 6 (61), 8 (81).
std::string cycle(int authMethod, bool withTable2 = true) {
    // The frames come in a fixed order: the 0x23, 0x2E and 0x22 header frames, then the trades,
    // then the 0x5F end frame. authMethod is written into the 0x22 frame as <AuthMethod>. With
    // withTable2 false, the frame for trade 21 is left out, so a cycle built that way no longer
    // holds that trade.
    return wireFrame(0x23, "<LastSearchTime>20240501120000<ConfOK>1") + wireFrame(0x2E, "<ExpenseOK>") +
           wireFrame(0x22, "<Confidence>3<Mileage>100<AuthMethod>" + std::to_string(authMethod) +
                               "<WebMsg>0<SPoint>1<Store#>S1") +
           trade(0x27, 11, false) + (withTable2 ? trade(0x28, 21, false) : "") + trade(0x28, 31, true) +
           trade(0x2A, 51, false) + trade(0x2B, 61, false) + trade(0x2C, 81, true) + wireFrame(0x5F, "<EndOK>");
}

// A 0x99 success reply naming a business code and serial. In the cases below, the code goes with
// the action: 1 payment, 2 code request, 3 code input, 4 receipt, 5 hand-over.
std::string businessOk(int code, int serial) {
    return wireFrame(0x99, "<BusinessCode>" + std::to_string(code) + "<Serial#>" + std::to_string(serial));
}

// A 0xF1 error reply. The refusal tests expect its Code to pick the sound and status text, and
// expect Desc to reach the error dialog unchanged.
std::string errorReply(int code, const std::string& desc) {
    return wireFrame(0xF1, "<UserID>kim<Code>" + std::to_string(code) + "<ErrorDate>20240501120000<Desc>" + desc);
}

// The prefix every expected Business request carries before the serial. Code requests and code
// inputs add more fields after the serial.
const std::string kHead = "<OTP>A1B2C3D4<UserID>kim<Serial#>";

struct FakeActionsPort : trade_actions::TradeActionsPort {
    // Records the question, then runs whileOpen so a test can make things happen while the box is
    // open. It returns the scripted answer.
    bool confirm(const std::string& question) override {
        questions.push_back(question);
        if (whileOpen)
            whileOpen();
        return answer;
    }
    // Records the method the dialog was opened with and hands out the next scripted code. An empty
    // queue gives nullopt, the same as a scripted nullopt: the member typed no code.
    std::optional<std::string> askAuthCode(int authMethod) override {
        dialogs.push_back(authMethod);
        if (whileOpen)
            whileOpen();
        if (codes.empty())
            return std::nullopt;
        std::optional<std::string> c = codes.front();
        codes.pop_front();
        return c;
    }
    // Defaults to accepting the box. Setting it false makes confirm refuse.
    bool answer = true;
    std::deque<std::optional<std::string>> codes;
    std::vector<std::string> questions;
    std::vector<int> dialogs;
    // When empty, nothing runs while the box or dialog is open.
    std::function<void()> whileOpen;
};

// The view logged in with the trades of cycle(authMethod) in its tables.
struct ActionRig {
    // The record handlers are registered before login so the cycle frames fill the tables. The
    // default reply is a full cycle, so any unscripted connection receives one. Only the first
    // connection gets the login reply.
    explicit ActionRig(int authMethod = 1) : method(authMethod) {
        trade::registerTradeRecordHandlers(h.view->io().agentHandlers(), records);
        h.view->setTradeSeam(&trees);
        h.server.setDefault(test::replyWith(cycle(method)));
        h.server.next(test::replyWith(test::loginOk()));
        h.view->OnBtnlogin();
        EXPECT_TRUE(h.view->flags().loggedIn);
        EXPECT_TRUE(h.server.waitFinished(2));
        // Commands are registered only after login, so a command run by a test always finds the
        // filled tables.
        actions.registerCommands(commands);
    }
    // Selects the first trade of `table` on its panel.
    void choose(int table) {
        // Tables 1 to 4 sit on panel 1 and the rest on panel 2. For example, choose(6) sets panel
        // 2. The second field false marks the entry as a trade and not a category, as the
        // CategorySelected case below shows by setting it true.
        const int panel = table <= 4 ? 1 : 2;
        h.view->flags().currentPanel = panel;
        tree.selection[panel] = {true, false, tables.table(table).display.at(0)};
    }
    // The Business requests the server has seen since login, in order.
    std::vector<std::string> requests() {
        // Waits until every accepted connection has finished. It then keeps only transcripts whose
        // first byte is 0x91 to 0x95, the request types in the expected frames, so login and cycle
        // exchanges drop out.
        h.server.waitFinished(h.server.accepted());
        std::vector<std::string> out;
        for (const std::string& t : h.server.transcripts())
            if (!t.empty() && static_cast<unsigned char>(t[0]) >= 0x91 && static_cast<unsigned char>(t[0]) <= 0x95)
                out.push_back(t);
        return out;
    }

    int method;
    // Members are built in declaration order. records, trees and actions read h, tables, tree,
    // recording and port, so these must stay declared above them.
    test::ViewHarness h;
    trade::TradeTables tables;
    base::MessageSeam messages;
    trade::TradeRecords records{tables, h.view->errors(), messages};
    test::FakeTreePort tree;
    test::FakeRecordSelection recording;
    // Both lambdas capture this and read the view when called. A panel that choose sets later is
    // therefore the one trees sees.
    trade::TradeTrees trees{tables,
                            tree,
                            h.view->errors(),
                            recording,
                            [this](int k, int s, const std::string& t) { h.view->status().ShowStatus(k, s, t); },
                            [this] { return h.view->flags().currentPanel; }};
    FakeActionsPort port;
    // The member is fetched through a lambda on each call and not copied at construction.
    trade_actions::TradeActions actions{{h.view->business(), trees, h.view->errors(),
                                         [this]() -> const agent::Member& { return h.view->member(); }, port}};
    trade::TradeMenuCommands commands;
};

struct RequestCase {
    const char* name;
    int authMethod;
    int table;
    int command;
    std::vector<std::optional<std::string>> typed; // what the code dialog gives, in turn
    std::vector<std::string> replies;              // Business replies, one per request
    std::vector<std::string> expected;             // request frames, as the wire carries them
    // The confirm-box texts expected, in the order they were asked.
    std::vector<std::string> questions;
    std::vector<int> dialogs; // the methods the code dialog was opened with
    friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
};

class RequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestTest, SendsItsBytesForTheChosenTrade) {
    // Codes and replies are queued before the command runs. The fakes then answer in turn while
    // the action runs.
    const RequestCase& c = GetParam();
    ActionRig rig(c.authMethod);
    rig.choose(c.table);
    for (const auto& t : c.typed)
        rig.port.codes.push_back(t);
    for (const std::string& r : c.replies)
        rig.h.server.next(test::replyWith(r));
    EXPECT_EQ(rig.commands.run(c.command), 0);
    EXPECT_EQ(rig.requests(), c.expected);
    EXPECT_EQ(rig.port.questions, c.questions);
    EXPECT_EQ(rig.port.dialogs, c.dialogs);
    // The message after << is evaluated only on failure, when reports is non-empty, so at(0) has
    // an element to read.
    EXPECT_TRUE(rig.h.errors.reports.empty()) << rig.h.errors.reports.at(0).text;
}

using namespace trade::menu;

// In the first case the typed "123" is sent as "00123", zero-padded to five digits. Table 2 sends
// BusinessType S and table 6 sends B. A code request sends 0x92 with the method and opens the
// dialog at once. By phone, "5" then goes out as 00005 in a 0x93. By mail, a cancelled dialog
// leaves only the 0x92. Payment, hand-over and receipt ask one question, open no dialog, and send
// only kHead plus the serial.
INSTANTIATE_TEST_SUITE_P(TradeActions, RequestTest,
                         ::testing::Values(RequestCase{"CodeTyped123IsSentAs00123OnPanel1AsSeller",
                                                       1,
                                                       2,
                                                       InputAuthCode,
                                                       {"123"},
                                                       {businessOk(3, 21)},
                                                       {wireFrame(0x93, kHead + "21<AuthCode>00123<BusinessType>S")},
                                                       {},
                                                       {1}},
                                           RequestCase{"Code00042StaysOnPanel2AsBuyer",
                                                       1,
                                                       6,
                                                       InputAuthCode,
                                                       {"00042"},
                                                       {businessOk(3, 61)},
                                                       {wireFrame(0x93, kHead + "61<AuthCode>00042<BusinessType>B")},
                                                       {},
                                                       {1}},
                                           RequestCase{"CodeRequestByPhoneOpensTheDialogAtOnce",
                                                       1,
                                                       2,
                                                       AuthCode,
                                                       {"5"},
                                                       {businessOk(2, 21), businessOk(3, 21)},
                                                       {wireFrame(0x92, kHead + "21<BusinessType>S<Method>1"),
                                                        wireFrame(0x93, kHead + "21<AuthCode>00005<BusinessType>S")},
                                                       {},
                                                       {1}},
                                           RequestCase{"CodeRequestByMailThenCancel",
                                                       2,
                                                       6,
                                                       AuthCode,
                                                       {std::nullopt},
                                                       {businessOk(2, 61)},
                                                       {wireFrame(0x92, kHead + "61<BusinessType>B<Method>2")},
                                                       {},
                                                       {2}},
                                           RequestCase{"Payment",
                                                       1,
                                                       5,
                                                       Decision,
                                                       {},
                                                       {businessOk(1, 51)},
                                                       {wireFrame(0x91, kHead + "51")},
                                                       {"결제확인 하시겠습니까?"},
                                                       {}},
                                           RequestCase{"HandOver",
                                                       1,
                                                       3,
                                                       Transfer,
                                                       {},
                                                       {businessOk(5, 31)},
                                                       {wireFrame(0x95, kHead + "31")},
                                                       {"인계확인을 하시겠습니까?"},
                                                       {}},
                                           RequestCase{"Receipt",
                                                       1,
                                                       8,
                                                       UnderTaking,
                                                       {},
                                                       {businessOk(4, 81)},
                                                       {wireFrame(0x94, kHead + "81")},
                                                       {"인수확인을 하시겠습니까?"},
                                                       {}}),
                         [](const ::testing::TestParamInfo<RequestCase>& i) { return std::string(i.param.name); });

TEST(TradeActions, CancelOpensNoConnection) {
    for (int command : {Decision, Transfer, UnderTaking, InputAuthCode}) {
        SCOPED_TRACE(command);
        ActionRig rig;
        // Picks the table whose trade each command acts on: 5 for Decision, 3 for Transfer, 8 for
        // UnderTaking, and 2 for InputAuthCode.
        rig.choose(command == Decision ? 5 : command == Transfer ? 3 : command == UnderTaking ? 8 : 2);
        rig.port.answer = false; // the box's 취소, and the dialog's (no code)
        const int before = rig.h.server.accepted();
        EXPECT_EQ(rig.commands.run(command), 0);
        // An unchanged accepted count means the cancelled action opened no connection at all. For
        // InputAuthCode the dialog cancels because codes is empty, not because of answer.
        EXPECT_EQ(rig.h.server.accepted(), before);
        // Exactly one prompt was shown: the box for the three confirm actions, or the dialog for
        // the code input.
        EXPECT_EQ(rig.port.questions.size() + rig.port.dialogs.size(), 1u);
        EXPECT_TRUE(rig.h.errors.reports.empty());
    }
}

TEST(TradeActions, TradeNotOnThePanelOrNotChosenSendsNothing) {
    struct Case {
        const char* name;
        int command;
        // The report code each command adds: 2189 for Decision, 2192 for Transfer, 2191 for
        // InputAuthCode.
        int code;
        std::function<void(ActionRig&)> arrange;
        int result;
        std::vector<int> reports;
    };
    const Case cases[] = {
        // A buyer's trade selected while the selling panel shows: 31313.
        {"OtherPanelsTrade",
         Decision,
         2189,
         [](ActionRig& r) {
             r.choose(5);
             r.h.view->flags().currentPanel = 1;
             // Copies panel 2's selection onto panel 1, so a trade is selected but belongs to the
             // other panel. That gives 31313 with only the command's own report, not 5000.
             r.tree.selection[1] = r.tree.selection[2];
         },
         31313,
         {2189}},
        {"NothingSelected",
         Transfer,
         2192,
         [](ActionRig& r) { r.h.view->flags().currentPanel = 1; },
         5000,
         {5000, 2192}},
        {"CategorySelected",
         InputAuthCode,
         2191,
         [](ActionRig& r) {
             r.h.view->flags().currentPanel = 2;
             // The selection holds something, but its second field marks it as a category, so
             // there is no trade serial to act on.
             r.tree.selection[2] = {true, true, "x"};
         },
         5000,
         {5000, 2191}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionRig rig;
        c.arrange(rig);
        // Counting accepted connections before the run shows that a failed lookup sends nothing to
        // the server.
        const int before = rig.h.server.accepted();
        EXPECT_EQ(rig.commands.run(c.command), c.result);
        EXPECT_EQ(rig.h.server.accepted(), before);
        EXPECT_EQ(rig.h.reportCodes(), c.reports);
        ASSERT_FALSE(rig.h.errors.reports.empty());
        // The report text names the handler that ran, chosen from the command, and ends with the
        // lookup's return code.
        const std::string name = c.command == Decision   ? "OnMenuDecision"
                                 : c.command == Transfer ? "OnMenuTransfer"
                                                         : "OnMenuInputAuthCode";
        EXPECT_EQ(rig.h.errors.reports.back().text,
                  name + ": failure in GetSerialNumberFromTree. ret=[" + std::to_string(c.result) + "]");
        EXPECT_TRUE(rig.port.questions.empty() && rig.port.dialogs.empty());
        // Only the 5000 cases show the internal-error status text. The other-panel case is not
        // checked for it.
        if (c.result == 5000)
            EXPECT_EQ(rig.h.statusLabel.text, "내부 오류가 발생 했습니다. 잠시후 다시 작업해 주세요");
    }
}

// A cycle that runs while the box or the dialog is open rebuilds the tree and
// drops its selection: the action still reaches the trade it was chosen on,
// and stops with 5000 only when that trade has gone or moved.
TEST(TradeActions, ActsOnTheChosenTradeAfterACycleRanMeanwhile) {
    for (bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "gone" : "still there");
        ActionRig rig;
        rig.choose(2);
        rig.port.codes.push_back("777");
        // Runs while the dialog is open. It queues another cycle, fires the cycle timer and clears
        // the tree selection, as a rebuild would. The action must then find trade 21 again on its
        // own.
        rig.port.whileOpen = [&] {
            rig.h.server.next(test::replyWith(cycle(1, !gone)));
            rig.h.view->OnTimer(base::timer::Cycle);
            rig.tree.selection.clear();
        };
        // Every cycle queued in this test is built with the same gone flag. Whichever connection
        // takes one, trade 21 is present or absent consistently.
        rig.h.server.next(test::replyWith(cycle(1, !gone)));
        rig.h.server.next(test::replyWith(businessOk(3, 21)));
        const int rc = rig.commands.run(InputAuthCode);
        if (gone) {
            EXPECT_EQ(rc, 5000);
            EXPECT_TRUE(rig.requests().empty());
            // The gone case ends with the same 5000 and 2191 reports as a category selection. No
            // Business request reaches the server.
            EXPECT_EQ(rig.h.reportCodes(), (std::vector<int>{5000, 2191}));
        } else {
            EXPECT_EQ(rc, 0);
            // With the trade still present, the code typed while the cycle ran is sent for serial
            // 21 as 00777.
            EXPECT_EQ(rig.requests(),
                      (std::vector<std::string>{wireFrame(0x93, kHead + "21<AuthCode>00777<BusinessType>S")}));
            EXPECT_TRUE(rig.h.errors.reports.empty());
        }
    }
}

struct RefusalCase {
    const char* name;
    int table;
    int command;
    int code;
    const char* sound;
    const char* text;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The server's error reply is shown by its own handler (sound, status text,
// the error dialog); the action adds no notice and no report.
TEST_P(RefusalTest, ShowsTheServersErrorAndNothingMore) {
    const RefusalCase& c = GetParam();
    ActionRig rig;
    rig.choose(c.table);
    // A code is queued so the InputAuthCode case gets past the dialog and actually sends its
    // request.
    rig.port.codes.push_back("11111");
    rig.h.server.next(test::replyWith(errorReply(c.code, "desc")));
    // Clearing the sound log here drops sounds played during login. Only what the refusal plays is
    // compared.
    rig.h.sound.played.clear();
    // A refused Business request returns 9999.
    EXPECT_EQ(rig.commands.run(c.command), 9999);
    EXPECT_EQ(rig.h.sound.played, (std::vector<std::string>{rig.h.soundPath(c.sound)}));
    EXPECT_EQ(rig.h.statusLabel.text, c.text);
    // The error dialog receives the reply's own code and Desc text.
    EXPECT_EQ(rig.h.dialog.shown, (std::vector<std::pair<int, std::string>>{{c.code, "desc"}}));
    EXPECT_TRUE(rig.h.errors.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(TradeActions, RefusalTest,
                         ::testing::Values(RefusalCase{"WrongCode", 2, InputAuthCode, 3005,
                                                       "business_auth_code_error.wav", "인증코드가 일치하지 않습니다."},
                                           RefusalCase{"NotEnoughMoney", 5, Decision, 3004,
                                                       "business_lack_sol_money.wav", "rez가 부족합니다."}),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// A wrong-ID or wrong-password reply to a Business request has been shown
// like any error reply: no report and no communication notice on top.
TEST(TradeActions, ReadErrorRepliesAddNothing) {
    // Unlike the refusal cases, these replies make the command return the error code itself, 3001
    // or 3002.
    for (int code : {3001, 3002}) {
        SCOPED_TRACE(code);
        ActionRig rig;
        rig.choose(5);
        rig.h.server.next(test::replyWith(errorReply(code, "desc")));
        EXPECT_EQ(rig.commands.run(Decision), code);
        EXPECT_TRUE(rig.h.errors.reports.empty());
        // The communication-error notice must not appear on top of the error reply's own display.
        EXPECT_NE(rig.h.statusLabel.text, "서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요");
    }
}

TEST(TradeActions, AcceptedPaymentMovesTheTreeAtOnce) {
    ActionRig rig;
    rig.choose(5);
    rig.h.server.next(test::replyWith(businessOk(1, 51)));
    const std::size_t rebuildsBefore = rig.tree.rebuilds.size();
    // The cycle the result runs finds the trade at its next step.
    std::string moved = cycle(1);
    // Replaces trade 51's 0x2A frame with a 0x2B frame. The cycle run after the result then files
    // 51 under table 6 beside 61, which gives row counts of 0 and 2 below.
    moved.replace(moved.find(trade(0x2A, 51, false)), trade(0x2A, 51, false).size(), trade(0x2B, 51, false));
    rig.h.server.next(test::replyWith(moved));
    EXPECT_EQ(rig.commands.run(Decision), 0);
    EXPECT_EQ(rig.h.statusLabel.text, "결제확인 요청이 정상적으로 처리되었습니다.");
    // The tree was rebuilt during the command, not at a later timer tick.
    EXPECT_GT(rig.tree.rebuilds.size(), rebuildsBefore);
    EXPECT_EQ(rig.tables.rowCount(5), 0u);
    EXPECT_EQ(rig.tables.rowCount(6), 2u);
    // The cycle timer is still running once the action has finished.
    EXPECT_TRUE(rig.h.timers.isRunning(base::timer::Cycle));
}

} // namespace
