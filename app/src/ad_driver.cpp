#include "app/ad_driver.hpp"

namespace app {
namespace {

// Keeps the driver with the engine, so it goes away with the ad services it drives.
struct AdDriverSlot : eng::EngineModule {
    std::unique_ptr<AdDriver> driver;
};

}  // namespace

std::string_view to_string(AdAction action) {
    switch (action) {
        case AdAction::Close:
            return "close";
        case AdAction::Complete:
            return "complete";
        case AdAction::Fail:
            return "fail";
    }
    return "?";
}

void set_ad_driver(eng::Engine& engine, std::unique_ptr<AdDriver> driver) {
    auto* slot = engine.module<AdDriverSlot>();
    if (!slot) slot = &engine.add_module(std::make_unique<AdDriverSlot>());
    slot->driver = std::move(driver);
}

AdDriver* ad_driver(const eng::Engine& engine) {
    auto* slot = engine.module<AdDriverSlot>();
    return slot ? slot->driver.get() : nullptr;
}

}  // namespace app
