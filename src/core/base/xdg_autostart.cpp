#include "base/xdg_autostart.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace brimlo::base {

XdgAutoStart::XdgAutoStart(std::filesystem::path autostartDir, std::filesystem::path programPath)
    : m_dir(std::move(autostartDir)), m_program(std::move(programPath)) {}

std::filesystem::path XdgAutoStart::defaultDir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "autostart";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "autostart";
    return {};
}

namespace {
// An Exec value is read in two passes, so it is written in two. First the
// command-line quoting: the path in double quotes, with the double quote,
// backtick, dollar sign and backslash each behind a backslash, and a percent
// sign doubled so that it is not taken for a field code. Then the escaping
// that every string value of the file gets, which doubles each backslash
// again and spells out control characters. So one backslash in the path
// becomes four in the file, and a dollar sign becomes two backslashes and
// the dollar sign.
std::string quoteExecArgument(const std::string& argument) {
    std::string out = "\"";
    for (char ch : argument) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            out += '\\';
        else if (ch == '%')
            out += '%';
        out += ch;
    }
    out += '"';
    return out;
}

std::string escapeStringValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += ch;
        }
    }
    return out;
}
} // namespace

void XdgAutoStart::setAutoStart(bool on) {
    if (m_dir.empty())
        return;
    std::error_code ec;
    if (!on) {
        std::filesystem::remove(entryPath(), ec);
        return;
    }
    std::filesystem::create_directories(m_dir, ec);
    std::filesystem::path tmp = entryPath();
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out)
            return;
        out << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=Brimlo\n"
            << "Name[ko]=브림로\n"
            << "Exec=" << escapeStringValue(quoteExecArgument(m_program.string())) << "\n"
            << "Terminal=false\n"
            << "X-GNOME-Autostart-enabled=true\n";
        if (!out)
            return;
    }
    std::filesystem::rename(tmp, entryPath(), ec);
    if (ec)
        std::filesystem::remove(tmp, ec);
}

} // namespace brimlo::base
