#pragma once
// The names the settings file, scripts, the monkey's notes and the status line give the device's
// network states: "none", "carrier" and "local".
#include <optional>
#include <string_view>

#include "engine/device.hpp"

namespace app {

const char* network_name(eng::Reachability r);

// The state a name stands for; nothing for any other text.
std::optional<eng::Reachability> network_from_name(std::string_view name);

}  // namespace app
