/*
 * Loads a JSON settings file and applies its top-level keys to the engine. load_settings_file
 * makes sure the top is an object, and apply_settings then handles three keys itself and passes
 * others to the hooks registered in settings_hooks. Unknown keys and bad values end in a
 * SettingsError that names the source and the key.
 */
#include "app/settings.hpp"

#include "app/hooks.hpp"
#include "app/network.hpp"
#include "engine/files.hpp"
#include "engine/text.hpp"

namespace app {
std::string describe_value(const nlohmann::json& value) {
    if (value.is_string()) return "\"" + eng::excerpt(value.get_ref<const std::string&>()) + "\"";
    if (value.is_number() || value.is_boolean()) return value.dump();
    return eng::json_type_name(value);
}

std::map<std::string, SettingsHook>& settings_hooks() {
    // Created on the first call, so code that registers a hook during static initialization finds
    // the map ready whatever the order of the source files. Callers share this one map through the
    // reference.
    static std::map<std::string, SettingsHook> hooks;
    return hooks;
}

std::vector<EngineInstaller>& engine_installers() {
    static std::vector<EngineInstaller> installers;
    return installers;
}

nlohmann::json load_settings_file(const std::filesystem::path& file) {
    eng::JsonFile read = eng::read_json_file(file);
    if (read.status == eng::ReadStatus::Missing || read.status == eng::ReadStatus::Unreadable)
        throw SettingsError(file.string() + ": cannot read the settings file: " + read.why);
    if (read.status != eng::ReadStatus::Ok) throw SettingsError(file.string() + ": " + read.why);
    if (!read.value.is_object())
        throw SettingsError(file.string() + ": expected a JSON object at the top, got " +
                            eng::json_type_name(read.value));
    // The move is needed because a member of a local is not moved implicitly on return; without it
    // the whole tree would be copied.
    return std::move(read.value);
}

void apply_settings(const nlohmann::json& settings, eng::Engine& engine,
                    const std::string& source) {
    auto fail = [&](const std::string& key, const std::string& what) {
        throw SettingsError(source + ": \"" + eng::excerpt(key) + "\": " + what);
    };
    eng::Device& device = engine.device();
    // Sections take effect one by one, with no rollback. If a later key fails, the changes made by
    // earlier ones stay in the engine.
    for (const auto& [key, value] : settings.items()) {
        if (key == "network") {
            auto state =
                value.is_string() ? network_from_name(value.get<std::string>()) : std::nullopt;
            if (!state)
                fail(key,
                     "expected \"none\", \"carrier\" or \"local\", got " + describe_value(value));
            device.set_reachability(*state);
        } else if (key == "memory_mb") {
            // The type test comes first, so 2048.0 is refused as no integer. The upper bound, 1 <<
            // 30, keeps the cast to int below in range.
            if (!value.is_number_integer() || value.get<long long>() <= 0 ||
                value.get<long long>() > (1 << 30))
                fail(key,
                     "expected a whole number of megabytes above 0, got " + describe_value(value));
            device.set_system_memory_mb(static_cast<int>(value.get<long long>()));
        } else if (key == "links") {
            std::string v = value.is_string() ? value.get<std::string>() : std::string();
            if (v == "record")
                device.set_link_mode(eng::LinkMode::RecordOnly);
            else if (v == "launch")
                device.set_link_mode(eng::LinkMode::Launch);
            else
                fail(key, "expected \"record\" or \"launch\", got " + describe_value(value));
        } else if (auto it = settings_hooks().find(key); it != settings_hooks().end()) {
            // Reached only for keys not handled above, so a hook named network would not run. What
            // a hook throws is wrapped again to add the source and key.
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
