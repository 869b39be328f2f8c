/*
 * Stores integer, text and binary settings in QSettings under a "Settings/" group, either in the
 * platform's native per-user store or in a given INI file. Text is CP949 on the caller's side and
 * UTF-8 inside QSettings. Each write is synced to storage before it returns. Each read yields
 * nullopt for a missing entry or one of the wrong kind.
 */
#include "qt_settings_backend.h"

#include "text/cp949.h"

#include <QByteArray>
#include <QVariant>

namespace brimlo::settings_qt {

namespace {
// "Width" becomes the key "Settings/Width".
QString key(std::string_view name) {
    return QStringLiteral("Settings/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
} // namespace

QtSettingsBackend::QtSettingsBackend()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brimlo"),
                                             QStringLiteral("Brimlo"))) {}

QtSettingsBackend::QtSettingsBackend(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

QtSettingsBackend::~QtSettingsBackend() = default;

std::optional<int> QtSettingsBackend::readInt(std::string_view name) {
    const QVariant v = m_settings->value(key(name));
    if (!v.isValid())
        return std::nullopt;
    // A value edited by hand into something that is not a number reads as
    // missing, so the loader falls back to its default.
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // A stored "3000000000" parses but exceeds INT32_MAX, so it reads as missing.
    if (!ok || n < INT32_MIN || n > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(n);
}

std::optional<std::string> QtSettingsBackend::readText(std::string_view name) {
    const QVariant v = m_settings->value(key(name));
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QByteArray)
        return std::nullopt; // a binary value is not a text
    const QByteArray utf8 = v.toString().toUtf8();
    // The stored UTF-8 is converted back to CP949 for the caller.
    return text::toCp949(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<std::vector<unsigned char>> QtSettingsBackend::readBinary(std::string_view name) {
    const QVariant v = m_settings->value(key(name));
    // A value saved as text reads as missing here, even if its characters could be taken as bytes.
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray b = v.toByteArray();
    return std::vector<unsigned char>(b.begin(), b.end());
}

bool QtSettingsBackend::writeInt(std::string_view name, int value) {
    m_settings->setValue(key(name), value);
    return commit();
}

bool QtSettingsBackend::writeText(std::string_view name, std::string_view value) {
    // The caller's CP949 text is converted to UTF-8 so that QSettings stores Unicode.
    const std::string utf8 = text::fromCp949(value);
    m_settings->setValue(key(name), QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return commit();
}

bool QtSettingsBackend::writeBinary(std::string_view name, const std::vector<unsigned char>& value) {
    m_settings->setValue(key(name),
                         QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
    return commit();
}

bool QtSettingsBackend::commit() {
    // Written at once: a value the member changed must survive a crash or a
    // killed session.
    m_settings->sync();
    // This returns false when the sync could not write the storage or found it malformed.
    return m_settings->status() == QSettings::NoError;
}

} // namespace brimlo::settings_qt
