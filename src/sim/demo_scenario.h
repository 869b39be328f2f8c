#pragma once

#include <string_view>

namespace brimlo::sim {

// The demo member's marketplace (sim/scenarios/demo.json), built into the
// program so that brimlo-sim without arguments serves it from any folder.
std::string_view demoScenarioJson();

} // namespace brimlo::sim
