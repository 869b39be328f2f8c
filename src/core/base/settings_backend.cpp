/*
 * Keeps typed values by name in a map; the kind of each value is set by its last write.
 */
#include "base/settings_backend.h"

namespace brimlo::base {

std::optional<int> MemorySettingsBackend::readInt(std::string_view name) {
    // The map's transparent comparator lets find take the string_view without building a string.
    auto it = m_values.find(name);
    // A name stored as another kind reads as missing; for example, readInt on a text value returns
    // nothing.
    if (it == m_values.end() || it->second.kind != Value::Kind::Int)
        return std::nullopt;
    return it->second.i;
}

std::optional<std::string> MemorySettingsBackend::readText(std::string_view name) {
    auto it = m_values.find(name);
    if (it == m_values.end() || it->second.kind != Value::Kind::Text)
        return std::nullopt;
    return it->second.s;
}

std::optional<std::vector<unsigned char>> MemorySettingsBackend::readBinary(std::string_view name) {
    auto it = m_values.find(name);
    if (it == m_values.end() || it->second.kind != Value::Kind::Binary)
        return std::nullopt;
    return it->second.b;
}

bool MemorySettingsBackend::writeInt(std::string_view name, int value) {
    Value v;
    v.kind = Value::Kind::Int;
    v.i = value;
    // A write replaces whatever kind the name held before and always reports success.
    m_values[std::string(name)] = v;
    // Every write appends the name, so a name written twice appears twice in the log.
    m_writeLog.emplace_back(name);
    return true;
}

bool MemorySettingsBackend::writeText(std::string_view name, std::string_view value) {
    Value v;
    v.kind = Value::Kind::Text;
    v.s = std::string(value);
    m_values[std::string(name)] = v;
    m_writeLog.emplace_back(name);
    return true;
}

bool MemorySettingsBackend::writeBinary(std::string_view name, const std::vector<unsigned char>& value) {
    Value v;
    v.kind = Value::Kind::Binary;
    v.b = value;
    m_values[std::string(name)] = v;
    m_writeLog.emplace_back(name);
    return true;
}

} // namespace brimlo::base
