// The real program's command line, read before any display is opened.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// code is -1 when the program timed out or did not exit normally, so it never equals an expected 0
// or 2.
struct Outcome {
    int code;
    QString out;
    QString err;
};

// Starts the built executable with the given arguments in a copy of the current environment and
// collects both output streams after it exits.
Outcome runBrimlo(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display at all: the answers must not need one.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // Pinning the platform to xcb while both display variables are gone means no window system can
    // be reached, so only option handling that finishes first can produce the expected output.
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BRIMLO_EXECUTABLE), arguments);
    // After 30 seconds the process is killed and reaped so it cannot outlive the test, and an
    // empty -1 outcome is reported.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, {}};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

TEST(CommandLine, AnswersAndMistakes) {
    // Built from a string-literal macro, so the expected line is fixed when the test is compiled.
    const QString version = QStringLiteral("brimlo " BRIMLO_VERSION "\n");
    const struct {
        QStringList arguments;
        int code;
        QString inOut; // part of standard output ("" expects none)
        QString inErr; // part of standard error ("" expects none)
    } cases[] = {
        {{"--version"}, 0, version, ""},
        {{"-v"}, 0, version, ""},
        {{"--help"}, 0, "--server <address>", ""},
        {{"-h"}, 0, "--log-file <file>", ""},
        {{"--bogus"}, 2, "", "Unknown option 'bogus'"},
        {{"-x"}, 2, "", "Unknown option 'x'"},
        {{"--server", "example.org"}, 2, "", "--server needs an IPv4 address"},
        {{"--server", "1.2.3"}, 2, "", "--server needs an IPv4 address"},
        {{"--server"}, 2, "", "Missing value after '--server'"},
        {{"--log-file", ""}, 2, "", "--log-file needs a file name"},
        {{"stray"}, 2, "", "unexpected argument 'stray'"},
    };
    // Each row runs a fresh process; what names the arguments in every failure message.
    for (const auto& c : cases) {
        const Outcome r = runBrimlo(c.arguments);
        const QString what = c.arguments.join(' ');
        EXPECT_EQ(r.code, c.code) << what.toStdString() << " " << r.err.toStdString();
        // An empty expectation means that stream must be empty, not that it goes unchecked.
        if (c.inOut.isEmpty())
            EXPECT_TRUE(r.out.isEmpty()) << what.toStdString() << ": " << r.out.toStdString();
        else
            EXPECT_TRUE(r.out.contains(c.inOut)) << what.toStdString() << ": " << r.out.toStdString();
        if (c.inErr.isEmpty())
            EXPECT_TRUE(r.err.isEmpty()) << what.toStdString() << ": " << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.contains(c.inErr)) << what.toStdString() << ": " << r.err.toStdString();
        // A mistake says where to look.
        if (c.code == 2)
            EXPECT_TRUE(r.err.contains("--help")) << what.toStdString();
    }
    // The window system's own options stay out of the help text.
    const Outcome help = runBrimlo({"--help"});
    // Checks that the help text does not mention Qt's platform option and begins with the usage
    // line naming the executable.
    EXPECT_FALSE(help.out.contains("platform")) << help.out.toStdString();
    EXPECT_TRUE(help.out.startsWith("Usage: " BRIMLO_EXECUTABLE " [options]")) << help.out.toStdString();
}
