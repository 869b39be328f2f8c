/*
 * Lets one run use a single server address for every server list and for the time-stamp authority,
 * while all other settings pass through to the stored backend. isServerSetting decides by name
 * which side each read and write goes to. The in-memory side is seeded once in the constructor, so
 * each list reads as one entry naming the given address.
 */
#include "base/server_override.h"

#include <arpa/inet.h>

namespace brimlo::base {

namespace {
constexpr std::string_view kLists[] = {"Agent", "Evidence", "Update"};
} // namespace

bool isIpv4Address(std::string_view text) {
    // Text longer than 15 characters cannot be dotted IPv4. The string copy gives inet_pton the
    // terminated text it needs, and only a return of 1 counts as success.
    if (text.empty() || text.size() > 15)
        return false;
    in_addr a{};
    return ::inet_pton(AF_INET, std::string(text).c_str(), &a) == 1;
}

bool ServerOverride::isServerSetting(std::string_view name) {
    if (name == "TSA IP" || name == "Config Date")
        return true;
    for (std::string_view list : kLists) {
        // A name must be longer than the list name and start with it: "Agent Count", "Agent3 IP"
        // and "Agent12 IP" match, while "Agent Port" and "AgentIP" do not.
        if (name.size() <= list.size() || name.substr(0, list.size()) != list)
            continue;
        std::string_view rest = name.substr(list.size());
        if (rest == " Count")
            return true;
        // "<list><n> IP" with n a decimal index.
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits > 0 && rest.substr(digits) == " IP")
            return true;
    }
    return false;
}

ServerOverride::ServerOverride(SettingsBackend& stored, std::string address) : m_stored(stored) {
    for (std::string_view list : kLists) {
        m_run.writeInt(std::string(list) + " Count", 1);
        m_run.writeText(std::string(list) + "0 IP", address);
    }
    // "Config Date" is not seeded, so reading it through the override returns nothing.
    m_run.writeText("TSA IP", address);
}

std::optional<int> ServerOverride::readInt(std::string_view name) {
    return isServerSetting(name) ? m_run.readInt(name) : m_stored.readInt(name);
}

std::optional<std::string> ServerOverride::readText(std::string_view name) {
    return isServerSetting(name) ? m_run.readText(name) : m_stored.readText(name);
}

std::optional<std::vector<unsigned char>> ServerOverride::readBinary(std::string_view name) {
    return isServerSetting(name) ? m_run.readBinary(name) : m_stored.readBinary(name);
}

bool ServerOverride::writeInt(std::string_view name, int value) {
    return isServerSetting(name) ? m_run.writeInt(name, value) : m_stored.writeInt(name, value);
}

bool ServerOverride::writeText(std::string_view name, std::string_view value) {
    return isServerSetting(name) ? m_run.writeText(name, value) : m_stored.writeText(name, value);
}

bool ServerOverride::writeBinary(std::string_view name, const std::vector<unsigned char>& value) {
    return isServerSetting(name) ? m_run.writeBinary(name, value) : m_stored.writeBinary(name, value);
}

} // namespace brimlo::base
