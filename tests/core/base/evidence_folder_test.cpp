/*
 * Tests where the evidence folder is placed and how it is created. evidenceFolderPath picks its
 * root by precedence: a non-empty windir gives windir/EvidenceFile. Otherwise an absolute
 * XDG_DATA_HOME gives Brimlo/EvidenceFile under it, and otherwise
 * HOME/.local/share/Brimlo/EvidenceFile is used. ensureEvidenceFolder makes the folder and its
 * missing parents with mode 0700, narrows an existing folder, and refuses a symlink or file in its
 * place. EnvGuard sets the three variables for one test, and TempDir gives each test its own
 * folder.
 */
#include "base/evidence_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace brimlo;

namespace {

// Sets the three variables the folder depends on for one test and puts the
// old values back afterwards.
class EnvGuard {
public:
    // Each variable is saved and then set in turn; nullopt unsets it instead of setting it empty.
    EnvGuard(std::optional<std::string> windir, std::optional<std::string> xdgData, std::optional<std::string> home) {
        set("windir", windir);
        set("XDG_DATA_HOME", xdgData);
        set("HOME", home);
    }
    ~EnvGuard() {
        // Puts each variable back as it was: reset to its old value, or unset when it had none
        // before.
        for (auto& [name, value] : m_saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    // The old value is read before the change, so the destructor restores the state from before
    // the test and not the test's own value.
    void set(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

unsigned modeOf(const std::filesystem::path& p) {
    struct stat st {};
    // lstat reports a symlink itself rather than its target. The 07777 mask keeps the permission,
    // setuid, setgid and sticky bits. A missing path gives 0, which fails any mode comparison.
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct RootCase {
    const char* name;
    std::optional<std::string> windir, xdgData, home;
    std::string expected; // relative to the temp folder, or "" for an error
};

class EvidenceFolderRoot : public testing::TestWithParam<RootCase> {};

TEST_P(EvidenceFolderRoot, NamesTheFolderByPrecedence) {
    test::TempDir tmp;
    // Values starting with '@' become paths under the temp folder: "@data" becomes tmp/data.
    // Nullopt, empty and relative values pass through unchanged, so the cases can test an unset,
    // empty or relative variable.
    auto fill = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
        if (!v || v->empty() || (*v)[0] != '@')
            return v;
        return (tmp.path() / v->substr(1)).string();
    };
    const RootCase& c = GetParam();
    EnvGuard env(fill(c.windir), fill(c.xdgData), fill(c.home));
    base::EvidenceFolder folder = base::evidenceFolderPath();
    // An empty expected path means the lookup must fail: the result tests false and carries a
    // non-empty error message.
    if (c.expected.empty()) {
        EXPECT_FALSE(folder);
        EXPECT_FALSE(folder.error.empty());
    } else {
        EXPECT_EQ(folder.path, tmp.path() / c.expected) << folder.error;
    }
}

// '@' stands for the test's temporary folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, EvidenceFolderRoot,
    testing::Values(
        RootCase{"windirWins", "@win", "@data", "@home", "win/EvidenceFile"},
        RootCase{"emptyWindirIsUnset", "", "@data", "@home", "data/Brimlo/EvidenceFile"},
        RootCase{"xdgDataHome", std::nullopt, "@data", "@home", "data/Brimlo/EvidenceFile"},
        RootCase{"relativeXdgIgnored", std::nullopt, "rel/data", "@home", "home/.local/share/Brimlo/EvidenceFile"},
        RootCase{"homeDefault", std::nullopt, std::nullopt, "@home", "home/.local/share/Brimlo/EvidenceFile"},
        RootCase{"relativeWindirRefused", "rel/win", "@data", "@home", ""},
        RootCase{"nothingSet", std::nullopt, std::nullopt, std::nullopt, ""}),
    [](const testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

TEST(EvidenceFolder, IsCreatedPrivateWithItsParents) {
    test::TempDir tmp;
    // Only XDG_DATA_HOME is set, and tmp/a/b does not exist yet. Every missing level down to
    // EvidenceFile must be created, and both Brimlo and EvidenceFile must end up at 0700.
    EnvGuard env(std::nullopt, (tmp.path() / "a" / "b").string(), std::nullopt);
    base::EvidenceFolder folder = base::ensureEvidenceFolder();
    ASSERT_TRUE(folder) << folder.error;
    EXPECT_EQ(folder.path, tmp.path() / "a" / "b" / "Brimlo" / "EvidenceFile");
    EXPECT_EQ(modeOf(folder.path), 0700u);
    EXPECT_EQ(modeOf(tmp.path() / "a" / "b" / "Brimlo"), 0700u);
}

TEST(EvidenceFolder, AnExistingOpenFolderIsNarrowedAndKeepsItsFiles) {
    test::TempDir tmp;
    // The folder already exists at 0755 and holds a file. Because windir is the temp folder, it is
    // exactly the evidence folder.
    tmp.write("EvidenceFile/120000.avi", "x");
    ::chmod((tmp.path() / "EvidenceFile").c_str(), 0755);
    EnvGuard env(tmp.path().string(), std::nullopt, std::nullopt);
    base::EvidenceFolder folder = base::ensureEvidenceFolder();
    ASSERT_TRUE(folder) << folder.error;
    EXPECT_EQ(modeOf(folder.path), 0700u);
    EXPECT_EQ(tmp.read("EvidenceFile/120000.avi"), "x");
}

TEST(EvidenceFolder, ALinkOrFileInItsPlaceIsRefused) {
    test::TempDir tmp;
    std::filesystem::create_directory(tmp.path() / "elsewhere");
    ::chmod((tmp.path() / "elsewhere").c_str(), 0755);
    std::filesystem::create_directory(tmp.path() / "linked");
    // linked/EvidenceFile is a directory symlink to elsewhere, and plain/EvidenceFile is a regular
    // file; both are refused with "not a folder".
    std::filesystem::create_directory_symlink(tmp.path() / "elsewhere", tmp.path() / "linked" / "EvidenceFile");
    tmp.write("plain/EvidenceFile", "not a folder");
    for (const char* root : {"linked", "plain"}) {
        // The guard is scoped to one loop pass, so the environment is restored before the next
        // root is tried.
        EnvGuard env((tmp.path() / root).string(), std::nullopt, std::nullopt);
        base::EvidenceFolder folder = base::ensureEvidenceFolder();
        EXPECT_FALSE(folder) << root;
        EXPECT_NE(folder.error.find("not a folder"), std::string::npos) << folder.error;
    }
    // The link's target is someone else's business: left as it was.
    EXPECT_EQ(modeOf(tmp.path() / "elsewhere"), 0755u);
}

} // namespace
