#pragma once

#include <QStringList>

namespace brimlo::gui {

// Where a library the program loads when it is first needed is looked for,
// in order: next to the program (the build tree), in lib/brimlo/ beside
// bin/ (an installed prefix, wherever it was moved), then where the build
// put it (`built`, may be null), for programs built elsewhere in the build
// tree such as the tests.
QStringList moduleCandidates(const char* fileName, const char* built);

} // namespace brimlo::gui
