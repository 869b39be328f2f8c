/*
 * Turns the program's arguments into a CommandLine, before any application object exists. A
 * QCommandLineParser knows the help and version options, --log-file and --server. Qt's own
 * window-system options are also added, hidden from help, so that parsing accepts them. Help,
 * version and any usage mistake set exitNow, and each puts ready-made text in out or err.
 */
#include "app/command_line.h"

#include "base/server_override.h"

#include <QCommandLineParser>

namespace brimlo::gui {

namespace {

// The window system's own options, which QApplication takes off the command
// line after we have read it: accepted here and kept out of --help.
struct QtOption {
    // Whether the option is followed by a value, as in "-platform xcb".
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},
    {"qwindowicon", true},     {"icon", true},
    {"qwindowtitle", true},    {"title", true},
    {"display", true},         {"name", true},
    {"session", true},         {"style", true},
    {"stylesheet", true},      {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

} // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& version) {
    CommandLine result;
    QCommandLineParser parser;
    // Qt's own options have one dash and whole words ("-platform xcb").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Brimlo (브림로), the Velmora marketplace messenger."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption showVersion = parser.addVersionOption();
    const QCommandLineOption logFile(QStringLiteral("log-file"),
                                     QStringLiteral("Write the local log to <file> instead of "
                                                    "$XDG_STATE_HOME/Brimlo/brimlo.log."),
                                     QStringLiteral("file"));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("Use the server at <address> (IPv4) for this run only; the "
                                                   "stored settings keep their addresses."),
                                    QStringLiteral("address"));
    parser.addOption(logFile);
    parser.addOption(server);
    // Without these, a Qt option would count as an unknown option and make parse() fail.
    for (const QtOption& o : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(o.name), QString(),
                                  o.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // An empty list still gives a name for the messages below.
    const QString program = arguments.isEmpty() ? QStringLiteral("brimlo") : arguments.first();
    // Each usage mistake ends the program with code 2, and its text names the problem and the help
    // option.
    auto mistake = [&](const QString& what) {
        result.exitNow = true;
        result.exitCode = 2;
        result.err = QStringLiteral("brimlo: %1\nTry '%2 --help' for the options.\n").arg(what, program);
        return result;
    };
    // Covers unknown options and missing values, using the parser's own wording.
    if (!parser.parse(arguments))
        return mistake(parser.errorText());
    // --help-all is looked up by name because no option object for it is kept here.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.exitNow = true;
        // Read before any application object exists, the parser cannot name
        // the program itself.
        result.out = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
        return result;
    }
    if (parser.isSet(showVersion)) {
        result.exitNow = true;
        result.out = QStringLiteral("brimlo %1\n").arg(version);
        return result;
    }
    // The program takes no positional arguments, so the first one is reported.
    if (!parser.positionalArguments().isEmpty())
        return mistake(QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(server)) {
        // Surrounding spaces are trimmed before the IPv4 check, but the message quotes the value
        // as it was given.
        result.server = parser.value(server).trimmed();
        if (!base::isIpv4Address(result.server.toStdString()))
            return mistake(QStringLiteral("--server needs an IPv4 address such as 127.0.0.1, not '%1'.")
                               .arg(parser.value(server)));
    }
    if (parser.isSet(logFile)) {
        // "--log-file=" is accepted by the parser with an empty value, so an empty value is
        // refused here.
        result.logFile = parser.value(logFile);
        if (result.logFile.isEmpty())
            return mistake(QStringLiteral("--log-file needs a file name."));
    }
    return result;
}

} // namespace brimlo::gui
