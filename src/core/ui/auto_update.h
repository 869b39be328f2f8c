#pragma once

#include "base/config.h"
#include "base/program_port.h"
#include "base/settings_store.h"

#include <functional>
#include <string>

namespace brimlo::ui {

// The updater's file names next to the program.
#ifdef _WIN32
inline constexpr const char* kUpdaterName = "AutoUpdate.exe";
inline constexpr const char* kNewUpdaterName = "Auto.exe";
#else
inline constexpr const char* kUpdaterName = "AutoUpdate";
inline constexpr const char* kNewUpdaterName = "Auto";
#endif

// Hands the program over to the outside updater and, on the next start,
// installs what it downloaded.
class AutoUpdate {
public:
    // `programDir` holds the updater we ship and ends in a path separator.
    // `wait` sleeps the given milliseconds (tests pass one that only
    // records). `updateDir` (empty: `programDir`) is where the updater works
    // and downloads, and where the next start looks for what it fetched: an
    // installed program's own folders may not be writable.
    AutoUpdate(base::Config& config, base::SettingsStore& settings, base::ProgramPort& program, std::string programDir,
               std::function<void(int ms)> wait = {}, std::string updateDir = {});

    // Marks the update as pending and starts the updater in the update
    // folder: a newer updater left there by an earlier update, else ours.
    // 0 when it was started; 2079 (reported by the caller) when it could not
    // be.
    int StartUpdater();

    // Finishes a pending update ("New App Download" 1): resets the first
    // Agent address and port, marks the update done, moves downloaded
    // resources into their folders below the update folder and swaps in a
    // new updater there. Does nothing for any other value.
    void FinishUpdate();

private:
    void moveMatching(const char* extension, const char* folder);

    base::Config& m_config;
    base::SettingsStore& m_settings;
    base::ProgramPort& m_program;
    std::string m_programDir;
    std::function<void(int)> m_wait;
    std::string m_updateDir;
};

} // namespace brimlo::ui
