#pragma once

#include "net/tag_value_reader.h"

// The tag layouts of the Business replies, one object each, read by their
// handlers and used as they are by the tests, fuzzers and benchmarks.
namespace brimlo::business {

const net::TagValueLayout& businessOkLayout(); // ResBusinessOk

} // namespace brimlo::business
