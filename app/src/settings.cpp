#include "app/settings.hpp"

#include "app/hooks.hpp"
#include "app/network.hpp"
#include "services/files.hpp"

namespace app {

std::map<std::string, SettingsHook>& settings_hooks() {
    static std::map<std::string, SettingsHook> hooks;
    return hooks;
}

std::vector<EngineInstaller>& engine_installers() {
    static std::vector<EngineInstaller> installers;
    return installers;
}

nlohmann::json load_settings_file(const std::filesystem::path& file) {
    auto text = svc::read_whole_file(file);
    if (!text) throw SettingsError(file.string() + ": cannot read the settings file");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error& e) {
        // The library's message names the line and column; drop its internal prefix.
        std::string what = e.what();
        if (auto p = what.find("parse error"); p != std::string::npos) what = what.substr(p);
        throw SettingsError(file.string() + ": not valid JSON: " + what);
    }
    if (!j.is_object()) throw SettingsError(file.string() + ": expected a JSON object at the top");
    return j;
}

void apply_settings(const nlohmann::json& settings, eng::Engine& engine,
                    const std::string& source) {
    auto fail = [&](const std::string& key, const std::string& what) {
        throw SettingsError(source + ": \"" + key + "\": " + what);
    };
    eng::Device& device = engine.device();
    for (const auto& [key, value] : settings.items()) {
        if (key == "network") {
            auto state =
                value.is_string() ? network_from_name(value.get<std::string>()) : std::nullopt;
            if (!state)
                fail(key, "expected \"none\", \"carrier\" or \"local\", got " + value.dump());
            device.set_reachability(*state);
        } else if (key == "memory_mb") {
            if (!value.is_number_integer() || value.get<long long>() <= 0 ||
                value.get<long long>() > (1 << 30))
                fail(key, "expected a whole number of megabytes above 0, got " + value.dump());
            device.set_system_memory_mb(static_cast<int>(value.get<long long>()));
        } else if (key == "links") {
            std::string v = value.is_string() ? value.get<std::string>() : std::string();
            if (v == "record")
                device.set_link_mode(eng::LinkMode::RecordOnly);
            else if (v == "launch")
                device.set_link_mode(eng::LinkMode::Launch);
            else
                fail(key, "expected \"record\" or \"launch\", got " + value.dump());
        } else if (auto it = settings_hooks().find(key); it != settings_hooks().end()) {
            try {
                it->second(value, engine);
            } catch (const std::exception& e) {
                fail(key, e.what());
            }
        } else {
            std::string known = "\"network\", \"memory_mb\", \"links\"";
            for (const auto& [name, hook] : settings_hooks()) known += ", \"" + name + "\"";
            fail(key, "no part of the game reads this section (known: " + known + ")");
        }
    }
}

}  // namespace app
