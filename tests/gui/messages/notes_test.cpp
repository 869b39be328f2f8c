// The note and complaint windows on the offscreen platform, alone and in the
// whole program: the note box's byte limit, the complaint's cancelling
// reasons, a reply sent from a received note, and a failed send that comes
// back with its text.
#include "common/dialogs.h"
#include "gui_fixture.h"
#include "messages/complaint_dialog.h"
#include "messages/messages_module.h"
#include "messages/note_writer_dialog.h"
#include "messages/notes_module.h"
#include "messages/received_note_dialog.h"
#include "notes/complaint_reasons.h"
#include "text/cp949.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <functional>

using namespace brimlo;
using test::GuiHarness;
using test::wireFrame;

namespace {

// Each text is both typed into the box and passed in as the starting text, and both paths must
// trim it to the same kept text. A Hangul syllable counts as two CP949 bytes, so 500 of them fill
// the 1000 bytes exactly. For 999 ASCII letters plus one syllable the total would be 1001, so the
// whole syllable is dropped rather than half of it.
TEST(NoteWriterDialog, KeepsToAThousandCp949BytesAndCutsBetweenCharacters) {
    struct Case {
        const char* name;
        QString typed;
        QString kept;
    };
    const QString ga = QStringLiteral("가");
    const std::vector<Case> cases{
        {"ThousandAsciiBytesStay", QString(1000, 'a'), QString(1000, 'a')},
        {"OneMoreAsciiByteGoes", QString(1001, 'a'), QString(1000, 'a')},
        {"FiveHundredHangulAreAThousandBytes", ga.repeated(500), ga.repeated(500)},
        {"AThousandHangulAreCutToFiveHundred", ga.repeated(1000), ga.repeated(500)},
        {"AHangulThatWouldEndOnByte1001GoesWhole", QString(999, 'a') + ga, QString(999, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui::NoteWriterDialog typed(QStringLiteral("51"), QString());
        typed.contentBox()->setPlainText(c.typed);
        EXPECT_EQ(typed.contentBox()->toPlainText(), c.kept);
        // Checks the byte count independently of the expected string, so a wrong expectation in
        // the table cannot hide an overlong result.
        EXPECT_LE(gui::cp949Bytes(typed.contentBox()->toPlainText()), 1000);
        // A text given back after a failure obeys the same limit.
        gui::NoteWriterDialog offered(QStringLiteral("51"), c.typed);
        EXPECT_EQ(offered.contentBox()->toPlainText(), c.kept);
    }
}

// Send does not empty or close the writer, so a second send after Rewrite still fires and hands
// over an empty string. Cancel is reported once even when the dialog is closed again afterwards.
TEST(NoteWriterDialog, RewriteEmptiesAndSendHandsOverTheText) {
    gui::NoteWriterDialog d(QStringLiteral("51"), QStringLiteral("처음"));
    QStringList sent;
    QObject::connect(&d, &gui::NoteWriterDialog::sendRequested, [&](const QString& t) { sent << t; });
    int cancelled = 0;
    QObject::connect(&d, &gui::NoteWriterDialog::cancelled, [&] { ++cancelled; });
    QTest::mouseClick(d.sendButton(), Qt::LeftButton);
    QTest::mouseClick(d.rewriteButton(), Qt::LeftButton);
    EXPECT_TRUE(d.contentBox()->toPlainText().isEmpty());
    QTest::mouseClick(d.sendButton(), Qt::LeftButton);
    EXPECT_EQ(sent, (QStringList{QStringLiteral("처음"), QString()}));
    QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
    d.reject(); // once cancelled, a close says nothing more
    EXPECT_EQ(cancelled, 1);
}

TEST(ComplaintDialog, CancellingReasonsShowTheirWarningRedOnWhiteAndReadOnly) {
    // Table 1 has three reasons and the dialog starts on reason 1. The passed text does not end up
    // sent, because the warning takes over the box.
    gui::ComplaintDialog d(1, QStringLiteral("<b>trade</b>"), 1, QStringLiteral("ignored"));
    const gui::DialogUnits units(d.font());
    // The size is given in dialog units that are converted through the dialog's own font, so the
    // expected pixels follow whatever font is in use.
    EXPECT_EQ(d.size(), units.size(295, 219));
    // Plain text keeps markup in the trade title from being rendered, so the tags show literally.
    EXPECT_EQ(d.tradeLabel()->textFormat(), Qt::PlainText);
    ASSERT_EQ(d.reasonBox()->count(), 3);
    struct Step {
        int index;
        bool warning;
    };
    // The walk leaves the warning for index 2, which shows an empty, writable box, and then
    // returns to index 0, so the warning must come back after it was cleared.
    for (const Step s : {Step{0, true}, Step{1, true}, Step{2, false}, Step{0, true}}) {
        SCOPED_TRACE(s.index);
        d.reasonBox()->setCurrentIndex(s.index);
        EXPECT_EQ(d.showsWarning(), s.warning);
        EXPECT_EQ(d.contentBox()->isReadOnly(), s.warning);
        if (s.warning) {
            EXPECT_TRUE(d.contentBox()->toPlainText().startsWith(QStringLiteral("거래가 자동 취소됩니다.")));
            EXPECT_EQ(d.contentBox()->palette().color(QPalette::Text), QColor(255, 0, 0));
            EXPECT_EQ(d.contentBox()->palette().color(QPalette::Base), QColor(Qt::white));
        } else {
            EXPECT_TRUE(d.contentBox()->toPlainText().isEmpty());
        }
    }
    // The warning is never sent as the member's text.
    QList<std::pair<int, QString>> sent;
    // The box sits at index 0 while the reason sent is 1, so reason numbers and box indexes are
    // not the same values. The text sent is empty although the box shows the warning.
    QObject::connect(&d, &gui::ComplaintDialog::sendRequested, [&](int r, const QString& t) { sent.append({r, t}); });
    QTest::mouseClick(d.sendButton(), Qt::LeftButton);
    EXPECT_EQ(sent, (QList<std::pair<int, QString>>{{1, QString()}}));
}

// The first argument selects the reason table that fills the box. The starting reason and text
// come back unchanged, and the text stays editable.
TEST(ComplaintDialog, ListsTheTableReasonsAndComesBackWithReasonAndText) {
    gui::ComplaintDialog d(7, QStringLiteral("trade"), 9, QStringLiteral("적은 글"));
    const auto& reasons = notes::complaintReasons(7);
    ASSERT_EQ(d.reasonBox()->count(), static_cast<int>(reasons.size()));
    for (int i = 0; i < d.reasonBox()->count(); ++i)
        EXPECT_EQ(d.reasonBox()->itemText(i).toStdString(), reasons[static_cast<std::size_t>(i)]);
    EXPECT_EQ(d.reason(), 9);
    EXPECT_EQ(d.contentBox()->toPlainText(), QStringLiteral("적은 글"));
    EXPECT_FALSE(d.contentBox()->isReadOnly());
}

// A cycle that brings a note from the buyer of trade 51.
std::string cycleWithNote() {
    // One polling cycle whose fourth frame carries the note with serial 51; the last frame ends
    // the cycle.
    return wireFrame(0x23, "<LastSearchTime>20240501120000<ConfOK>1") + wireFrame(0x2E, "<ExpenseOK>") +
           wireFrame(0x22, "<Confidence>3<Mileage>1234567<AuthMethod>1<WebMsg>5<SPoint>10<Store#>ST1") +
           wireFrame(0x2D, "<UserID>bob<UserName>Bob<Serial#>51<NoteDate>20050301123456<Content>hi") +
           wireFrame(0x5F, "<EndOK>");
}

struct ReplyCase {
    const char* name;
    std::string reply;
    bool sent; // false: the writer comes back with the text
    // Lets test output show the case name instead of the raw bytes of the struct.
    friend void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }
};

class NoteReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// After logging in, the cycle delivers the note and a received-note dialog is shown; Reply opens a
// writer bound to that note's serial.
TEST_P(NoteReplyTest, ReplyFromAReceivedNoteSendsTheTypedText) {
    const ReplyCase& c = GetParam();
    test::FakeServer server;
    server.next(test::replyWith(test::loginReply()));
    server.next(test::replyWith(cycleWithNote()));
    GuiHarness h(server.port());
    test::logIn(h, server);
    gui::ReceivedNoteDialog* received = h.program->messages().newestNote();
    ASSERT_NE(received, nullptr);
    ASSERT_TRUE(received->replyButton()->isEnabled());

    QTest::mouseClick(received->replyButton(), Qt::LeftButton);
    gui::NoteWriterDialog* writer = h.program->notes().noteWriter();
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->serial(), QStringLiteral("51"));
    // A second reply while writing is refused with the box.
    gui::Dialogs::setAutoClose(0);
    QTest::mouseClick(received->replyButton(), Qt::LeftButton);
    EXPECT_EQ(h.program->notes().noteWriter(), writer);
    EXPECT_EQ(h.trace.messageBoxes(),
              QStringList{QStringLiteral("작성중인 쪽지가 있습니다\n쪽지 및 답변은 한 번에 하나씩 작성 가능합니다.")});

    // Typed as the member would; Hangul goes in as input-method text.
    writer->contentBox()->insertPlainText(QStringLiteral("네 좋아요"));
    server.next(test::replyWith(c.reply));
    QTest::mouseClick(writer->sendButton(), Qt::LeftButton);
    gui::Dialogs::setAutoClose(-1);

    // Three exchanges are awaited: the login, the cycle, and the send. The third transcript is the
    // send, with the typed text encoded as CP949.
    ASSERT_TRUE(server.waitFinished(3));
    EXPECT_EQ(server.transcripts().at(2),
              wireFrame(0x51, "<OTP>A1B2C3D4<UserID>tester<Serial#>51<Content>" + text::toCp949("네 좋아요")));
    gui::NoteWriterDialog* after = h.program->notes().noteWriter();
    // On failure the old writer is gone and a new one opens with the same serial and text, so the
    // member need not type it again.
    if (c.sent) {
        EXPECT_EQ(after, nullptr);
        EXPECT_EQ(h.status().label()->text(), QStringLiteral("쪽지 보내기가 성공했습니다."));
    } else {
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, writer);
        EXPECT_EQ(after->contentBox()->toPlainText(), QStringLiteral("네 좋아요"));
        EXPECT_EQ(after->serial(), QStringLiteral("51"));
        EXPECT_EQ(h.status().label()->text(), QStringLiteral("쪽지 보내기가 실패했습니다.잠시후 다시 등록해 주세요."));
    }
    // The writing flag stays set only while a writer is open again.
    EXPECT_TRUE(h.program->notes().notes().writingNote() == !c.sent);
}

