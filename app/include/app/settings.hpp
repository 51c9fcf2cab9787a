#pragma once
// The settings file (--settings FILE): one JSON object. The runner reads "network" ("none",
// "carrier", "local"), "memory_mb" (whole megabytes above 0) and "links" ("record", "launch");
// every other top-level section goes to the service registered for it in settings_hooks().
#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"

namespace app {

class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A wrong value as a settings message shows it: a number or a boolean as it is, a text quoted and
// cut short, anything else by its type. Printing a whole value could flood the terminal.
std::string describe_value(const nlohmann::json& value);

// Reads and parses the file. Throws SettingsError ("FILE: what is wrong").
nlohmann::json load_settings_file(const std::filesystem::path& file);

// Applies the runner's own keys, then hands each other section to its hook, in key order. A
// section nobody reads is an error rather than silently ignored: it is nearly always a typo.
// Throws SettingsError naming `source` and the key.
void apply_settings(const nlohmann::json& settings, eng::Engine& engine, const std::string& source);

}  // namespace app
