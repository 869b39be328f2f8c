/*
 * Exercises instant messages in the whole program while it is logged out: pop-up notices, the
 * message list window and the message and note windows. MessagesHarness feeds messages and notes
 * through the Agent handlers that are registered for them, the same path a cycle takes. It sets
 * the slide time to zero and provides a small work area, so the placement of each notice is exact
 * and immediate. Popup layout and line wrapping are also tested directly as free functions.
 */
#include "gui_fixture.h"
#include "messages/message_list_window.h"
#include "messages/message_popup.h"
#include "messages/message_view_dialog.h"
#include "messages/messages_module.h"
#include "messages/received_note_dialog.h"
#include "text/cp949.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace brimlo;

namespace {

// The whole program, logged out, with notices shown at once and placed on a
// work area of the test's choice.
struct MessagesHarness {
    // The notice setting has to be written before startToLogin builds the program, so the program
    // reads it at start. The port has no server behind it.
    explicit MessagesHarness(int serverMessageNoti = 1) : h(test::unusedPort()) {
        h.settings.writeInt("Server Message Noti", serverMessageNoti);
        h.startToLogin();
        // The slide time is static and shared, so it is zeroed here and restored in the destructor
        // for the tests that follow.
        gui::MessagePopup::setSlideMs(0);
        // The lambda reads workArea on each call, so a test can change it after construction.
        module().setWorkArea([this] { return workArea; });
    }
    ~MessagesHarness() { gui::MessagePopup::setSlideMs(gui::MessagePopup::kSlideMs); }
    gui::MessagesModule& module() { return h.program->messages(); }
    // Through the registered Agent handler, as a cycle delivers it.
    int deliver(int type, const std::string& utf8Body) {
        // Looks up the handler registered for this frame type and passes it the body converted to
        // CP949. A missing handler fails the expectation and returns -1.
        const net::DispatchTable::Entry* e = h.core().io().agentHandlers().find(type);
        EXPECT_NE(e, nullptr);
        return e ? e->handler(text::toCp949(utf8Body)) : -1;
    }
    int message(int code, const std::string& text, const std::string& date = "20050301093000") {
        return deliver(0x25, "<Code>" + std::to_string(code) + "<MsgDate>" + date + "<Msg>" + text);
    }
    // A note frame carrying a sender, a serial and a fixed note date in front of the content.
    int note(const std::string& content, const std::string& name = "이영희") {
        return deliver(0x2D,
                       "<UserID>lee<UserName>" + name + "<Serial#>10003<NoteDate>20050301123456<Content>" + content);
    }
    gui::MessageListWindow* openList() {
        module().openList();
        return module().list();
    }

    test::GuiHarness h;
    QRect workArea{0, 0, 400, 260};
};

// Looks inside the popup's text rectangle for any strongly blue pixel: blue above 150 with red and
// green below 80.
bool hasBlueText(QWidget* w) {
    const QImage image = w->grab().toImage();
    const QRect box = gui::MessagePopup::textRect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 80 && c.green() < 80)
                return true;
        }
    return false;
}

// ---------------------------------------------------------------- notices

