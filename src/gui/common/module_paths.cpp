/*
 * Builds the list of paths to try in order: beside the executable, in ../lib/brimlo/ from there,
 * and finally the optional build path.
 */
#include "common/module_paths.h"

#include <QCoreApplication>

namespace brimlo::gui {

QStringList moduleCandidates(const char* fileName, const char* built) {
    const QString dir = QCoreApplication::applicationDirPath();
    QStringList c{dir + QLatin1Char('/') + QLatin1String(fileName),
                  dir + QStringLiteral("/../lib/brimlo/") + QLatin1String(fileName)};
    if (built)
        c.append(QString::fromUtf8(built));
    return c;
}

} // namespace brimlo::gui
