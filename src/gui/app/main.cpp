// brimlo: the desktop messenger.
#include "app/command_line.h"
#include "app/composition.h"
#include "app/single_instance.h"
#include "app/tray_controller.h"
#include "base/install_layout.h"
#include "base/server_override.h"
#include "common/dialogs.h"
#include "local_log/local_log.h"
#include "qt_settings_backend.h"

#include <QApplication>
#include <QFont>

#include <csignal>
#include <cstdio>
#include <memory>

#ifndef BRIMLO_VERSION
#define BRIMLO_VERSION "0"
#endif

int main(int argc, char** argv) {
    // A peer that closes while we write must end that exchange with an
    // error, not the program.
    std::signal(SIGPIPE, SIG_IGN);

    // Read before QApplication, which needs a display: --version and --help
    // answer on a machine without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const brimlo::gui::CommandLine commandLine =
        brimlo::gui::parseCommandLine(arguments, QStringLiteral(BRIMLO_VERSION));
    if (commandLine.exitNow) {
        std::fputs(commandLine.out.toLocal8Bit().constData(), stdout);
        std::fputs(commandLine.err.toLocal8Bit().constData(), stderr);
        return commandLine.exitCode;
    }

    // Qt::AA_ShareOpenGLContexts is set by the web module's loader, not
    // here: set before the application exists, it makes Qt create an OpenGL
    // context at once, which loads the GL driver (Mesa and LLVM on a plain X
    // server) at every start and doubles the time to the login layout.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brimlo"));
    QCoreApplication::setApplicationName(QStringLiteral("Brimlo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRIMLO_VERSION));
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

    // Resources, libraries and the updater are found from where this
    // executable is: the build tree, an installed prefix or a moved one.
    const brimlo::base::InstallLayout layout = brimlo::base::findInstallLayout(
        QCoreApplication::applicationDirPath().toStdString(), brimlo::base::memberDataDir());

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

    brimlo::local_log::LocalLog localLog(commandLine.logFile.isEmpty()
                                             ? brimlo::local_log::LocalLog::defaultPath()
                                             : std::filesystem::path(commandLine.logFile.toStdString()));

    brimlo::settings_qt::QtSettingsBackend storedSettings;
    std::unique_ptr<brimlo::base::ServerOverride> oneOffServer;
    if (!commandLine.server.isEmpty())
        oneOffServer = std::make_unique<brimlo::base::ServerOverride>(storedSettings, commandLine.server.toStdString());
    brimlo::gui::ProgramOptions options;
    options.programDir = QString::fromStdString(layout.resourceDir);
    options.updaterDir = QString::fromStdString(layout.libraryDir);
    options.updateDir = QString::fromStdString(layout.updateDir);
    options.settings = oneOffServer ? static_cast<brimlo::base::SettingsBackend*>(oneOffServer.get())
                                    : static_cast<brimlo::base::SettingsBackend*>(&storedSettings);
    options.localLog = &localLog;
    brimlo::gui::Composition program(options);
    QObject::connect(&instance, &brimlo::gui::SingleInstance::raiseRequested, &program.tray(),
                     &brimlo::gui::TrayController::restoreFromTray);
    program.start();
    return app.exec();
}
