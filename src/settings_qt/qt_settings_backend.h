#pragma once

#include "base/settings_backend.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace brimlo::settings_qt {

// The per-user "Settings" section kept by QSettings in its native format
// (organisation "Brimlo", application "Brimlo"; on Linux
// $XDG_CONFIG_HOME/Brimlo/Brimlo.conf). Texts are kept as UTF-8 in the file
// so that people can read and edit it; the core sees CP949 bytes, converted
// here and nowhere else.
class QtSettingsBackend : public base::SettingsBackend {
public:
    QtSettingsBackend();
    // A settings file at an explicit path (same format), for tools and tests.
    explicit QtSettingsBackend(const QString& iniPath);
    ~QtSettingsBackend() override;

    std::optional<int> readInt(std::string_view name) override;
    std::optional<std::string> readText(std::string_view name) override;
    std::optional<std::vector<unsigned char>> readBinary(std::string_view name) override;
    bool writeInt(std::string_view name, int value) override;
    bool writeText(std::string_view name, std::string_view value) override;
    bool writeBinary(std::string_view name, const std::vector<unsigned char>& value) override;

    QString fileName() const { return m_settings->fileName(); }

private:
    bool commit();
    std::unique_ptr<QSettings> m_settings;
};

} // namespace brimlo::settings_qt