INSTANTIATE_TEST_SUITE_P(NotesModule, NoteReplyTest,
                         ::testing::Values(ReplyCase{"Accepted", wireFrame(0x99, "<BusinessCode>6<Serial#>51"), true},
                                           ReplyCase{"UnknownReplyGivesTheTextBack", wireFrame(0x77, "<X>1"), false}),
                         [](const ::testing::TestParamInfo<ReplyCase>& i) { return std::string(i.param.name); });

// Both ways of closing must drop the writer and clear the writing flag without sending the typed
// text.
TEST(NotesModule, ClosingTheWriterOrLoggingOutForgetsItWithoutSending) {
    struct Case {
        const char* name;
        std::function<void(GuiHarness&, QWidget*)> close;
    };
    const std::vector<Case> cases{
        {"TitleBarOrEscape", [](GuiHarness&, QWidget* w) { w->close(); }},
        {"Logout", [](GuiHarness& h, QWidget*) { h.view().closeChildDialogs(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeServer server;
        server.next(test::replyWith(test::loginReply()));
        server.next(test::replyWith(cycleWithNote()));
        GuiHarness h(server.port());
        test::logIn(h, server);
        ASSERT_EQ(h.program->notes().notes().OnNoteRequest("51"), 0);
        QPointer<gui::NoteWriterDialog> writer = h.program->notes().noteWriter();
        ASSERT_NE(writer, nullptr);
        // Typing makes the writer non-empty, so the close is shown to discard real text rather
        // than an empty note.
        QTest::keyClicks(writer->contentBox(), QStringLiteral("x"));
        c.close(h, writer);
        // The QPointer only becomes null once deferred deletes run, so flushing them shows the
        // writer was deleted, not just hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(h.program->notes().notes().writingNote());
        EXPECT_EQ(h.program->notes().noteWriter(), nullptr);
        EXPECT_TRUE(writer.isNull());
        // Only the login and the cycle connected, so nothing was sent on close.
        EXPECT_EQ(server.accepted(), 2);
        // The next note may be written.
        ASSERT_EQ(h.program->notes().notes().OnNoteRequest("51"), 0);
        EXPECT_NE(h.program->notes().noteWriter(), nullptr);
    }
}

} // namespace
