// brimlo: the desktop messenger.
#include "app/composition.h"
#include "app/single_instance.h"
#include "app/tray_controller.h"
#include "common/dialogs.h"
#include "qt_settings_backend.h"

#include <QApplication>
#include <QFont>

#include <csignal>

int main(int argc, char** argv) {
    // A peer that closes while we write must end that exchange with an
    // error, not the program.
    std::signal(SIGPIPE, SIG_IGN);

    // Qt::AA_ShareOpenGLContexts is set by the web module's loader, not
    // here: set before the application exists, it makes Qt create an OpenGL
    // context at once, which loads the GL driver (Mesa and LLVM on a plain X
    // server) at every start and doubles the time to the login layout.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brimlo"));
    QCoreApplication::setApplicationName(QStringLiteral("Brimlo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("brimlo"));
    // The window hides to the notification area; only the exit command or a
    // close request ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    brimlo::gui::installKoreanTranslation();
    // Hangul in Nanum Gothic; font matching falls back by itself when it is
    // missing (asking the font database first costs a full font scan).
    QFont font(QStringLiteral("NanumGothic"), 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    const QString programDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    brimlo::gui::SingleInstance instance;
    switch (instance.acquire()) {
    case brimlo::gui::SingleInstance::Result::AlreadyRunning:
        brimlo::gui::Dialogs::information(nullptr, QStringLiteral("이미 프로그램이 실행 중 입니다."));
        return 0;
    case brimlo::gui::SingleInstance::Result::Failed:
        return 0;
    case brimlo::gui::SingleInstance::Result::First:
        break;
    }

    brimlo::settings_qt::QtSettingsBackend settings;
    brimlo::gui::ProgramOptions options;
    options.programDir = programDir;
    options.settings = &settings;
    brimlo::gui::Composition program(options);
    QObject::connect(&instance, &brimlo::gui::SingleInstance::raiseRequested, &program.tray(),
                     &brimlo::gui::TrayController::restoreFromTray);
    program.start();
    return app.exec();
}
