#include "base/install_layout.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace brimlo;

TEST(InstallLayout, InstalledPrefixUsesLibAndShareAndTheMembersUpdateFolder) {
    test::TempDir t;
    t.write("prefix/bin/brimlo", "");
    t.write("prefix/share/brimlo/Images/brimlo_32.png", "");
    const std::string p = t.path().string() + "/prefix/";
    base::InstallLayout l = base::findInstallLayout(t.path() / "prefix" / "bin", t.path() / "data");
    EXPECT_TRUE(l.installed);
    EXPECT_EQ(l.resourceDir, p + "share/brimlo/");
    EXPECT_EQ(l.libraryDir, p + "lib/brimlo/");
    EXPECT_EQ(l.updateDir, t.path().string() + "/data/");

    // The same prefix moved elsewhere is found just the same.
    std::filesystem::rename(t.path() / "prefix", t.path() / "moved");
    l = base::findInstallLayout(t.path() / "moved" / "bin", t.path() / "data");
    EXPECT_TRUE(l.installed);
    EXPECT_EQ(l.resourceDir, t.path().string() + "/moved/share/brimlo/");
}

TEST(InstallLayout, BuildTreeKeepsEverythingNextToTheProgram) {
    struct Case {
        const char* exeDir;
        const char* picture; // makes the folder look installed or not
    } cases[] = {
        {"build/src/gui", "build/src/gui/Images/brimlo_32.png"},
        // A build folder named bin is no prefix without share/brimlo.
        {"tree/bin", "tree/bin/Images/brimlo_32.png"},
        // Pictures in a share/brimlo beside a folder not called bin.
        {"other/gui", "other/share/brimlo/Images/brimlo_32.png"},
    };
    for (const Case& c : cases) {
        test::TempDir t;
        t.write(c.picture, "");
        const base::InstallLayout l = base::findInstallLayout(t.path() / c.exeDir, t.path() / "data");
        const std::string dir = (t.path() / c.exeDir).string() + "/";
        EXPECT_FALSE(l.installed) << c.exeDir;
        EXPECT_EQ(l.resourceDir, dir) << c.exeDir;
        EXPECT_EQ(l.libraryDir, dir) << c.exeDir;
        EXPECT_EQ(l.updateDir, dir) << c.exeDir;
    }
}