TEST(NextPopupRect, StacksUpwardsThenStartsANewColumnToTheLeft) {
    // With a 400 × 260 area and 181 × 116 popups, the first goes to the bottom-right corner at
    // (400 − 181, 260 − 116) = (219, 144). The next goes above it at 144 − 116 = 28. Another one
    // would not fit above, so a new column starts 181 further left at x = 38. When no column is
    // left, placement returns to the corner.
    const QSize s(181, 116);
    struct Row {
        const char* name;
        QRect area;
        std::optional<QRect> last;
        QPoint expected;
    };
    const Row rows[] = {
        {"first in the corner", {0, 0, 400, 260}, std::nullopt, {219, 144}},
        {"above the last", {0, 0, 400, 260}, QRect(QPoint(219, 144), s), {219, 28}},
        {"no room above: new column", {0, 0, 400, 260}, QRect(QPoint(219, 28), s), {38, 144}},
        {"work area offset by a panel", {100, 50, 400, 300}, std::nullopt, {319, 234}},
        {"no column left: back to the right", {0, 0, 400, 260}, QRect(QPoint(38, 28), s), {219, 144}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A null last popup means no popup is open yet.
        EXPECT_EQ(gui::nextPopupRect(r.area, r.last ? &*r.last : nullptr, s), QRect(r.expected, s));
    }
}

TEST(MessagePopups, ThreeNoticesStackOnASmallWorkArea) {
    MessagesHarness m;
    ASSERT_EQ(m.message(1000, "하나"), 0);
    ASSERT_EQ(m.message(2000, "둘"), 0);
    ASSERT_EQ(m.message(9500, "셋"), 0);
    const QList<gui::MessagePopup*> popups = m.module().popups();
    ASSERT_EQ(popups.size(), 3);
    const QPoint expected[] = {{219, 144}, {219, 28}, {38, 144}};
    // Codes 1000 and 2000 use one bitmap id and code 9500 uses another.
    const int bitmaps[] = {195, 195, 303};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(popups[i]->geometry(), QRect(expected[i], QSize(181, 116)));
        EXPECT_EQ(popups[i]->bitmapId(), bitmaps[i]);
        EXPECT_TRUE(popups[i]->isVisible());
        // Each notice is a frameless window that is shown without taking focus or activating.
        EXPECT_TRUE(popups[i]->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(popups[i]->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(popups[i]->windowFlags().testFlag(Qt::FramelessWindowHint));
    }
    EXPECT_EQ(popups[0]->text(), QStringLiteral("하나"));
}

TEST(MessagePopups, TheCornerOnlyClosesAndTheBodyOpensTheList) {
    struct Row {
        const char* name;
        QPoint at;
        bool listOpens;
    };
    // The popup is 181 wide, so x = 180 is its last column. The close box covers (170, 9) but not
    // 10 pixels to its left or 11 pixels below.
    const Row rows[] = {{"close box", {170, 9}, false},
                        {"corner's own corner", {180, 0}, false},
                        {"just left of the close box", {160, 9}, true},
                        {"just below the close box", {170, 20}, true},
                        {"text", {90, 60}, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh harness for each row, so a list opened by one row cannot affect the next.
        MessagesHarness m;
        ASSERT_EQ(m.message(1000, "환영합니다"), 0);
        QPointer<gui::MessagePopup> popup = m.module().popups().value(0);
        ASSERT_TRUE(popup);
        QTest::mouseClick(popup, Qt::LeftButton, {}, r.at);
        EXPECT_EQ(m.module().list() != nullptr, r.listOpens);
        // Either way it goes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, 2000));
    }
}

TEST(MessagePopups, AnEventNoticeAsksForItsPointsBeforeTheListOpens) {
    // Records, on each event request, whether the list window was open at that moment.
    struct Events : messages::EventRequestSeam {
        int BusinessSendEventProc() override {
            listWasOpen.push_back(module->list() != nullptr);
            return 0;
        }
        gui::MessagesModule* module = nullptr;
        std::vector<bool> listWasOpen;
    };
    MessagesHarness m;
    Events events;
    events.module = &m.module();
    m.module().center().setEventSeam(&events);
    ASSERT_EQ(m.message(9000, "출석 이벤트"), 0);
    ASSERT_EQ(m.message(2000, "거래"), 0);
    const QList<gui::MessagePopup*> popups = m.module().popups();
    ASSERT_EQ(popups.size(), 2);
    // Clicking the body of the code 2000 notice opens the list without any event request.
    QTest::mouseClick(popups[1], Qt::LeftButton, {}, QPoint(90, 60));
    EXPECT_TRUE(events.listWasOpen.empty());
    // Closed, and opened again at once: a list that is on its way out is
    // not the open one.
    m.module().list()->close();
    QTest::mouseClick(popups[0], Qt::LeftButton, {}, QPoint(90, 60));
    EXPECT_EQ(events.listWasOpen, std::vector<bool>{false});
    ASSERT_NE(m.module().list(), nullptr);
    EXPECT_TRUE(m.module().list()->isVisible());
    // The seam is cleared because events is destroyed before the harness, and the center would
    // otherwise keep a dangling pointer.
    m.module().center().setEventSeam(nullptr);
}

TEST(MessagePopups, TextTurnsBlueUnderTheMouseAndBackWhenItLeaves) {
    MessagesHarness m;
    ASSERT_EQ(m.message(1000, "마우스를 올려 보세요"), 0);
    gui::MessagePopup* popup = m.module().popups().value(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(hasBlueText(popup));
    // The enter and leave events are sent straight to the popup, so no real mouse movement is
    // needed.
    QEnterEvent enter(QPointF(90, 60), QPointF(90, 60), QPointF(90, 60));
    QApplication::sendEvent(popup, &enter);
    EXPECT_TRUE(popup->hovered());
    EXPECT_TRUE(hasBlueText(popup));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(popup, &leave);
    EXPECT_FALSE(hasBlueText(popup));
}

TEST(MessagePopups, LongTextIsWrappedAndCutWithAnEllipsis) {
    // Nine-point Arial, measured with the same metrics that are used for the check.
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    const QRect box = gui::MessagePopup::textRect();
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("거래 안내 %1 ").arg(i);
    // Forty repetitions are far more than the box holds, so the output is cut to as many lines as
    // fit in its height, and the last one ends with an ellipsis.
    const QStringList lines = gui::popupLines(longText, f, box.width(), box.height());
    const int fit = box.height() / QFontMetrics(f).lineSpacing();
    ASSERT_EQ(lines.size(), fit);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    for (const QString& line : lines)
        EXPECT_LE(QFontMetrics(f).horizontalAdvance(line), box.width()) << line.toStdString();

    // Text that fits comes back as one unchanged line.
    const QStringList shortLines = gui::popupLines(QStringLiteral("짧은 글"), f, box.width(), box.height());
    EXPECT_EQ(shortLines, QStringList{QStringLiteral("짧은 글")});
}

TEST(MessagePopups, NoticesGoByThemselvesAfterTheirTime) {
    MessagesHarness m;
    // The idle time is shortened so the notice closes itself well within the ten seconds the wait
    // allows.
    m.h.core().config().msgBoxIdleTime = 1000;
    ASSERT_EQ(m.message(1000, "곧 사라집니다"), 0);
    QPointer<gui::MessagePopup> popup = m.module().popups().value(0);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, 10000));
}

TEST(MessagePopups, NotiOffGivesTheStatusAndSoundButNoNotice) {
    // With the setting at 9, a message still updates the status bar, plays the arrival sound and
    // is stored, but shows no notice.
    MessagesHarness m(/*serverMessageNoti=*/9);
    m.h.trace.clear();
    ASSERT_EQ(m.message(2000, "입금 확인"), 0);
    EXPECT_TRUE(m.module().popups().isEmpty());
    EXPECT_EQ(m.h.status().label()->text(), QStringLiteral("메시지가 도착했습니다."));
    ASSERT_FALSE(m.h.trace.sounds().isEmpty());
    EXPECT_TRUE(m.h.trace.sounds().last().endsWith(QStringLiteral("Sound/message_arrival.wav")));
    EXPECT_EQ(m.module().center().store().size(), 1u);
}

// ---------------------------------------------------------------- the list

TEST(MessageList, GridHasItsColumnsHeaderAndColouredRows) {
    MessagesHarness m;
    ASSERT_EQ(m.message(2000, "입금이 확인되었습니다."), 0);
    ASSERT_EQ(m.note("안녕하세요"), 0);
    // A message, then a note, then another message. The category and colour of each row follow its
    // code or its kind.
    ASSERT_EQ(m.message(9500, "보너스"), 0);
    gui::MessageListWindow* list = m.openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("인스턴트 메시지"));
    QTableWidget* grid = list->grid();
    const int widths[] = {50, 120, 325, 140};
    const char* headers[] = {"번호", "구분", "내용", "날짜"};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid->columnWidth(c), widths[c]);
        EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), QString::fromUtf8(headers[c]));
    }
    QHeaderView* header = grid->horizontalHeader();
    EXPECT_EQ(header->height(), 20);
    EXPECT_EQ(header->font().pixelSize(), 12);
    EXPECT_TRUE(header->font().bold());
    const QImage headerImage = header->grab().toImage();
    // The header background is checked on a pixel inside the first column's header.
    EXPECT_EQ(headerImage.pixelColor(3, 3), QColor(150, 200, 200));
    // Every column is visible in full.
    EXPECT_GE(grid->viewport()->width(), 50 + 120 + 325 + 140);

    ASSERT_EQ(grid->rowCount(), 3);
    struct Row {
        const char* number;
        const char* category;
        QColor colour;
        const char* text;
    };
    // Numbers are right-aligned and padded to four characters. A note row is built from its serial
    // and its sender's name.
    const Row rows[] = {{"   1", "거래", QColor(0, 6, 126), "입금이 확인되었습니다."},
                        {"   2", "받은쪽지", QColor(116, 198, 52), "[10003]거래에 대한  [이영희]님의 쪽지"},
                        {"   3", "일반", QColor(149, 0, 0), "보너스"}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(grid->rowHeight(r), 18);
        EXPECT_EQ(grid->item(r, 0)->text(), QString::fromUtf8(rows[r].number));
        EXPECT_EQ(grid->item(r, 1)->text(), QString::fromUtf8(rows[r].category));
        EXPECT_EQ(grid->item(r, 2)->text(), QString::fromUtf8(rows[r].text));
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(grid->item(r, c)->foreground().color(), rows[r].colour);
    }
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("2005-03-01 09:30:00"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("2005-03-01 12:34:56"));
    EXPECT_EQ(grid->item(0, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(grid->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(grid->item(0, 2)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(grid->item(0, 3)->textAlignment(), int(Qt::AlignCenter));
}

TEST(MessageList, AMessageArrivingWhileOpenAddsOneRowAndKeepsTheOthers) {
    MessagesHarness m;
    // Notices are switched off through the config so no popups appear while messages are
    // delivered.
    m.h.core().config().serverMessageNoti = 9;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(m.message(1000, "m" + std::to_string(i)), 0);
    gui::MessageListWindow* list = m.openList();
    ASSERT_NE(list, nullptr);
    QTableWidgetItem* first = list->grid()->item(0, 2);
    QTableWidgetItem* last = list->grid()->item(4, 2);
    ASSERT_EQ(m.message(3000, "충전 완료"), 0);
    ASSERT_EQ(list->grid()->rowCount(), 6);
    // The rows already there are the same items: nothing was rebuilt.
    EXPECT_EQ(list->grid()->item(0, 2), first);
    EXPECT_EQ(list->grid()->item(4, 2), last);
    EXPECT_EQ(list->grid()->item(5, 0)->text(), QStringLiteral("   6"));
    EXPECT_EQ(list->grid()->item(5, 2)->text(), QStringLiteral("충전 완료"));
}

TEST(MessageList, TheMessageAfterAFullStoreEmptiesTheGridAndBecomesRowOne) {
    MessagesHarness m;
    m.h.core().config().serverMessageNoti = 9;
    // Stores 1001 messages through the seam without delivering them, so no notices or handlers are
    // involved.
    for (int i = 0; i < 1001; ++i)
        m.module().seam().storeMessage(4000, "20050301093000", "concern " + std::to_string(i));
    gui::MessageListWindow* list = m.openList();
    ASSERT_EQ(list->grid()->rowCount(), 1001);
    // The message after those empties the store and the grid, and becomes row 1 on its own.
    ASSERT_EQ(m.message(2000, "the 1002nd"), 0);
    ASSERT_EQ(list->grid()->rowCount(), 1);
    EXPECT_EQ(list->grid()->item(0, 0)->text(), QStringLiteral("   1"));
    EXPECT_EQ(list->grid()->item(0, 2)->text(), QStringLiteral("the 1002nd"));
    // Row 1 opens the message it shows.
    list->openDetails(0);
    QList<gui::MessageViewDialog*> views = m.h.window->findChildren<gui::MessageViewDialog*>();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0]->textBox()->toPlainText(), QStringLiteral("the 1002nd"));
}

TEST(MessageList, OnlyOneListFromTheMenuAndTheTrayAndLogoutClosesIt) {
    MessagesHarness m;
    // The tray action is enabled while logged out, and it opens the list as the menu does.
    QAction* tray = m.h.tray().messagesAction();
    ASSERT_TRUE(tray->isEnabled());
    tray->trigger();
    QPointer<gui::MessageListWindow> list = m.module().list();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    QAction* menu = m.h.window->findChild<QAction*>(QStringLiteral("menuMessageList"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(), QStringLiteral("인스턴트 메시지 보기(&V)"));
    // Triggering the menu while the list is open brings back the same window, and only one exists
    // among the main window's children.
    menu->trigger();
    EXPECT_EQ(m.module().list(), list.data());
    EXPECT_EQ(m.h.window->findChildren<gui::MessageListWindow*>().size(), 1);
    // Closing every modeless window deletes the list, which the QPointer then shows as null.
    m.h.program->modeless().closeAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.isNull(); }, 2000));
}

