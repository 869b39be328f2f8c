// Notes and complaints on the whole core view, against a byte-scripted
// server: the request bytes each sends, what is refused before sending, one
// writer of each kind at a time, and what a failed send does with the text.
#include "base/codes.h"
#include "core/agent/agent_fakes.h"
#include "core/trade/fake_tree_port.h"
#include "notes/complaint_reasons.h"
#include "notes/notes.h"
#include "text/cp949.h"
#include "trade/trade_records.h"
#include "trade/trade_trees.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace brimlo;
using test::wireFrame;

namespace {

// Builds one trade record frame of the given type, with the price set to serial times 100 (serial
// 41 gives Price 4100). The contact flag adds the seller and buyer codes, name and phone tags,
// which cycle() asks for on tables 4, 7 and 8 only.
std::string trade(int type, int serial, bool contact) {
    std::string b = "<Serial#>" + std::to_string(serial) + "<Title>t<GameName>G<ServerName>S<Category>c<Price>" +
                    std::to_string(serial * 100);
    if (contact)
        b += "<SFCode>SF<BFCode>BF<Name>Lee<Phone>010";
    return wireFrame(type, b);
}

// One trade in tables 1 (11), 2 (21), 4 (41), 5 (51), 7 (71) and 8 (81).
std::string cycle() {
    // Every table that choose() is called with gets exactly one trade here. choose() reads
    // display.at(0), which throws for a table this cycle leaves empty, so a test choosing any
    // other table needs a trade added to this cycle first.
    return wireFrame(0x23, "<LastSearchTime>20240501120000<ConfOK>1") + wireFrame(0x2E, "<ExpenseOK>") +
           wireFrame(0x22, "<Confidence>3<Mileage>100<AuthMethod>1<WebMsg>0<SPoint>1<Store#>S1") +
           trade(0x27, 11, false) + trade(0x28, 21, false) + trade(0x29, 41, true) + trade(0x2A, 51, false) +
           trade(0x2B, 71, true) + trade(0x2C, 81, true) + wireFrame(0x5F, "<EndOK>");
}

// Success reply frame of type 0x99 carrying a business code and a serial. Complaint tests queue it
// with serial 0 and note tests with the note's serial.
std::string businessOk(int code, int serial) {
    return wireFrame(0x99, "<BusinessCode>" + std::to_string(code) + "<Serial#>" + std::to_string(serial));
}

// Error reply frame of type 0xF1. The failure table uses it for the case whose status and sounds
// it leaves unchecked, since a handler other than the note sender shows it.
std::string errorReply(int code, const std::string& desc) {
    return wireFrame(0xF1, "<UserID>kim<Code>" + std::to_string(code) + "<ErrorDate>20240501120000<Desc>" + desc);
}

// Every expected note and complaint body starts with this prefix. The serial follows with no tag
// of its own, so the helpers append text such as "21<Content>...".
const std::string kHead = "<OTP>A1B2C3D4<UserID>kim<Serial#>";

// Expected requests pass Korean text through this conversion and leave ASCII parts as they are,
// because CP949 keeps ASCII bytes unchanged.
std::string cp(const char* utf8) {
    return text::toCp949(utf8);
}

// One call that opened a writer. Notes leave table and reason at 0. The defaulted == lets whole
// vectors be compared with EXPECT_EQ, and PrintTo makes a failed comparison readable.
struct Opened {
    std::string serial;
    std::string text;
    int table = 0;
    int reason = 0;
    bool operator==(const Opened&) const = default;
    friend void PrintTo(const Opened& o, std::ostream* os) {
        *os << "{" << o.serial << ", " << o.text << ", " << o.table << ", " << o.reason << "}";
    }
};

// Records every window the notes code asks for. The two Shown flags follow open and close, so
// after a failed send they show whether the writer came back. Error dialogs are stored as
// "code|text", for example "0|내용을 입력해주세요".
struct FakeNotesPort : notes::NotesPort {
    void openNoteWriter(const std::string& serial, const std::string& text) override {
        notes.push_back({serial, text});
        noteShown = true;
    }
    void closeNoteWriter() override { noteShown = false; }
    void openComplaintWriter(const notes::ComplaintTrade& trade, int reason, const std::string& text) override {
        complaints.push_back({trade.serial, text, trade.table, reason});
        complaintShown = true;
    }
    void closeComplaintWriter() override { complaintShown = false; }
    void messageBox(const std::string& text) override { boxes.push_back(text); }
    void errorDialog(int code, const std::string& text) override {
        errors.push_back(std::to_string(code) + "|" + text);
    }

