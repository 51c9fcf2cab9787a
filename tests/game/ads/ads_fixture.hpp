#pragma once
// The ads object on an exact clock, with the simulated mediation SDK and remote configuration
// installed, ids from the simulated set and remote values written to a temporary "server" file.
#include <cmath>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio.hpp"
#include "engine/clock.hpp"
#include "engine/log.hpp"
#include "game/ads/Ads_Manager.hpp"
#include "game/ads/RemoteConfigurationSetting.hpp"
#include "services/ad_units.hpp"
#include "services/reports.hpp"
#include "services/sim_direct_ads.hpp"
#include "services/sim_mediation.hpp"
#include "services/sim_remote_config.hpp"
#include "support/engine_fixture.hpp"
#include "support/temp_dir.hpp"

namespace test {

class AdsTest : public EngineTest {
  protected:
    AdsTest() {
        Ads_Manager::reset_run_state();
        RemoteConfigurationSetting::reset_run_state();
        eng::Audio::set_paused(false);
        ids = svc::AdUnitIds::simulated();
        engine.add_module<svc::AdUnitConfig>(std::make_unique<svc::AdUnitConfig>(ids));
        svc::MediationSettings ms;
        ms.init_seconds = 0.0625;  // 4 frames
        for (auto f : {svc::AdFormat::Banner, svc::AdFormat::MRec, svc::AdFormat::Interstitial,
                       svc::AdFormat::Rewarded, svc::AdFormat::AppOpen})
            ms.behaviour(f).load_seconds = 0.25;  // 16 frames
        sdk = &add_service<svc::MediationSdk>(
            std::make_unique<svc::SimulatedMediationSdk>(engine, ms));
        svc::RemoteConfigSettings rs;
        rs.values_file = dir / "server.json";
        rs.cache_file = dir / "cache.json";
        remote = &add_service<svc::RemoteConfig>(
            std::make_unique<svc::SimulatedRemoteConfig>(engine, rs));
    }
    ~AdsTest() override { eng::Audio::set_paused(false); }

    template <class I, class T>
    T& add_service(std::unique_ptr<T> impl) {
        T& ref = *impl;
        engine.add_module<I>(std::unique_ptr<I>(std::move(impl)));
        return ref;
    }

    // What the "server" answers; nothing written means it cannot be reached.
    void serve(const nlohmann::json& values) {
        std::ofstream(dir / "server.json") << values.dump();
    }
    // Every switch on but the app-open ads': a first-open ad would take the screen at start-up.
    static nlohmann::json all_on() {
        return {{"adInitialization", true},
                {"bannerad", true},
                {"bannerad2", true},
                {"mediumbanner", true},
                {"interstitialad", true}};
    }

    // Builds a scene holding the ads object; `tune` adjusts the scene's values first.
    void load_ads(std::function<void(Ads_Manager&, RemoteConfigurationSetting&)> tune = {},
                  const std::string& name = "ads") {
        load(
            [this, tune](eng::Scene& s) {
                make_ads_object(s);
                if (tune) tune(*ads, *rcs);
            },
            name + " #" + std::to_string(++loads_));
    }
    // The ads object as a scene lays it out, with the simulated ids.
    eng::GameObject& make_ads_object(eng::Scene& s) {
        eng::GameObject& o = s.create("AdsManager");
        ads = &o.add_component<Ads_Manager>();
        rcs = &o.add_component<RemoteConfigurationSetting>();
        ads->remoteSetting = *rcs;
        ads->isShowBanner = true;
        ads->isDoubleBannerBanner = true;
        ads->MaxSdkKey = ids.sdk_key;
        ads->LovinBanner = ids.banner;
        ads->LovinBanner2 = ids.banner2;
        ads->LovinMRec = ids.mrec;
        ads->LovinInterstitial = ids.interstitial;
        ads->LovinRewarded = ids.rewarded;
        ads->LovinAppOpen = ids.app_open;
        return o;
    }

    // Loads the ads object and runs until the SDK is ready and the fetch is applied.
    void start_ads(std::function<void(Ads_Manager&, RemoteConfigurationSetting&)> tune = {}) {
        load_ads(std::move(tune));
        seconds(0.125);
    }

    // Ends the ads object of the last case, so the next case starts a run of its own.
    void next_run() {
        if (ads) {
            engine.destroy(ads->game_object());
            frames(1);
            ads = nullptr;
            rcs = nullptr;
        }
        Ads_Manager::reset_run_state();
        RemoteConfigurationSetting::reset_run_state();
        eng::log::clear();
        online();
        eng::Audio::set_paused(false);
        engine.set_time_scale(1);
    }

