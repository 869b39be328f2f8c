#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::base {

// The per-user "Settings" section. Texts are CP949 bytes like every other
// text the core keeps; a backend that stores UTF-8 converts at its edge.
class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    virtual std::optional<int> readInt(std::string_view name) = 0;
    virtual std::optional<std::string> readText(std::string_view name) = 0;
    virtual std::optional<std::vector<unsigned char>> readBinary(std::string_view name) = 0;
    // Writes may fail; the settings store ignores failures, as a lost
    // preference must never stop the program.
    virtual bool writeInt(std::string_view name, int value) = 0;
    virtual bool writeText(std::string_view name, std::string_view value) = 0;
    virtual bool writeBinary(std::string_view name, const std::vector<unsigned char>& value) = 0;
};

// Keeps everything in memory; used by tests and as a fallback profile.
class MemorySettingsBackend : public SettingsBackend {
public:
    struct Value {
        enum class Kind { Int, Text, Binary } kind = Kind::Int;
        int i = 0;
        std::string s;
        std::vector<unsigned char> b;
        bool operator==(const Value&) const = default;
    };

    std::optional<int> readInt(std::string_view name) override;
    std::optional<std::string> readText(std::string_view name) override;
    std::optional<std::vector<unsigned char>> readBinary(std::string_view name) override;
    bool writeInt(std::string_view name, int value) override;
    bool writeText(std::string_view name, std::string_view value) override;
    bool writeBinary(std::string_view name, const std::vector<unsigned char>& value) override;

    const std::map<std::string, Value, std::less<>>& values() const { return m_values; }
    // Names in the order of their first write, for tests that check write order.
    const std::vector<std::string>& writeLog() const { return m_writeLog; }
    void clearWriteLog() { m_writeLog.clear(); }

private:
    std::map<std::string, Value, std::less<>> m_values;
    std::vector<std::string> m_writeLog;
};

} // namespace brimlo::base
