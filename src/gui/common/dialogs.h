#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace brimlo::gui {

// Every modal box of the program goes through here, so that a run without a
// person in front of it (tests, scripted starts) can have them close by
// themselves: with BRIMLO_DIALOG_AUTOCLOSE_MS set (or setAutoClose called),
// each box is shown and accepted after that many milliseconds (-1, the
// default, waits for the member).
class Dialogs {
public:
    // A message box with one OK button (Korean caption) and `text`.
    static void information(QWidget* parent, const QString& text);
    // OK/Cancel; true for OK. An auto-closed box answers OK.
    static bool confirm(QWidget* parent, const QString& text);
    // Runs `dialog` modally, honouring the auto-close setting.
    static int exec(QDialog& dialog);

    static void setAutoClose(int ms);
    static int autoCloseMs();
};

// Loads Qt's own Korean translation so that standard buttons read "확인",
// "취소" and so on. Returns false when the file is not installed.
bool installKoreanTranslation();

} // namespace brimlo::gui
