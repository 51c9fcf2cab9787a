// The world layer in the executable: physics and navigation join every engine before its first
// scene, and navigation meshes of large scenes build on several cores: those the process may run
// on, at most eight, unless the settings name a number.
#include <string>

#include "app/hooks.hpp"
#include "app/settings.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/text.hpp"

namespace app {

namespace {

// "navigation": {"build_threads": N}, N from 1 to the engine's cap.
void apply_navigation(const nlohmann::json& section, eng::Engine& engine) {
    constexpr int kMax = eng::NavBuildSettings::kMaxAutoThreads;
    const std::string range = "a whole number from 1 to " + std::to_string(kMax);
    if (!section.is_object())
        throw std::runtime_error("expected an object, got " + describe_value(section));
    for (const auto& [key, value] : section.items()) {
        if (key != "build_threads")
            throw std::runtime_error("unknown key \"" + eng::excerpt(key) +
                                     "\" (known: \"build_threads\")");
        if (!value.is_number_integer() || value.get<long long>() < 1 ||
            value.get<long long>() > kMax)
            throw std::runtime_error("\"build_threads\": expected " + range + ", got " +
                                     describe_value(value));
        eng::Navigation::of(engine).settings.threads = static_cast<int>(value.get<long long>());
    }
}

}  // namespace

void register_world_services() {
    engine_installers().push_back([](eng::Engine& engine, const RunContext&) {
        eng::PhysicsWorld::of(engine);
        eng::Navigation::of(engine).settings.threads = 0;  // the cores available, at most eight
    });
    settings_hooks()["navigation"] = apply_navigation;
}

}  // namespace app
