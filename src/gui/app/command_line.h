#pragma once

#include <QString>
#include <QStringList>

namespace brimlo::gui {

// What the command line asks for. Read before the window system is
// touched, so --version and --help work without a display.
struct CommandLine {
    // Set when the program ends here: 0 after --version or --help, 2 for a
    // command line it does not understand.
    bool exitNow = false;
    int exitCode = 0;
    // For standard output (help, version) and standard error (mistakes).
    QString out;
    QString err;
    // --log-file: the local log's file instead of the usual one.
    QString logFile;
    // --server: a dotted IPv4 address used for this run only.
    QString server;
};

// `arguments` as the program got them, the program's name first.
CommandLine parseCommandLine(const QStringList& arguments, const QString& version);

} // namespace brimlo::gui