    std::vector<Opened> notes, complaints;
    bool noteShown = false, complaintShown = false;
    std::vector<std::string> boxes, errors;
};

struct NotesRig {
    // The trade handlers are registered before login so that the default cycle reply fills the
    // tables. The login reply is queued as next() ahead of OnBtnlogin, so the first connection
    // receives it and every later one falls back to cycle(). Menu commands are registered last,
    // once the tables are filled.
    NotesRig() {
        trade::registerTradeRecordHandlers(h.view->io().agentHandlers(), records);
        h.view->setTradeSeam(&trees);
        h.server.setDefault(test::replyWith(cycle()));
        h.server.next(test::replyWith(test::loginOk()));
        h.view->OnBtnlogin();
        EXPECT_TRUE(h.view->flags().loggedIn);
        EXPECT_TRUE(h.server.waitFinished(2));
        notes.registerCommands(commands);
    }
    void choose(int table) {
        // Tables 1 to 4 belong to panel 1 and tables 5 to 8 to panel 2, so choose(7) sets panel 2.
        // The first display entry of the table is marked as the tree's selection on that panel.
        const int panel = table <= 4 ? 1 : 2;
        h.view->flags().currentPanel = panel;
        tree.selection[panel] = {true, false, tables.table(table).display.at(0)};
    }
    // The note and complaint requests the server has seen, in order.
    std::vector<std::string> requests() {
        // Waits until every accepted connection has finished so the transcripts are complete. It
        // then keeps only requests whose first byte is 0x51 (note) or 0x96 (complaint), which
        // drops the login and cycle traffic.
        h.server.waitFinished(h.server.accepted());
        std::vector<std::string> out;
        for (const std::string& t : h.server.transcripts())
            if (!t.empty() && (static_cast<unsigned char>(t[0]) == 0x51 || static_cast<unsigned char>(t[0]) == 0x96))
                out.push_back(t);
        return out;
    }

