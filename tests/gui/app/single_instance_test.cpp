// Two real copies of the program under one user.
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>

namespace {

// Profile gives both copies in a test one shared runtime folder and one shared config folder, so
// they compete for the same lock while staying apart from the user's own folders; the BRIMLO_
// variables ask for the marker line that waitForLoginLayout reads and set the splash and dialog
// auto-close timings to 0.
struct Profile {
    Profile() {
        std::filesystem::create_directories(dir / "run");
        // owner_all replaces every permission bit, leaving the runtime folder readable, writable
        // and searchable by its owner only, which is the mode Qt expects for XDG_RUNTIME_DIR.
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "run").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("BRIMLO_PRINT_LOGIN_SHOWN", "1");
        env.insert("BRIMLO_SPLASH_MS", "0");
        env.insert("BRIMLO_DIALOG_AUTOCLOSE_MS", "0");
    }
    brimlo::test::TempDir dir;
    QProcessEnvironment env;
};

void startProgram(QProcess& p, const Profile& profile) {
    p.setProcessEnvironment(profile.env);
    p.start(QStringLiteral(BRIMLO_EXECUTABLE), {});
    p.waitForStarted(10000);
}

// Waits for the line the program prints once its login layout is shown.
bool waitForLoginLayout(QProcess& p) {
    QByteArray out;
    // Polls at most 100 times with 100 ms waits, about 10 s in all, and stops early once the
    // process is no longer running; output builds up in out, so a marker split across two reads is
    // still found.
    for (int i = 0; i < 100 && p.state() == QProcess::Running; ++i) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
        if (out.contains("BRIMLO_LOGIN_LAYOUT_SHOWN"))
            return true;
    }
    return false;
}

void stop(QProcess& p) {
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

TEST(SingleInstance, SecondStartIsRefusedAndTheFirstStays) {
    Profile profile;
    QProcess first;
    startProgram(first, profile);
    ASSERT_TRUE(waitForLoginLayout(first)) << first.readAllStandardError().toStdString();

    QProcess second;
    startProgram(second, profile);
    // The refused copy must end on its own, exit normally with code 0, print the refusal on stderr
    // and never print the login marker.
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(
        QString::fromUtf8(second.readAllStandardError()).contains(QStringLiteral("이미 프로그램이 실행 중 입니다.")));
    EXPECT_FALSE(second.readAllStandardOutput().contains("BRIMLO_LOGIN_LAYOUT_SHOWN"));

    // waitForFinished(300) returning false shows the first copy is still alive 300 ms after the
    // refusal.
    EXPECT_FALSE(first.waitForFinished(300));
    EXPECT_EQ(first.state(), QProcess::Running);
    stop(first);
}

TEST(SingleInstance, ALockLeftByAKilledCopyIsTakenOver) {
    Profile profile;
    QProcess first;
    startProgram(first, profile);
    ASSERT_TRUE(waitForLoginLayout(first));
    // SIGKILL: no chance to remove the lock file.
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    // Waiting for the killed copy to be reaped means the lock file left behind belongs to a
    // process that no longer exists.
    ASSERT_TRUE(first.waitForFinished(5000));

    QProcess next;
    startProgram(next, profile);
    // The login marker from the new copy shows that the dead copy's lock was taken over and not
    // counted as a running copy.
    EXPECT_TRUE(waitForLoginLayout(next)) << next.readAllStandardError().toStdString();
    stop(next);
}
