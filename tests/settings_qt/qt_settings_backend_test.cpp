/*
 * Tests QtSettingsBackend, which keeps named integer, text and binary values in an INI-style file
 * under a [Settings] section. The default constructor places the file at Brimlo/Brimlo.conf under
 * the configuration home, and the other constructor takes a given path. Values written by one
 * instance must be read back by a new one. Missing or mistyped values read as std::nullopt. A
 * fresh SettingsStore load must write its defaults into the file, and a write that cannot reach
 * the disk must return false.
 */
#include "qt_settings_backend.h"

#include "base/settings_store.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "text/cp949.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using brimlo::settings_qt::QtSettingsBackend;
namespace text = brimlo::text;

namespace {
// The default constructor's file lives under XDG_CONFIG_HOME, which must be
// set before Qt first looks it up; main() points it into this folder.
brimlo::test::TempDir* g_home = nullptr;

std::string fileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}
} // namespace

// The inner block ends the backend's life before the file is read, so the checks see what it left
// on disk.
TEST(QtSettingsBackend, DefaultProfileLivesInTheBrimloFileUnderSettings) {
    {
        QtSettingsBackend backend;
        EXPECT_TRUE(backend.writeInt("Cycle Time", 20000));
        EXPECT_EQ(backend.fileName().toStdString(), (g_home->path() / "Brimlo" / "Brimlo.conf").string());
    }
    const std::string content = fileText(QString::fromStdString((g_home->path() / "Brimlo" / "Brimlo.conf").string()));
    EXPECT_NE(content.find("[Settings]"), std::string::npos) << content;
    EXPECT_NE(content.find("20000"), std::string::npos) << content;
}

TEST(QtSettingsBackend, ValuesSurviveANewInstance) {
    brimlo::test::TempDir dir;
    const QString path = QString::fromStdString((dir / "s.conf").string());
    const std::string idCp949 = text::toCp949("브림로회원");
    // Holds bytes that are not valid text on their own (0x00, 0x80, 0xFF), so the round trip tests
    // binary storage rather than text.
    const std::vector<unsigned char> blob{44, 0, 0, 0, 0xFF, 0x80, 0x00, 0x7F};
    {
        QtSettingsBackend w(path);
        EXPECT_TRUE(w.writeInt("Save Id", 9));
        EXPECT_TRUE(w.writeInt("Negative", -5));
        EXPECT_TRUE(w.writeText("User ID", idCp949));
        EXPECT_TRUE(w.writeText("Empty", ""));
        EXPECT_TRUE(w.writeBinary("WindowPos", blob));
    }
    QtSettingsBackend r(path);
    EXPECT_EQ(r.readInt("Save Id"), 9);
    EXPECT_EQ(r.readInt("Negative"), -5);
    EXPECT_EQ(r.readText("User ID"), idCp949);
    EXPECT_EQ(r.readText("Empty"), std::string());
    EXPECT_EQ(r.readBinary("WindowPos"), blob);
    // The file keeps texts readable: UTF-8, not CP949 bytes.
    const std::string content = fileText(path);
    EXPECT_NE(content.find("브림로회원"), std::string::npos) << content;
    EXPECT_EQ(content.find(idCp949), std::string::npos);
}

TEST(QtSettingsBackend, MissingAndMistypedValuesReadAsMissing) {
    brimlo::test::TempDir dir;
    // Cycle%20Time is how the file spells the key "Cycle Time", so that line tests a value that is
    // not a number rather than a missing key. 99999999999 is above the 32-bit int maximum of
    // 2147483647, and abc is text, not binary.
    dir.write("s.conf", "[Settings]\nCycle%20Time=fast\nHuge=99999999999\nName=abc\n");
    QtSettingsBackend r(QString::fromStdString((dir / "s.conf").string()));
    EXPECT_EQ(r.readInt("Nothing"), std::nullopt);
    EXPECT_EQ(r.readText("Nothing"), std::nullopt);
    EXPECT_EQ(r.readBinary("Nothing"), std::nullopt);
    EXPECT_EQ(r.readInt("Cycle Time"), std::nullopt);
    EXPECT_EQ(r.readInt("Huge"), std::nullopt);
    EXPECT_EQ(r.readBinary("Name"), std::nullopt);
    EXPECT_EQ(r.readText("Name"), std::string("abc"));
}

// An empty file with a real SettingsStore on top: LoadSettings must write out its defaults, and a
// second backend confirms they reached the file.
TEST(QtSettingsBackend, FreshProfileLoadedByTheStoreIsWrittenToTheFile) {
    brimlo::test::TempDir dir;
    const QString path = QString::fromStdString((dir / "s.conf").string());
    brimlo::base::Config config;
    brimlo::test::FakeAutoStart autoStart;
    brimlo::test::FakeSettingsView view;
    {
        QtSettingsBackend backend(path);
        brimlo::base::SettingsStore store(backend, config, autoStart, view);
        store.LoadSettings();
    }
    QtSettingsBackend again(path);
    EXPECT_EQ(again.readInt("Save Run"), 1);
    EXPECT_EQ(again.readInt("First Start"), 1);
    EXPECT_EQ(again.readInt("Cycle Time"), 20000);
    EXPECT_EQ(again.readInt("MsgBox IdleTime"), 4000);
    EXPECT_EQ(again.readText("Capture Combo Key"), std::string("Function"));
    EXPECT_EQ(again.readText("Agent0 IP"), std::string(brimlo::base::builtinServerAddress()));
}

TEST(QtSettingsBackend, UnwritableFileReportsFailure) {
    brimlo::test::TempDir dir;
    // A folder where the file should be: nothing can be written there, by
    // root either.
    std::filesystem::create_directories(dir / "s.conf");
    QtSettingsBackend w(QString::fromStdString((dir / "s.conf").string()));
    // The failure must show in writeInt's return value, not only at a later write.
    EXPECT_FALSE(w.writeInt("Sound", 1));
}

// home must outlive every test because g_home points to it. It stays alive until RUN_ALL_TESTS
// returns. The environment variable is overwritten even when already set, so no test touches the
// real configuration home.
int main(int argc, char** argv) {
    brimlo::test::TempDir home;
    g_home = &home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