    void seconds(double s) { frames(static_cast<int>(std::ceil(s / kStep - 1e-9))); }
    // Runs until the SDK has answered every load asked for so far.
    void settle() { seconds(0.375); }

    void offline() { engine.device().set_reachability(eng::Reachability::NotReachable); }
    void online() { engine.device().set_reachability(eng::Reachability::ReachableViaCarrier); }

    // Log lines since the last clear, in order.
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (auto& l : eng::log::history()) out.push_back(l.text);
        return out;
    }

    int loads_ = 0;
    test_support::TempDir dir;
    svc::AdUnitIds ids;
    svc::SimulatedMediationSdk* sdk = nullptr;
    svc::SimulatedRemoteConfig* remote = nullptr;
    Ads_Manager* ads = nullptr;
    RemoteConfigurationSetting* rcs = nullptr;
};

// The ads object with the direct ad network, the analytics and attribution reports and a wall
// clock that stands still (2025-06-01 12:00 UTC) until a test moves it.
class DirectAdsTest : public AdsTest {
  protected:
    DirectAdsTest() {
        auto clock = std::make_unique<eng::ManualWallClock>(
            eng::WallClock::TimePoint{std::chrono::seconds(1748779200)});
        wall = clock.get();
        engine.set_wall_clock(std::move(clock));
        svc::DirectAdsSettings ds;
        ds.init_seconds = 0.0625;
        for (auto* f : {&ds.banner, &ds.interstitial, &ds.app_open}) f->load_seconds = 0.25;
        direct =
            &add_service<svc::DirectAdsSdk>(std::make_unique<svc::SimulatedDirectAds>(engine, ds));
        analytics = &add_service<svc::Analytics>(
            std::make_unique<svc::FileAnalytics>(dir / "analytics.jsonl"));
        attribution = &add_service<svc::Attribution>(
            std::make_unique<svc::FileAttribution>(dir / "attribution.jsonl"));
    }

    // The ads object as the game's scenes lay it out, with the direct network's ids.
    void start_direct(std::function<void(Ads_Manager&, RemoteConfigurationSetting&)> tune = {}) {
        start_ads([tune](Ads_Manager& a, RemoteConfigurationSetting& r) {
            a.ADMOB_ID.ADMOB_BANNER_AD_ID = "direct/banner";
            a.ADMOB_ID.ADMOB_INTERTITIAL_AD_ID = "direct/inter";
            a.ADMOB_ID.ADMOB_AppOpen_AD_ID = "direct/appopen";
            if (tune) tune(a, r);
        });
    }

    // As for the ads object's own run; an ad still on screen from the last one is closed first.
    void next_run() {
        if (direct->shown_ad()) direct->close_shown_ad();
        if (sdk->shown_ad()) sdk->close_shown_ad();
        AdsTest::next_run();
    }

    // Leaves the game and comes back, as a player switching apps does.
    void leave_and_return() {
        engine.device().set_focus(false);
        engine.device().set_focus(true);
    }
    void clock(std::chrono::seconds step) { wall->advance(step); }

    // The lines of a report file, each parsed.
    std::vector<nlohmann::json> report_lines(const char* file) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir / file);
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    static long count(const std::string& text) {
        long n = 0;
        for (auto& l : eng::log::history()) n += l.text == text;
        return n;
    }

    eng::ManualWallClock* wall = nullptr;
    svc::SimulatedDirectAds* direct = nullptr;
    svc::FileAnalytics* analytics = nullptr;
    svc::FileAttribution* attribution = nullptr;
};

// A component that offers a rewarded ad and counts its payouts.
class RewardOffer : public eng::Behaviour {
  public:
    int paid = 0;
    float time_scale_seen = -1;
    bool audio_paused_seen = false;
    std::function<void()> also;
    void Pay() {
        ++paid;
        time_scale_seen = eng::Engine::current().time_scale();
        audio_paused_seen = eng::Audio::paused();
        if (also) also();
    }
    // A request that cares for no payout.
    static Ads_Manager::RewardUserDelegate none() { return {}; }
    Ads_Manager::RewardUserDelegate delegate() {
        return Ads_Manager::RewardUserDelegate::of(*this, &RewardOffer::Pay);
    }
};

}  // namespace test
