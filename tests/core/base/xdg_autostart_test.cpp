/*
 * Checks the Exec line of the autostart entry by undoing its three layers in reverse order: string
 * escapes first, then the single double-quoted argument, then the doubled percent signs. The
 * result must be exactly the program path. The cases cover spaces, Hangul, percent signs, quotes,
 * shell and control characters. A final test checks that switching autostart off leaves the folder
 * empty.
 */
#include "base/xdg_autostart.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

using namespace brimlo;

namespace {

// Reads an Exec value back the way a session's autostart does: the string
// escapes of the file first, then the double quotes of the command line, then
// the doubled percent signs.
std::string unescapeStringValue(const std::string& value) {
    // A backslash followed by s, n, t, r or backslash becomes that character. A backslash at the
    // very end is kept as it is. Any other escape adds a failure and drops both characters.
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            ADD_FAILURE() << "unknown string escape \\" << value[i] << " in " << value;
        }
    }
    return out;
}

std::string unquoteSingleArgument(const std::string& commandLine) {
    // The whole value must be one argument in double quotes. Only the inner characters are
    // decoded, so "/opt/\"b\"/brimlo" gives /opt/"b"/brimlo.
    if (commandLine.size() < 2 || commandLine.front() != '"' || commandLine.back() != '"') {
        ADD_FAILURE() << "not one quoted argument: " << commandLine;
        return {};
    }
    std::string out;
    for (std::size_t i = 1; i + 1 < commandLine.size(); ++i) {
        char ch = commandLine[i];
        if (ch == '"') {
            ADD_FAILURE() << "unescaped quote inside: " << commandLine;
        } else if (ch == '`' || ch == '$') {
            ADD_FAILURE() << "unescaped " << ch << " inside: " << commandLine;
        } else if (ch == '\\') {
            ch = commandLine[++i];
            if (ch != '"' && ch != '`' && ch != '$' && ch != '\\')
                ADD_FAILURE() << "backslash before " << ch << " in: " << commandLine;
        }
        out += ch;
    }
    return out;
}

std::string expandPercentSigns(const std::string& argument) {
    std::string out;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // Each %% becomes one %: "100%%" gives "100%". A lone % or a % before another character
        // would be a field code and fails.
        if (argument[i] == '%') {
            if (i + 1 == argument.size() || argument[i + 1] != '%')
                ADD_FAILURE() << "field code in: " << argument;
            ++i;
        }
        out += argument[i];
    }
    return out;
}

struct ExecCase {
    const char* name;
    std::string program;
    std::string execLine; // as it must stand in the file
    friend void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.name; }
};

class AutoStartExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(AutoStartExec, WritesTheProgramSoTheSessionStartsThatVeryPath) {
    const ExecCase& c = GetParam();
    test::TempDir dir;
    base::XdgAutoStart autostart(dir.path() / "autostart", c.program);
    autostart.setAutoStart(true);
    ASSERT_TRUE(std::filesystem::exists(autostart.entryPath()));

    std::istringstream file(dir.read("autostart/Brimlo.desktop"));
    std::string line, exec;
    int execLines = 0;
    for (int n = 0; std::getline(file, line); ++n) {
        if (n == 0)
            EXPECT_EQ(line, "[Desktop Entry]");
        // rfind at position 0 is a prefix test; the file must hold exactly one Exec line.
        if (line.rfind("Exec=", 0) == 0) {
            exec = line;
            ++execLines;
        }
    }
    EXPECT_EQ(execLines, 1);
    EXPECT_EQ(exec, c.execLine);
    // substr(5) drops "Exec=", and the layers are undone in the reverse of writing order.
    EXPECT_EQ(expandPercentSigns(unquoteSingleArgument(unescapeStringValue(exec.substr(5)))), c.program);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, AutoStartExec,
    ::testing::Values(
        ExecCase{"Plain", "/opt/brimlo/brimlo", R"(Exec="/opt/brimlo/brimlo")"},
        ExecCase{"Spaces", "/opt/brimlo dir/my brimlo", R"(Exec="/opt/brimlo dir/my brimlo")"},
        ExecCase{"Hangul", "/home/김철수/브림로/brimlo", R"(Exec="/home/김철수/브림로/brimlo")"},
        ExecCase{"Percent", "/opt/100%/brimlo", R"(Exec="/opt/100%%/brimlo")"},
        ExecCase{"PercentLikeFieldCode", "/opt/a%U%f/brimlo", R"(Exec="/opt/a%%U%%f/brimlo")"},
        ExecCase{"DoubleQuotes", R"(/opt/"b"/brimlo)", R"(Exec="/opt/\\"b\\"/brimlo")"},
        ExecCase{"Dollar", "/opt/$HOME/brimlo", R"(Exec="/opt/\\$HOME/brimlo")"},
        ExecCase{"Backtick", "/opt/`id`/brimlo", R"(Exec="/opt/\\`id\\`/brimlo")"},
        ExecCase{"Backslash", R"(/opt/a\b/brimlo)", R"(Exec="/opt/a\\\\b/brimlo")"},
        ExecCase{"BackslashBeforeQuote", R"(/opt/a\"/brimlo)", R"(Exec="/opt/a\\\\\\"/brimlo")"},
        ExecCase{"ShellCharacters", "/opt/it's;a&b|c>d<e~*?#()/brimlo", R"(Exec="/opt/it's;a&b|c>d<e~*?#()/brimlo")"},
        ExecCase{"ControlCharacters", "/opt/a\tb\nc\rd/brimlo", R"(Exec="/opt/a\tb\nc\rd/brimlo")"},
        ExecCase{"Everything", R"(/opt/my 100% "$`\"/brimlo)", R"(Exec="/opt/my 100%% \\"\\$\\`\\\\\\"/brimlo")"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XdgAutoStart, SwitchingOffRemovesTheEntryAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    base::XdgAutoStart autostart(dir.path() / "autostart", "/opt/brimlo/brimlo");
    autostart.setAutoStart(true);
    // Switching on twice must still leave a single entry.
    autostart.setAutoStart(true);
    ASSERT_TRUE(std::filesystem::exists(autostart.entryPath()));
    autostart.setAutoStart(false);
    // Switching off must leave the folder empty: no entry and no temporary file left from the
    // writes.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "autostart"));
}

} // namespace
