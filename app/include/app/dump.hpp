#pragma once
// The scene tree as text, for the script's `dump` and for comparing two runs: one line per object
// with its path, active flags and components (texts, slider values, button states).
#include <ostream>
#include <string>
#include <string_view>

#include "engine/engine.hpp"

namespace app {

void dump(eng::Engine& engine, std::ostream& out);
std::string dump(eng::Engine& engine);

// `text` in double quotes with the script's escapes, so messages show blanks and line breaks.
std::string quote_text(std::string_view text);

}  // namespace app