    // The members are initialised in the order they are declared. h and tables have to come first,
    // because records, trees and notes take references to them and to h.view.
    test::ViewHarness h;
    trade::TradeTables tables;
    base::MessageSeam messages;
    trade::TradeRecords records{tables, h.view->errors(), messages};
    test::FakeTreePort tree;
    test::FakeRecordSelection recording;
    // The last two arguments read the view's status line and its current panel through h, so the
    // panel that choose() sets is the one trees uses.
    trade::TradeTrees trees{tables,
                            tree,
                            h.view->errors(),
                            recording,
                            [this](int k, int s, const std::string& t) { h.view->status().ShowStatus(k, s, t); },
                            [this] { return h.view->flags().currentPanel; }};
    FakeNotesPort port;
    // The member and logged-in getters are lambdas, so Notes reads the view's state at each call
    // and never a copy taken at construction.
    notes::Notes notes{{h.view->business(), trees, h.view->errors(), h.view->status(),
                        [this]() -> const agent::Member& { return h.view->member(); },
                        [this] { return h.view->flags().loggedIn; }, port}};
    trade::TradeMenuCommands commands;
};

// One complaint scenario. typed is the text given to sendComplaint, and errorDialogs lists the
// port's "code|text" entries that are expected.
struct ComplaintCase {
    const char* name;
    int table;
    int reason;
    const char* typed;
    std::string expected; // the request's frame; empty when nothing may be sent
    std::vector<std::string> errorDialogs;
    friend void PrintTo(const ComplaintCase& c, std::ostream* os) { *os << c.name; }
};

class ComplaintTest : public ::testing::TestWithParam<ComplaintCase> {};

// Opens the complaint writer from the menu on the chosen trade, then sends with the case's reason.
// A success reply is queued only when a request is expected. A refused send keeps the window open
// and nothing reaches the server, while a sent one closes the writer and reports success on the
// status label.
TEST_P(ComplaintTest, SendsTheBodyOfTheChosenReason) {
    const ComplaintCase& c = GetParam();
    NotesRig rig;
    rig.choose(c.table);
    if (!c.expected.empty())
        rig.h.server.next(test::replyWith(businessOk(6, 0)));
    ASSERT_EQ(rig.commands.run(trade::menu::Complaint), 0);
    ASSERT_EQ(rig.port.complaints.size(), 1u);
    EXPECT_EQ(rig.port.complaints[0].table, c.table);
    EXPECT_EQ(rig.port.complaints[0].reason, 1);
    const int rc = rig.notes.sendComplaint(c.reason, c.typed);
    EXPECT_EQ(rig.port.errors, c.errorDialogs);
    if (c.expected.empty()) {
        EXPECT_EQ(rc, notes::kNothingWritten);
        EXPECT_TRUE(rig.port.complaintShown);
        EXPECT_TRUE(rig.requests().empty());
    } else {
        EXPECT_EQ(rc, 0);
        EXPECT_FALSE(rig.port.complaintShown);
        EXPECT_FALSE(rig.notes.writingComplaint());
        EXPECT_EQ(rig.requests(), std::vector<std::string>{c.expected});
        EXPECT_EQ(rig.h.statusLabel.text, "신고하기 요청이 정상적으로 처리되었습니다.");
    }
    EXPECT_TRUE(rig.h.errors.reports.empty());
}

std::string complaint(const std::string& serialAndRest) {
    return wireFrame(0x96, kHead + serialAndRest);
}

// The cases trace Step1 by table: 20 for tables 1 and 5, 30 for 2 and 7, 40 for 4 and 8.
// BusinessType is S on tables 1, 2 and 4 and B on 5, 7 and 8. Reasons 1 and 2 on tables 1 and 5
// send an empty Content whatever was typed. Reason 4 on table 1 falls past its three-item list,
// and reason 0 is never valid; neither sends anything nor shows a dialog.
INSTANTIATE_TEST_SUITE_P(
    Notes, ComplaintTest,
    ::testing::Values(
        ComplaintCase{"SellerFirstStepReason1CancelsAndSendsNoText",
                      1,
                      1,
                      "typed under the warning",
                      complaint("11<BusinessType>S<Step1>20<Step2>1<Title>" +
                                cp("문제가 발생하여 거래를 할수 없습니다.") + "<Content>"),
                      {}},
        ComplaintCase{
            "BuyerFirstStepReason2CancelsEvenWhenEmpty",
            5,
            2,
            "",
            complaint("51<BusinessType>B<Step1>20<Step2>2<Title>" + cp("현재 입금을 할수 없습니다.") + "<Content>"),
            {}},
        ComplaintCase{"BuyerSecondStepReason9WithText",
                      7,
                      9,
                      "동영상캡쳐가 되지 않습니다.",
                      complaint("71<BusinessType>B<Step1>30<Step2>9<Title>" + cp("동영상캡쳐가 되지 않습니다.") +
                                "<Content>" + cp("동영상캡쳐가 되지 않습니다.")),
                      {}},
        ComplaintCase{"SellerSecondStepReason9KeepsItsTwoBlanks",
                      2,
                      9,
                      "x",
                      complaint("21<BusinessType>S<Step1>30<Step2>9<Title>" + cp("기타  다른 사유로 상담을 원합니다.") +
                                "<Content>x"),
                      {}},
        ComplaintCase{"BuyerThirdStep",
                      8,
                      4,
                      "계정",
                      complaint("81<BusinessType>B<Step1>40<Step2>4<Title>" + cp("계정거래에 문제가 발생하였습니다.") +
                                "<Content>" + cp("계정")),
                      {}},
        ComplaintCase{"SellerThirdStepReason5EmptyIsRefused", 4, 5, "", "", {"0|신고 내용을 입력해주세요"}},
        ComplaintCase{"SellerFirstStepReason3EmptyIsRefused", 1, 3, "", "", {"0|신고 내용을 입력해주세요"}},
        ComplaintCase{"ReasonOutsideTheListSendsNothing", 1, 4, "x", "", {}},
        ComplaintCase{"ReasonZeroSendsNothing", 5, 0, "x", "", {}}),
    [](const ::testing::TestParamInfo<ComplaintCase>& i) { return std::string(i.param.name); });

TEST(Notes, ReasonListsAndCancellingReasons) {
    // Tables 1 and 5 have 3 reasons, 4 has 5, 8 has 4, and 2, 3, 6 and 7 have 9. Tables 0 and 9
    // have none. Only reasons 1 and 2 of tables 1 and 5 cancel a trade: cancelsTrade(5, 2) is
    // true, while (5, 3) and (2, 1) are false.
    const std::vector<std::pair<int, std::size_t>> sizes{{1, 3}, {2, 9}, {3, 9}, {4, 5}, {5, 3},
                                                         {6, 9}, {7, 9}, {8, 4}, {0, 0}, {9, 0}};
    for (const auto& [table, n] : sizes) {
        SCOPED_TRACE(table);
        EXPECT_EQ(notes::complaintReasons(table).size(), n);
        for (int reason = 1; reason <= 9; ++reason)
            EXPECT_EQ(notes::cancelsTrade(table, reason), (table == 1 || table == 5) && reason <= 2) << reason;
    }
}

// The tree's trade in table 2 has serial 21, so the writer opens with serial 21 and empty text.
// The sent content carries "<b>" exactly as typed, with no escaping. A success shows its status
// text, plays its sound and closes the writer.
TEST(Notes, NoteFromTheTreeSendsItsBytesAndTellsSuccess) {
    NotesRig rig;
    rig.choose(2);
    rig.h.server.next(test::replyWith(businessOk(6, 21)));
    ASSERT_EQ(rig.commands.run(trade::menu::Note), 0);
    ASSERT_EQ(rig.port.notes, (std::vector<Opened>{{"21", ""}}));
    EXPECT_EQ(rig.notes.sendNote("안녕하세요 <b>"), 0);
    EXPECT_EQ(rig.requests(), std::vector<std::string>{wireFrame(0x51, kHead + "21<Content>" + cp("안녕하세요 <b>"))});
    EXPECT_EQ(rig.h.statusLabel.text, "쪽지 보내기가 성공했습니다.");
    EXPECT_EQ(rig.h.sound.played.back(), rig.h.soundPath("business_send_note_success.wav"));
    EXPECT_FALSE(rig.notes.writingNote());
    EXPECT_FALSE(rig.port.noteShown);
}

TEST(Notes, ReplyNeedsNoTradeChosenAndCutsTheTextOnACharacterBoundary) {
    NotesRig rig; // nothing chosen in the tree
    rig.h.server.next(test::replyWith(businessOk(6, 777)));
    ASSERT_EQ(rig.notes.OnNoteRequest("777"), 0);
    // 999 ASCII bytes and a two-byte character: the character would end at
    // byte 1001, so it is left out whole.
    const std::string typed = std::string(999, 'a') + "가";
    // The limit is checked on the converted bytes. The typed text is 1002 bytes of UTF-8 but 1001
    // in CP949, so the last character is dropped.
    EXPECT_EQ(rig.notes.sendNote(typed), 0);
    EXPECT_EQ(rig.requests(),
              std::vector<std::string>{wireFrame(0x51, kHead + "777<Content>" + std::string(999, 'a'))});
}

TEST(Notes, EmptyNoteIsRefusedInTheWindow) {
    // An empty note is refused inside the window: an error dialog with code 0 is shown, the writer
    // stays open and flagged, and no request is sent.
    NotesRig rig;
    ASSERT_EQ(rig.notes.OnNoteRequest("777"), 0);
    EXPECT_EQ(rig.notes.sendNote(""), notes::kNothingWritten);
    EXPECT_EQ(rig.port.errors, std::vector<std::string>{"0|내용을 입력해주세요"});
    EXPECT_TRUE(rig.port.noteShown);
    EXPECT_TRUE(rig.notes.writingNote());
    EXPECT_TRUE(rig.requests().empty());
}

TEST(Notes, OneNoteAtATimeWhetherFromTheTreeOrAReply) {
    // A second note, whether from a reply or from the tree, leaves the first writer in place and
    // shows the busy box each time, which gives two boxes here.
    NotesRig rig;
    rig.choose(5);
    ASSERT_EQ(rig.commands.run(trade::menu::Note), 0);
    EXPECT_EQ(rig.notes.OnNoteRequest("777"), 0);
    EXPECT_EQ(rig.commands.run(trade::menu::Note), 0);
    EXPECT_EQ(rig.port.notes, (std::vector<Opened>{{"51", ""}}));
    EXPECT_EQ(rig.port.boxes, (std::vector<std::string>(2, notes::kNoteBusyText)));
    EXPECT_TRUE(rig.port.noteShown);
    // Cancelling frees the place for the next one.
    EXPECT_EQ(rig.notes.OnCloseNoteDlg(notes::kCancel), 0);
    EXPECT_FALSE(rig.port.noteShown);
    EXPECT_EQ(rig.notes.OnNoteRequest("777"), 0);
    EXPECT_EQ(rig.port.notes.back(), (Opened{"777", ""}));
    EXPECT_TRUE(rig.requests().empty());
}

TEST(Notes, SecondComplaintShowsNothingAndCancelSendsNothing) {
    // Unlike a note, a second complaint opens nothing and shows no box. Cancelling then closes the
    // writer without sending.
    NotesRig rig;
    rig.choose(1);
    ASSERT_EQ(rig.commands.run(trade::menu::Complaint), 0);
    rig.choose(8);
    EXPECT_EQ(rig.commands.run(trade::menu::Complaint), 0);
    EXPECT_EQ(rig.port.complaints.size(), 1u);
    EXPECT_TRUE(rig.port.boxes.empty());
    EXPECT_EQ(rig.notes.OnCloseComplaintDlg(notes::kCancel), 0);
    EXPECT_FALSE(rig.port.complaintShown);
    EXPECT_FALSE(rig.notes.writingComplaint());
    EXPECT_TRUE(rig.requests().empty());
}

TEST(Notes, NothingChosenReportsAndOpensNothing) {
    // Panel 1 is current but nothing is selected there. Both menu commands fail, open no writer,
    // and each reports its own code; the order of the reports is not checked.
    NotesRig rig;
    rig.h.view->flags().currentPanel = 1;
    EXPECT_NE(rig.commands.run(trade::menu::Note), 0);
    EXPECT_NE(rig.commands.run(trade::menu::Complaint), 0);
    EXPECT_TRUE(rig.port.notes.empty());
    EXPECT_TRUE(rig.port.complaints.empty());
    std::vector<int> codes;
    for (const auto& r : rig.h.errors.reports)
        codes.push_back(r.code);
    EXPECT_NE(std::find(codes.begin(), codes.end(), notes::report::NoteMenu), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), notes::report::ComplaintMenu), codes.end());
}

