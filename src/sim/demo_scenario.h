#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlo::sim {

// The demo member's marketplace (sim/scenarios/demo.json), built into the
// program so that brimlo-sim without arguments serves it from any folder.
std::string_view demoScenarioJson();

// The demo's listing pictures (sim/scenarios/pictures/), built in likewise;
// named as the scenario names them ("pictures/sword.gif").
std::optional<std::string> demoPicture(const std::string& file);

} // namespace brimlo::sim
