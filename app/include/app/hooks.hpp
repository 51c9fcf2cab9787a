#pragma once
// Where the rest of the game plugs into the executable. The layers below app/ cannot see it, so the
// glue for a service lives in app/src/ (one file per service) and is listed once in
// register_modules() (app/src/modules.cpp), which fixes the order services are installed in.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"

namespace app {

// What an installer may want to know about the run it joins.
struct RunContext {
    std::filesystem::path data_dir;  // exists; the preferences file and service logs go here
    bool headless = false;
    std::uint64_t seed = 0;
    bool verbose = false;
    // Headless with neither a script nor the random player: nobody is there to end a shown ad.
    bool unattended = false;
    // False with --no-save: nothing may be written, renamed or removed in the data folder.
    bool saves = true;
};

// Called once for every new engine, in registration order, after the engine's clocks, device,
// preferences and seed are set and before any settings section is applied or a scene is loaded.
using EngineInstaller = std::function<void(eng::Engine&, const RunContext&)>;
std::vector<EngineInstaller>& engine_installers();

// A top-level section of the settings file ("mediation", "remote_config", ...) and the service
// that reads it. Runs after the installers. A hook that finds the section unusable throws (any
// std::exception): the run stops with the hook's message and exit code 2.
using SettingsHook = std::function<void(const nlohmann::json&, eng::Engine&)>;
std::map<std::string, SettingsHook>& settings_hooks();

// Registers every service's installer and settings hook, once; later calls do nothing.
void register_modules();

}  // namespace app
