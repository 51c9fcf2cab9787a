// The ad services of this build: the simulated mediation SDK, direct ad network and remote
// configuration, the analytics and attribution reports, the ad-unit ids, their settings sections
// and the driver through which scripts act on a shown ad.
#include <memory>

#include "app/ad_driver.hpp"
#include "app/hooks.hpp"
#include "engine/engine.hpp"
#include "services/ad_units.hpp"
#include "services/reports.hpp"
#include "services/sim_direct_ads.hpp"
#include "services/sim_mediation.hpp"
#include "services/sim_remote_config.hpp"

namespace app {
namespace {

// How long an ad stays up in a headless run that nobody watches.
constexpr double kUnattendedAdSeconds = 5;

// Acts on whichever network's full-screen ad is up; the direct network's covers a mediation one
// shown before it, as it is drawn over it.
class AdsDriver final : public AdDriver {
  public:
    explicit AdsDriver(eng::Engine& engine) : engine_(engine) {}
    bool ad_shown() const override { return direct_shown() || mediation_shown(); }
    bool act(AdAction action, std::string& why_not) override {
        if (direct_shown()) {
            auto* sdk = engine_.module<svc::DirectAdsSdk>();
            // The direct network has no reward: watching it to the end is closing it.
            return action == AdAction::Fail ? sdk->fail_shown_ad() : sdk->close_shown_ad();
        }
        if (!mediation_shown()) {
            why_not = "no full-screen ad is shown";
            return false;
        }
        auto* sdk = engine_.module<svc::MediationSdk>();
        switch (action) {
            case AdAction::Close:
                return sdk->close_shown_ad();
            case AdAction::Complete:
                return sdk->complete_shown_ad();
            case AdAction::Fail:
                return sdk->fail_shown_ad();
        }
        return false;
    }

  private:
    bool direct_shown() const {
        auto* sdk = engine_.module<svc::DirectAdsSdk>();
        return sdk && sdk->shown_ad();
    }
    bool mediation_shown() const {
        auto* sdk = engine_.module<svc::MediationSdk>();
        return sdk && sdk->shown_ad();
    }
    eng::Engine& engine_;
};

// What the game's live remote configuration serves: the ads on (one banner, the medium rectangle,
// interstitials of both networks, app-open ads) and an open-world interstitial once a minute of
// play. A settings file that gives the server's "values" or "values_file" replaces them.
nlohmann::json shipped_remote_values() {
    return {{"adInitialization", true}, {"bannerad", true},          {"bannerad2", false},
            {"mediumbanner", true},     {"adaptiveBanner", false},   {"interstitialad", true},
            {"admobinterstitial", true}, {"appopenad", true},        {"admobappopenadd", false},
            {"doubleAppopen", false},   {"isappopenClose", false},   {"ingameadTime", 60}};
}

svc::SimulatedMediationSdk* simulated_sdk(eng::Engine& e) {
    return dynamic_cast<svc::SimulatedMediationSdk*>(e.module<svc::MediationSdk>());
}
svc::SimulatedRemoteConfig* simulated_remote(eng::Engine& e) {
    return dynamic_cast<svc::SimulatedRemoteConfig*>(e.module<svc::RemoteConfig>());
}

void install(eng::Engine& engine, const RunContext& context) {
    engine.add_module(std::make_unique<svc::AdUnitConfig>(svc::AdUnitIds::simulated()));

    svc::MediationSettings mediation;
    mediation.seed = static_cast<std::uint32_t>(context.seed);
    if (context.unattended) mediation.auto_finish_seconds = kUnattendedAdSeconds;
    engine.add_module<svc::MediationSdk>(
        std::make_unique<svc::SimulatedMediationSdk>(engine, mediation));

    svc::DirectAdsSettings direct;
    direct.seed = static_cast<std::uint32_t>(context.seed);
    if (context.unattended) direct.auto_finish_seconds = kUnattendedAdSeconds;
    engine.add_module<svc::DirectAdsSdk>(std::make_unique<svc::SimulatedDirectAds>(engine, direct));

    // Under --no-save the reports go nowhere: the data folder is left as it was found.
    auto report_file = [&](const char* name) {
        return context.saves ? context.data_dir / name : std::filesystem::path();
    };
    engine.add_module<svc::Analytics>(
        std::make_unique<svc::FileAnalytics>(report_file("analytics.jsonl")));
    engine.add_module<svc::Attribution>(
        std::make_unique<svc::FileAttribution>(report_file("attribution.jsonl")));

    svc::RemoteConfigSettings remote;
    remote.cache_file = context.data_dir / "remote_config.json";
    remote.values = shipped_remote_values();
    remote.cache_writable = context.saves;
    engine.add_module<svc::RemoteConfig>(
        std::make_unique<svc::SimulatedRemoteConfig>(engine, remote));

    set_ad_driver(engine, std::make_unique<AdsDriver>(engine));
}

void apply_mediation(const nlohmann::json& section, eng::Engine& engine) {
    auto* sdk = simulated_sdk(engine);
    if (!sdk) return;
    svc::MediationSettings s = svc::MediationSettings::from_json(section);
    if (!section.contains("seed")) s.seed = sdk->settings().seed;
    if (!section.contains("auto_finish_seconds"))
        s.auto_finish_seconds = sdk->settings().auto_finish_seconds;
    if (!s.ad_units_file.empty())
        if (auto* units = engine.module<svc::AdUnitConfig>())
            units->set_ids(svc::AdUnitIds::from_file(s.ad_units_file));
    sdk->set_settings(std::move(s));
}

void apply_direct_ads(const nlohmann::json& section, eng::Engine& engine) {
    auto* sdk = dynamic_cast<svc::SimulatedDirectAds*>(engine.module<svc::DirectAdsSdk>());
    if (!sdk) return;
    svc::DirectAdsSettings s = svc::DirectAdsSettings::from_json(section);
    if (!section.contains("seed")) s.seed = sdk->settings().seed;
    if (!section.contains("auto_finish_seconds"))
        s.auto_finish_seconds = sdk->settings().auto_finish_seconds;
    sdk->set_settings(std::move(s));
}

void apply_remote_config(const nlohmann::json& section, eng::Engine& engine) {
    auto* remote = simulated_remote(engine);
    if (!remote) return;
    svc::RemoteConfigSettings s = svc::RemoteConfigSettings::from_json(section);
    s.cache_file = remote->settings().cache_file;
    s.cache_writable = remote->settings().cache_writable;
    if (!section.contains("values") && !section.contains("values_file"))
        s.values = remote->settings().values;
    remote->settings() = std::move(s);
}

}  // namespace

void register_ads_services() {
    engine_installers().push_back(install);
    settings_hooks()["mediation"] = apply_mediation;
    settings_hooks()["remote_config"] = apply_remote_config;
    settings_hooks()["direct_ads"] = apply_direct_ads;
}

}  // namespace app