// ---------------------------------------------------------------- message and note windows

TEST(MessageWindows, RowsOpenTheirMessageOrNoteAndShowTextPlainly) {
    MessagesHarness m;
    m.h.core().config().serverMessageNoti = 9;
    // Text that looks like markup must be shown as it is, not rendered.
    ASSERT_EQ(m.message(5000, "<b>굵게</b> 인증 안내"), 0);
    ASSERT_EQ(m.note("<img src=http://example.invalid/a.png> 보세요", "<i>최구매</i>"), 0);
    gui::MessageListWindow* list = m.openList();

    // Double click on row 1: the message window.
    const QRect cell = list->grid()->visualItemRect(list->grid()->item(0, 2));
    // A double click is a press, a release and the second press.
    QTest::mouseClick(list->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    // The single click before it puts the grid into a state where the double click is seen as one.
    QTest::mouseDClick(list->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QList<gui::MessageViewDialog*> views = m.h.window->findChildren<gui::MessageViewDialog*>();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0]->windowTitle(), QStringLiteral("인스턴트 메시지 확인"));
    // Code 5000 shows this category in the message window.
    EXPECT_EQ(views[0]->categoryLabel()->text(), QStringLiteral("인증"));
    EXPECT_EQ(views[0]->timeLabel()->text(), QStringLiteral("2005-03-01 09:30:00"));
    EXPECT_EQ(views[0]->textBox()->toPlainText(), QStringLiteral("<b>굵게</b> 인증 안내"));
    EXPECT_TRUE(views[0]->textBox()->isReadOnly());

    // "상세보기(&D)" on row 2: the note window.
    QPointer<gui::ReceivedNoteDialog> arrived = m.module().newestNote();
    list->openDetails(1);
    gui::ReceivedNoteDialog* note = m.module().newestNote();
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note, arrived.data());
    EXPECT_EQ(note->windowTitle(), QStringLiteral("받은쪽지"));
    EXPECT_EQ(note->senderLabel()->text(), QStringLiteral("<i>최구매</i>"));
    // The sender is shown as plain text, so tags in the name appear literally.
    EXPECT_EQ(note->senderLabel()->textFormat(), Qt::PlainText);
    // The note window shows the date to the minute only.
    EXPECT_EQ(note->dateLabel()->text(), QStringLiteral("2005-03-01 12:34"));
    EXPECT_EQ(note->serialLabel()->text(), QStringLiteral("10003"));
    EXPECT_EQ(note->contentBox()->toPlainText(), QStringLiteral("<img src=http://example.invalid/a.png> 보세요"));
    EXPECT_TRUE(note->contentBox()->isReadOnly());
    EXPECT_TRUE(note->replyButton()->isVisible());
    // The program sends notes: a received one can be answered.
    EXPECT_TRUE(note->replyButton()->isEnabled());
    EXPECT_EQ(note->replyButton()->text(), QStringLiteral("답변하기"));
}

