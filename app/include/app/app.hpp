#pragma once
// The executable as a library: what `cheetah` does with its command line, and the pieces tests
// use to set up an engine the way the game is set up.
#include <chrono>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/hooks.hpp"
#include "app/options.hpp"
#include "engine/engine.hpp"

namespace app {

// Runs `cheetah` with these arguments (without the program name); returns the exit code.
int run_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Where the wall clock of a headless run stands at its start: a fixed instant, so that every
// run of a script sees the same dates. Local time equals UTC.
std::chrono::system_clock::time_point headless_wall_clock_start();

// A new engine set up as the game runs: frame clock (fixed step headless, steady otherwise),
// preferences in the data folder, wall clock, seed, link handling, the services' installers,
// the settings (null: none) and the game's scenes. Throws SettingsError.
std::unique_ptr<eng::Engine> build_engine(const Options& options, const RunContext& context,
                                          const nlohmann::json* settings,
                                          const std::string& settings_name);

// Loads the first scene of the build list, as the game starts. An empty build list is logged.
void start_game(eng::Engine& engine);

// The last save of a run that ends with `code`: when the preferences still cannot be written,
// says in one line what was not saved and returns kExitNotSaved (unless `code` already tells of
// a failure); otherwise returns `code`.
int save_at_exit(eng::Engine& engine, int code, std::ostream& err);

}  // namespace app
