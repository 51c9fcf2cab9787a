#pragma once
// A stand-in for the direct ad network's SDK that behaves like the real one from the game's side:
// requests are answered later, loads can fill or fail, a shown full-screen ad stays up until the
// player (or a script) ends it, and every answer and event is raised on the SDK's own callback
// thread.
//
// Like the simulated mediation SDK, it decides everything on the main thread at the end of a frame
// from the engine's unscaled time and its own seeded generator, then raises the results on its
// thread one by one, waiting for each to be handed over: a run replays exactly.
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/callback_thread.hpp"
#include "services/direct_ads.hpp"

namespace svc {

struct DirectFormatBehaviour {
    bool fill = true;        // false: every load fails with `error`
    double fill_rate = 1.0;  // share of loads that fill, from the SDK's seeded generator
    std::string error = "No fill.";
    double load_seconds = 0.5;           // from request to the answer (unscaled time)
    bool display_fails = false;          // a show reports a failure instead of showing
    std::int64_t revenue_micros = 1000;  // what a paid event reports, in micros of a dollar
};

struct DirectAdsSettings {
    double init_seconds = 0.1;
    // The adapters the initialisation reports, in order. The network's own adapter carries
    // "MobileAds" in its name.
    InitializationStatus adapters = {
        {"SimulatedMobileAds", {AdapterStatus::State::Ready, "Ready"}}};
    DirectFormatBehaviour banner, interstitial, app_open;
    std::optional<double> auto_finish_seconds;  // a shown ad closes itself after this long
    std::uint32_t seed = 1;

    // Reads the "direct_ads" section of the settings file; unknown keys and values of the wrong
    // type are errors (std::invalid_argument naming the key).
    static DirectAdsSettings from_json(const nlohmann::json& section);
};

class SimulatedDirectAds final : public DirectAdsSdk {
  public:
    SimulatedDirectAds(eng::Engine& engine, DirectAdsSettings settings);
    ~SimulatedDirectAds() override;

    DirectAdsSettings& settings() { return settings_; }
    void set_settings(DirectAdsSettings settings);

    void initialize(std::function<void(InitializationStatus)> on_done) override;
    std::shared_ptr<DirectBannerView> create_banner_view(const std::string& unit,
                                                         DirectBannerSize size,
                                                         DirectBannerPosition position) override;
    void load_interstitial(const std::string& unit, DirectAdRequest request,
                           DirectLoadCallback<DirectInterstitialAd> on_loaded) override;
    void load_app_open(const std::string& unit, DirectAdRequest request,
                       DirectLoadCallback<DirectAppOpenAd> on_loaded) override;

    std::optional<DirectShownAd> shown_ad() const override;
    bool close_shown_ad() override;
    bool fail_shown_ad() override;
    bool click_shown_ad() override;
    std::vector<DirectShownBanner> banners_on_screen() const override;

    // For tests: full-screen ads handed out and not yet destroyed, and load requests made.
    int live_full_screen_ads() const;
    int load_requests() const { return load_requests_; }
    // A tap on a shown, loaded banner view.
    void click_banner(const std::string& unit);

    void end_of_frame() override;

    // The simulated ad objects; public so the implementation file can define them.
    struct Banner;
    struct FullScreen;
    template <class Base>
    struct Ad;

  private:
    struct PendingLoad {
        bool app_open = false;  // else an interstitial (banners load through their view)
        std::string unit;
        double due = 0;
        // Hands the new ad (or the error) to the game's callback; runs on the callback thread.
        std::function<void(std::shared_ptr<FullScreen>, std::optional<DirectAdError>)> done;
        std::weak_ptr<Banner> banner;
    };

    void raise(std::function<void()> job) { outbox_.push_back(std::move(job)); }
    std::optional<DirectAdError> draw_failure(const DirectFormatBehaviour& b);
    void complete(PendingLoad& load);
    void show(FullScreen& ad);
    void end_shown(bool failed);
    void forget(FullScreen* ad);
    void request_banner_load(const std::shared_ptr<Banner>& banner);
    template <class Kind>
    void request_full_screen_load(const std::string& unit, bool app_open,
                                  DirectLoadCallback<Kind> on_loaded);
    void banner_impression(Banner& b);

    eng::Engine& engine_;
    DirectAdsSettings settings_;
    std::mt19937 rng_;
    std::vector<std::function<void(InitializationStatus)>> init_waiting_;
    bool init_requested_ = false, initialized_ = false;
    double init_due_ = 0;
    std::vector<PendingLoad> pending_;
    std::vector<std::weak_ptr<Banner>> banners_;
    std::vector<std::weak_ptr<FullScreen>> ads_;
    std::shared_ptr<FullScreen> shown_;
    double shown_since_ = 0;
    int load_requests_ = 0;
    std::vector<std::function<void()>> outbox_;
    CallbackThread thread_{"direct ad network"};
};

}  // namespace svc
