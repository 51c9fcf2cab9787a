#pragma once
// How the runner acts on a full-screen ad as a player would (`ad close|complete|fail` in scripts,
// ad outcomes in the random player). The simulated ad services provide the driver and set it on
// the engine from their installer; without one, those script lines fail with a clear message.
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine.hpp"

namespace app {

enum class AdAction {
    Close,     // the player closes the ad before it ends: no reward
    Complete,  // the ad plays to its end (a rewarded ad pays out), then closes
    Fail,      // the ad cannot be shown after all
};

std::string_view to_string(AdAction action);

class AdDriver {
  public:
    virtual ~AdDriver() = default;
    // Whether a full-screen ad is on screen now.
    virtual bool ad_shown() const = 0;
    // Acts on the ad on screen. Returns false and says why when it cannot (no ad shown, ...).
    virtual bool act(AdAction action, std::string& why_not) = 0;
};

// The driver kept on an engine (null when none was set).
void set_ad_driver(eng::Engine& engine, std::unique_ptr<AdDriver> driver);
AdDriver* ad_driver(const eng::Engine& engine);

}  // namespace app
