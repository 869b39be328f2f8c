#pragma once

#include "base/settings_store.h"

#include <filesystem>

namespace brimlo::base {

// Start with the desktop session: an XDG autostart entry named Brimlo.desktop
// whose Exec is the running program. Failures are ignored, as a missing
// autostart entry must not stop the program.
class XdgAutoStart : public AutoStartPort {
public:
    XdgAutoStart(std::filesystem::path autostartDir, std::filesystem::path programPath);
    void setAutoStart(bool on) override;
    std::filesystem::path entryPath() const { return m_dir / "Brimlo.desktop"; }

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static std::filesystem::path defaultDir();

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_program;
};

} // namespace brimlo::base
