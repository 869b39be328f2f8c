/*
 * Checks the auth code dialog: its texts and size for each delivery method, the filter on the code
 * field, and how OK and Cancel end it. Each test builds a dialog from a method number and reads
 * its widgets through accessors. A trace Recorder collects the dialogs and message boxes that get
 * shown. In the empty-OK test the modal warning is answered from a zero-delay timer, because the
 * click does not return until that box closes.
 */
#include "common/dialogs.h"
#include "common/ui_trace.h"
#include "trade/auth_code_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace brimlo;

namespace {

TEST(AuthCodeDialog, TellsWhereTheCodeWentByMethod) {
    // Method 1 gives the phone line. Methods 2 and 0 both give the E-Mail line, so 0 falls back to
    // the same text as 2.
    const std::pair<int, const char*> cases[] = {{1, "등록된 휴대폰으로 인증코드를 보냈습니다."},
                                                 {2, "등록된 E-Mail로 인증코드를 보냈습니다."},
                                                 {0, "등록된 E-Mail로 인증코드를 보냈습니다."}};
    for (const auto& [method, first] : cases) {
        SCOPED_TRACE(method);
        // The recorder is made before the dialog so that the dialog's own opening is captured; the
        // trace expects one "title|first line" entry per dialog.
        gui::trace::Recorder trace;
        gui::AuthCodeDialog dialog(method);
        EXPECT_EQ(dialog.windowTitle(), "인증코드입력");
        EXPECT_EQ(dialog.firstLine()->text(), QString::fromUtf8(first));
        EXPECT_EQ(dialog.secondLine()->text(), "인증코드 확인 후 입력해 주세요");
        EXPECT_EQ(dialog.okButton()->text(), "확인");
        EXPECT_EQ(dialog.cancelButton()->text(), "취소");
        // The size is compared with unitsToPixels of 178 by 99 units rather than with a pixel
        // count, so the check holds whatever scale that conversion uses.
        EXPECT_EQ(dialog.size(), dialog.unitsToPixels(0, 0, 178, 99).size());
        // The length cap only limits how much can be typed; the next test checks which characters
        // are kept.
        EXPECT_EQ(dialog.codeField()->maxLength(), 5);
        EXPECT_EQ(trace.dialogs(), QStringList{QStringLiteral("인증코드입력|") + QString::fromUtf8(first)});
    }
}

TEST(AuthCodeDialog, TakesDigitsOnlyAndFiveAtMost) {
    // "12a45" drops the letter and keeps 1245. In "12a45b6" the cap counts only kept digits, so it
    // reaches 12456. "1234567" stops at 12345. "-3 4" loses the sign and the space. "00042" keeps
    // its leading zeros, so the code is kept as text, not as a number.
    const std::pair<const char*, const char*> cases[] = {
        {"12a45", "1245"}, {"12a45b6", "12456"}, {"1234567", "12345"}, {"-3 4", "34"}, {"00042", "00042"}};
    for (const auto& [typed, kept] : cases) {
        SCOPED_TRACE(typed);
        gui::AuthCodeDialog dialog(1);
        dialog.show();
        QTest::keyClicks(dialog.codeField(), QString::fromUtf8(typed));
        EXPECT_EQ(dialog.codeField()->text(), QString::fromUtf8(kept));
    }
}

TEST(AuthCodeDialog, EmptyOkAsksForTheCodeAndKeepsTheDialogWithTheFieldFocused) {
    gui::Dialogs::setAutoClose(-1);
    gui::trace::Recorder trace;
    gui::AuthCodeDialog dialog(1);
    QSignalSpy entered(&dialog, &gui::AuthCodeDialog::codeEntered);
    dialog.show();
    // Focus is put on Cancel first, so the later focus check proves that the warning sent focus
    // back to the code field.
    dialog.cancelButton()->setFocus();
    // The box is modal; close it from inside its own event loop.
    QString boxText;
    // If no message box is modal when the timer fires, boxText stays empty and the check after the
    // click fails.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(boxText, "인증코드를 입력해 주세요");
    EXPECT_EQ(trace.messageBoxes(), QStringList{QStringLiteral("인증코드를 입력해 주세요")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.focusWidget(), dialog.codeField());
    EXPECT_EQ(entered.count(), 0);

    // After two digits a second OK accepts the dialog. It emits codeEntered once with the text,
    // and code() returns the same text, so fewer than five digits is enough.
    QTest::keyClicks(dialog.codeField(), QStringLiteral("42"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(entered.count(), 1);
    EXPECT_EQ(entered.at(0).at(0).toString(), "42");
    EXPECT_EQ(dialog.code(), "42");
}

TEST(AuthCodeDialog, CancelClosesWithoutACode) {
    gui::AuthCodeDialog dialog(2);
    QSignalSpy entered(&dialog, &gui::AuthCodeDialog::codeEntered);
    dialog.show();
    // Digits are typed before Cancel to show that even a filled field gives no codeEntered signal.
    QTest::keyClicks(dialog.codeField(), QStringLiteral("123"));
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(entered.count(), 0);
}

} // namespace