// A reply nobody handles; long enough that its result (the length it
// skipped) is above the socket codes and gets reported.
std::string unknownReply() {
    // The body is "<X>" followed by 1100 bytes of 'x', 1103 bytes in all, and no handler is
    // registered for type 0x77.
    return wireFrame(0x77, "<X>" + std::string(1100, 'x'));
}

// A status of nullptr skips the checks on sounds and status text. A report of 0 means NoteSend
// must not be reported at all, and any other value means it must be reported exactly once.
struct FailureCase {
    const char* name;
    test::FakeServer::Script reply;
    std::vector<std::string> sounds; // in order, after the send
    const char* status;
    int report; // 0: none
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<FailureCase> failureCases() {
    // An unknown reply plays the wrong-reply sound and then the failure sound. A connection closed
    // after reading the request plays only the failure sound. An error reply is shown by its own
    // handler, so this test checks neither its sound nor its status.
    return {
        {"UnknownReplyIsReportedAndToldTwice",
         test::replyWith(unknownReply()),
         {"server_status_wrong.wav", "business_send_note_fail.wav"},
         "쪽지 보내기가 실패했습니다.잠시후 다시 등록해 주세요.",
         notes::report::NoteSend},
        {"ClosedWithoutReplyIsToldOnce",
         [](test::FakeConn& c) {
             c.readFrame();
             c.close();
         },
         {"business_send_note_fail.wav"},
         "쪽지 보내기가 실패했습니다.잠시후 다시 등록해 주세요.",
         0},
        {"ServersRefusalIsShownByItsErrorReply", test::replyWith(errorReply(2901, "no")), {}, nullptr, 0},
    };
}

class NoteFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(NoteFailureTest, KeepsTheTextAndOffersItAgain) {
    const FailureCase& c = GetParam();
    NotesRig rig;
    ASSERT_EQ(rig.notes.OnNoteRequest("777"), 0);
    rig.h.server.next(c.reply);
    // Sounds played while logging in are cleared, so only the sounds from the failed send are
    // compared.
    rig.h.sound.played.clear();
    EXPECT_NE(rig.notes.sendNote("다시 보낼 글"), 0);
    std::vector<std::string> expectedSounds;
    for (const std::string& s : c.sounds)
        expectedSounds.push_back(rig.h.soundPath(s.c_str()));
    if (c.status) {
        EXPECT_EQ(rig.h.sound.played, expectedSounds);
        EXPECT_EQ(rig.h.statusLabel.text, c.status);
    }
    std::vector<int> codes;
    for (const auto& r : rig.h.errors.reports)
        codes.push_back(r.code);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), notes::report::NoteSend), c.report ? 1 : 0);
    // A failed send opens the writer a second time holding the text that failed, so the same text
    // can be sent again without retyping it.
    EXPECT_EQ(rig.port.notes, (std::vector<Opened>{{"777", ""}, {"777", "다시 보낼 글"}}));
    EXPECT_TRUE(rig.port.noteShown);
    EXPECT_TRUE(rig.notes.writingNote());
    // Sending again from the window that came back works.
    rig.h.server.next(test::replyWith(businessOk(6, 777)));
    EXPECT_EQ(rig.notes.sendNote("다시 보낼 글"), 0);
    // The failed send and the retry put the same bytes on the wire.
    EXPECT_EQ(rig.requests(),
              std::vector<std::string>(2, wireFrame(0x51, kHead + "777<Content>" + cp("다시 보낼 글"))));
}

