#pragma once

#include "quillsafe/quillsafe.h"

namespace brimlo::quillsafe {

// Remembers the reason of the last failure of this thread for QSF_Trace_PrintError.
int fail(int code);
int lastError();

} // namespace brimlo::quillsafe
