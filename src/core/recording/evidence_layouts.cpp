/*
 * Builds the recording-parameters reply's tag layout once, on first use, and returns that same
 * object afterwards.
 */
#include "recording/evidence_layouts.h"

namespace brimlo::recording {

const net::TagValueLayout& evidenceInfoLayout() {
    static const net::TagValueLayout layout(
        "ResEvidenceInfo",
        {{"Width"}, {"Height"}, {"F/S"}, {"StillShot"}, {"StillFullSize"}, {"StillCoordinates"}, {"IsOldData"}}, 2062);
    return layout;
}

} // namespace brimlo::recording
