#pragma once

#include "net/tag_value_reader.h"

#include <string_view>

// The tag layout of the Evidence server's recording-parameters reply and the
// acknowledgement text, read by their handlers and used as they are by the
// tests and the fuzzer.
namespace brimlo::recording {

const net::TagValueLayout& evidenceInfoLayout(); // ResEvidenceInfo

namespace info {
enum Tag { Width, Height, FramesPerSecond, StillShot, StillFullSize, StillCoordinates, IsOldData };
} // namespace info

// The whole acknowledgement body, after the evidence-file request and after
// the upload.
inline constexpr std::string_view kEvidenceOk = "<EvidenceOK>";

// Longest coordinate the reply may carry, in characters; a longer one is
// refused rather than cut, as a cut number would be a different place.
inline constexpr std::size_t kMaxCoordinateChars = 7;

} // namespace brimlo::recording
