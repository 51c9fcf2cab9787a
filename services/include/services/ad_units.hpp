#pragma once
// The mediation SDK key and the game's six mediation ad-unit ids. They are build configuration
// kept out of the source: a JSON file that the settings name holds them, and they never go to the
// log. Without a file, the simulated SDK's own ids are used (they reach no real ad server).
#include <filesystem>
#include <string>

#include "engine/engine.hpp"

namespace svc {

struct AdUnitIds {
    std::string sdk_key;
    std::string banner;
    std::string banner2;
    std::string mrec;
    std::string interstitial;
    std::string rewarded;
    std::string app_open;

    // Ids of the right shape that only the simulated SDK knows.
    static AdUnitIds simulated();
    // {"sdk_key": "...", "banner": "...", "banner2": "...", "mrec": "...", "interstitial": "...",
    //  "rewarded": "...", "app_open": "..."}: every key a non-empty text, nothing else.
    // Throws std::invalid_argument naming the file and the key, never a value.
    static AdUnitIds from_file(const std::filesystem::path& file);
};

// Holds the ids for the scene that builds the ads object.
class AdUnitConfig : public eng::EngineModule {
  public:
    explicit AdUnitConfig(AdUnitIds ids) : ids_(std::move(ids)) {}
    const AdUnitIds& ids() const { return ids_; }
    void set_ids(AdUnitIds ids) { ids_ = std::move(ids); }

  private:
    AdUnitIds ids_;
};

}  // namespace svc
