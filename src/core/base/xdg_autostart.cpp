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
// Desktop-entry Exec values quote arguments with double quotes and escape
// the characters that are special inside them.
std::string quoteExec(const std::string& path) {
    std::string out = "\"";
    for (char ch : path) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            out += '\\';
        out += ch;
    }
    out += '"';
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
            << "Exec=" << quoteExec(m_program.string()) << "\n"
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
