/*
 * Runs every modal box through one auto-close setting. The setting is read from the environment on
 * first use unless setAutoClose already set it. When it is non-negative, each box is accepted by a
 * timer after that delay, and a message box's text is also printed to stderr. Also installs Qt's
 * Korean translation.
 */
#include "common/dialogs.h"

#include "common/ui_trace.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace brimlo::gui {

namespace {
constexpr int kUnread = -2;
// kUnread marks "not yet decided", so the environment is read at most once.
int g_autoCloseMs = kUnread; // -1: boxes wait for the member
} // namespace

void Dialogs::setAutoClose(int ms) {
    g_autoCloseMs = ms;
}

int Dialogs::autoCloseMs() {
    if (g_autoCloseMs == kUnread) {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("BRIMLO_DIALOG_AUTOCLOSE_MS", &ok);
        // A missing, non-numeric or negative value gives -1. A value of 0 accepts each box on the
        // next turn of the event loop.
        g_autoCloseMs = ok && ms >= 0 ? ms : -1;
    }
    return g_autoCloseMs;
}

int Dialogs::exec(QDialog& dialog) {
    const int ms = autoCloseMs();
    if (ms >= 0) {
        // Nobody is there to read it: leave the text where a script can.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            std::fprintf(stderr, "brimlo: message box: %s\n", qPrintable(box->text()));
        QPointer<QDialog> guard(&dialog);
        // The timer is tied to the dialog as its context object, and the guard also checks that
        // the dialog still exists before accepting it.
        QTimer::singleShot(ms, &dialog, [guard] {
            if (guard)
                guard->accept();
        });
    }
    return dialog.exec();
}

void Dialogs::information(QWidget* parent, const QString& text) {
    trace::messageBox(text);
    QMessageBox box(QMessageBox::Information, QStringLiteral("브림로"), text, QMessageBox::Ok, parent);
    exec(box);
}

bool Dialogs::confirm(QWidget* parent, const QString& text) {
    trace::messageBox(text);
    QMessageBox box(QMessageBox::Question, QStringLiteral("브림로"), text, QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    const int r = exec(box);
    // An auto-closed box is ended by accept(), which returns QDialog::Accepted rather than the Ok
    // button code, so either result counts as OK.
    const bool ok = r == QMessageBox::Ok || r == QDialog::Accepted;
    trace::boxAnswer(text, ok);
    return ok;
}

bool installKoreanTranslation() {
    // Parented to the application so it lives for the whole run. On a failed load it is deleted
    // here and nothing is installed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace brimlo::gui