TEST(MessageWindows, EveryArrivingNoteHasItsWindowAndEachGoesWhenClosed) {
    MessagesHarness m;
    // Each arriving note opens its own window without activating it, sets the status text and
    // shows no notice.
    ASSERT_EQ(m.note("첫 쪽지"), 0);
    QPointer<gui::ReceivedNoteDialog> first = m.module().newestNote();
    ASSERT_EQ(m.note("둘째 쪽지"), 0);
    QPointer<gui::ReceivedNoteDialog> second = m.module().newestNote();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    // A note opens its window, not a notice.
    EXPECT_TRUE(m.module().popups().isEmpty());
    EXPECT_EQ(m.h.status().label()->text(), QStringLiteral("쪽지가 도착했습니다."));

    // Closing a window deletes it, and newestNote falls back to the newest window still open, or
    // null when none is left.
    QTest::mouseClick(first->okButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
    EXPECT_TRUE(second);
    EXPECT_EQ(m.module().newestNote(), second.data());
    second->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 2000));
    EXPECT_EQ(m.module().newestNote(), nullptr);
}

TEST(MessageWindows, ARowOutsideTheStoreOpensNothing) {
    MessagesHarness m;
    // On an empty store both index 0 and index −1 are out of range, and neither opens a window.
    m.module().openStoredMessage(0);
    m.module().openStoredMessage(-1);
    EXPECT_TRUE(m.h.window->findChildren<gui::MessageViewDialog*>().isEmpty());
    EXPECT_TRUE(m.h.window->findChildren<gui::ReceivedNoteDialog*>().isEmpty());
}

} // namespace