INSTANTIATE_TEST_SUITE_P(Notes, NoteFailureTest, ::testing::ValuesIn(failureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST(Notes, FailedComplaintComesBackWithItsReasonAndText) {
    NotesRig rig;
    rig.choose(7);
    ASSERT_EQ(rig.commands.run(trade::menu::Complaint), 0);
    rig.h.server.next(test::replyWith(unknownReply()));
    // The complaint comes back with table 7's serial 71, reason 3 and the sent text. The same
    // unknown reply leaves a different status here than it does for a note.
    EXPECT_NE(rig.notes.sendComplaint(3, "내용"), 0);
    EXPECT_EQ(rig.port.complaints.back(), (Opened{"71", "내용", 7, 3}));
    EXPECT_TRUE(rig.port.complaintShown);
    EXPECT_EQ(rig.h.statusLabel.text, "서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요");
    std::vector<int> codes;
    for (const auto& r : rig.h.errors.reports)
        codes.push_back(r.code);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), notes::report::ComplaintSend), 1);
}

TEST(Notes, NoServerTellsTheCommunicationErrorAndKeepsTheText) {
    NotesRig rig;
    ASSERT_EQ(rig.notes.OnNoteRequest("777"), 0);
    rig.h.server.stop();
    // With the server stopped the send returns ConnectFailed, and the writer is still reopened
    // with the typed text.
    EXPECT_EQ(rig.notes.sendNote("글"), code::ConnectFailed);
    EXPECT_EQ(rig.h.statusLabel.text, "서버와의 통신 오류입니다. 잠시후 다시 로그인 해주세요");
    EXPECT_EQ(rig.port.notes.back(), (Opened{"777", "글"}));
}

} // namespace
