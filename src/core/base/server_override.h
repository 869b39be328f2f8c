#pragma once

#include "base/settings_backend.h"

#include <string>
#include <string_view>

namespace brimlo::base {

// Whether `text` is a dotted IPv4 address, the only kind the server lists
// hold.
bool isIpv4Address(std::string_view text);

// The stored settings seen through a one-off server address (the --server
// option): every server list and the time-stamp authority name that
// address, and what the program would write to them, a configuration the
// server sends included, stays in memory for this run. Everything else
// passes through, so the stored settings keep their addresses for the next
// ordinary start.
class ServerOverride : public SettingsBackend {
public:
    ServerOverride(SettingsBackend& stored, std::string address);

    std::optional<int> readInt(std::string_view name) override;
    std::optional<std::string> readText(std::string_view name) override;
    std::optional<std::vector<unsigned char>> readBinary(std::string_view name) override;
    bool writeInt(std::string_view name, int value) override;
    bool writeText(std::string_view name, std::string_view value) override;
    bool writeBinary(std::string_view name, const std::vector<unsigned char>& value) override;

    // The names kept in memory: the lists' counts and entries, "TSA IP" and
    // "Config Date" (a stored date would tell the server that the stored
    // lists were already up to date).
    static bool isServerSetting(std::string_view name);

private:
    SettingsBackend& m_stored;
    MemorySettingsBackend m_run;
};

} // namespace brimlo::base
