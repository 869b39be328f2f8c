#pragma once

#include <QString>

#include <string>

namespace brimlo::gui {

// The ports speak UTF-8 std::string; the widgets QString.
inline QString fromUtf8(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string toUtf8(const QString& s) {
    return s.toUtf8().toStdString();
}

} // namespace brimlo::gui
