// A QApplication around the widget tests. Every run gets its own runtime
// and configuration folders, and message boxes close by themselves.
#include "common/dialogs.h"
#include "support/temp_dir.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    brimlo::test::TempDir home;
    std::filesystem::create_directories(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    unsetenv("BRIMLO_SPLASH_MS");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    brimlo::gui::Dialogs::setAutoClose(0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
