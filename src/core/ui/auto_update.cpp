#include "ui/auto_update.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace brimlo::ui {

AutoUpdate::AutoUpdate(base::Config& config, base::SettingsStore& settings, base::ProgramPort& program,
                       std::string programDir, std::function<void(int)> wait, std::string updateDir)
    : m_config(config), m_settings(settings), m_program(program), m_programDir(std::move(programDir)),
      m_wait(std::move(wait)), m_updateDir(updateDir.empty() ? m_programDir : std::move(updateDir)) {}

int AutoUpdate::StartUpdater() {
    int previous = m_config.newAppDownload;
    m_settings.SaveSetting("New App Download", 1);
    m_config.newAppDownload = 1;
    // The updater downloads into its working folder; one of the member's
    // own when the program sits in a prefix it may not write to.
    std::error_code ec;
    fs::create_directories(m_updateDir, ec);
    fs::path updater = fs::path(m_updateDir) / kUpdaterName;
    if (!fs::is_regular_file(updater, ec))
        updater = fs::path(m_programDir) / kUpdaterName;
    if (m_program.startProgram(updater.string(), m_updateDir))
        return 0;
    // Nothing was handed over: leaving the mark would make the next start
    // reset the configured Agent address for an update that never ran.
    m_settings.SaveSetting("New App Download", previous == 0 ? 9 : previous);
    m_config.newAppDownload = previous == 0 ? 9 : previous;
    return 2079;
}

namespace {

bool hasExtension(const fs::path& p, const char* extension) {
    std::string ext = p.extension().string();
    std::string want = std::string(".") + extension;
    if (ext.size() != want.size())
        return false;
    // The updater comes from a platform whose file names ignore case.
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(ext[i])) != want[i])
            return false;
    return true;
}

} // namespace

void AutoUpdate::moveMatching(const char* extension, const char* folder) {
    std::error_code ec;
    fs::path dir(m_updateDir);
    fs::path target = dir / folder;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (it->is_regular_file(fe) && hasExtension(it->path(), extension))
            found.push_back(it->path());
    }
    if (found.empty())
        return;
    fs::create_directories(target, ec);
    // Failures are not reported: a resource left behind only means an older
    // picture or sound stays in use.
    for (const auto& p : found) {
        std::error_code me;
        fs::rename(p, target / p.filename(), me);
    }
}

void AutoUpdate::FinishUpdate() {
    if (m_config.newAppDownload != 1)
        return;
    // 1. The updater may have come with a different server; start from the
    //    built-in one, the first cycle configures the rest.
    m_config.agent.entries[0] = base::builtinServerAddress();
    if (m_config.agent.count < 1)
        m_config.agent.count = 1;
    m_config.agentPort = 9290;
    m_settings.SaveSetting("Agent0 IP", base::builtinServerAddress());
    m_settings.SaveSetting("Agent Port", 9290);
    // 2. Marked done before the moves so that a crash among them never
    //    repeats the hand-over.
    m_config.newAppDownload = 9;
    m_settings.SaveSetting("New App Download", 9);
    // 3.
    moveMatching("wav", "Sound");
    moveMatching("htm", "HTML");
    moveMatching("html", "HTML");
    for (const char* ext : {"jpg", "gif", "bmp", "swf"})
        moveMatching(ext, "Images");
    // 4. The running updater could not replace itself; it left the new copy.
    fs::path fresh = fs::path(m_updateDir) / kNewUpdaterName;
    if (!std::ifstream(fresh, std::ios::binary).is_open())
        return;
    if (m_wait)
        m_wait(1000);
    std::error_code ec;
    fs::remove(fs::path(m_updateDir) / kUpdaterName, ec);
    if (m_wait)
        m_wait(1000);
    fs::rename(fresh, fs::path(m_updateDir) / kUpdaterName, ec);
}

} // namespace brimlo::ui
