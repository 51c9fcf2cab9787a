#pragma once
// A stand-in for the ad-mediation SDK that behaves like the real thing from the game's side: every
// request is answered later, by event; loads can fill or fail with an error code; a shown
// full-screen ad stays on the screen until the player (or a script) ends it; and some events can be
// kept on the SDK's own thread instead of being handed to the main thread.
//
// Everything the SDK decides, it decides on the main thread at the end of a frame, from the
// engine's unscaled time and its own seeded generator, so a run replays exactly. Events then leave
// in the order they arose: main-thread events through the engine's queue, background events raised
// on the SDK thread. The SDK waits for each background event to be handed over before it sends the
// next one, so the order across both kinds, and the frame in which the game sees them, never
// varies.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/callback_thread.hpp"
#include "services/mediation.hpp"

namespace svc {

// How one ad format behaves.
struct FormatBehaviour {
    bool fill = true;        // false: every load fails with `error`
    double fill_rate = 1.0;  // share of loads that fill, drawn from the SDK's seeded generator
    MediationErrorCode error = MediationErrorCode::NoFill;
    double load_seconds = 0.5;   // from request to the loaded or failed event (unscaled time)
    bool display_fails = false;  // a show reports a display failure instead of showing
    double revenue = 0.001;      // US dollars per impression, reported by the revenue event
    std::string network = "SimulatedNetwork";
    // Rewarded ads only: what finishing the ad pays.
    bool reward = true;
    std::string reward_label = "coins";
    int reward_amount = 1;
};

struct MediationSettings {
    double init_seconds = 0.05;  // from initialize() to the ready event
    FormatBehaviour banner, mrec, interstitial, rewarded, app_open;
    // Events raised on the SDK's own thread: "initialized", "<format>.<event>" with format one of
    // banner, mrec, interstitial, rewarded, app_open and event one of loaded, load_failed,
    // displayed, display_failed, clicked, hidden, revenue_paid, received_reward; "*" for all.
    std::set<std::string> background_events;
    // A shown full-screen ad finishes on its own after this long (headless runs with no player).
    std::optional<double> auto_finish_seconds;
    std::uint32_t seed = 1;
    // The file with the SDK key and the ad-unit ids (see ad_units.hpp); empty: the simulated ids.
    std::filesystem::path ad_units_file;

    const FormatBehaviour& behaviour(AdFormat f) const;
    FormatBehaviour& behaviour(AdFormat f);
    bool in_background(const std::string& event) const;

    // Reads the "mediation" section of the settings file. Unknown keys and values of the wrong type
    // are errors (std::invalid_argument naming the key), so a typo never goes unnoticed.
    static MediationSettings from_json(const nlohmann::json& section);
};

class SimulatedMediationSdk final : public MediationSdk {
  public:
    SimulatedMediationSdk(eng::Engine& engine, MediationSettings settings);
    ~SimulatedMediationSdk() override;

    MediationSettings& settings() { return settings_; }
    // Replaces the behaviour and starts the generator again from the new seed.
    void set_settings(MediationSettings settings);

    void set_has_user_consent(bool consent) override { consent_ = consent; }
    bool has_user_consent() const override { return consent_; }
    void set_sdk_key(std::string key) override { key_ = std::move(key); }
    void initialize() override;
    bool is_initialized() const override { return initialized_; }

    void create_banner(const std::string& unit, AdViewPosition position) override;
    void set_banner_width(const std::string& unit, float width) override;
    void set_banner_extra_parameter(const std::string& unit, const std::string& key,
                                    const std::string& value) override;
    void show_banner(const std::string& unit) override;
    void hide_banner(const std::string& unit) override;
    void update_banner_position(const std::string& unit, AdViewPosition position) override;

    void create_mrec(const std::string& unit, AdViewPosition position) override;
    void show_mrec(const std::string& unit) override;
    void hide_mrec(const std::string& unit) override;
    void update_mrec_position(const std::string& unit, AdViewPosition position) override;

    void load_interstitial(const std::string& unit) override;
    bool is_interstitial_ready(const std::string& unit) const override;
    void show_interstitial(const std::string& unit) override;
    void load_rewarded_ad(const std::string& unit) override;
    bool is_rewarded_ad_ready(const std::string& unit) const override;
    void show_rewarded_ad(const std::string& unit) override;
    void load_app_open_ad(const std::string& unit) override;
    bool is_app_open_ad_ready(const std::string& unit) const override;
    void show_app_open_ad(const std::string& unit) override;

    std::optional<ShownAd> shown_ad() const override { return shown_; }
    bool close_shown_ad() override;
    bool complete_shown_ad() override;
    bool fail_shown_ad() override;
    bool click_shown_ad() override;
    std::vector<ShownAdView> ad_views_on_screen() const override;

    // Simulation controls for tests and scripts.
    void click_ad_view(AdFormat format, const std::string& unit);  // a tap on a banner or MRec
    // A view's width and extra parameters as last set.
    std::optional<float> banner_width(const std::string& unit) const;
    std::string banner_extra(const std::string& unit, const std::string& key) const;
    std::optional<AdViewPosition> view_position(AdFormat format, const std::string& unit) const;
    bool view_visible(AdFormat format, const std::string& unit) const;
    int load_requests(AdFormat format, const std::string& unit) const;

    void end_of_frame() override;

  private:
    struct Unit {
        bool created = false;   // ad views: created (and so loading or loaded)
        bool pending = false;   // a load is out
        bool deferred = false;  // asked before the SDK was ready; starts once it is
        double due = 0;
        bool ready = false;  // loaded and not shown yet (views: loaded)
        bool visible = false;
        bool impression = false;  // views: the shown ad of this load has been paid for
        AdViewPosition position = AdViewPosition::TopCenter;
        std::optional<float> width;
        std::map<std::string, std::string> extras;
        int requests = 0;
    };
    using Key = std::pair<AdFormat, std::string>;

    Unit* find(AdFormat f, const std::string& unit);
    const Unit* find(AdFormat f, const std::string& unit) const;
    bool is_ready(AdFormat f, const std::string& unit) const;
    void request_load(AdFormat f, const std::string& unit);
    void create_view(AdFormat f, const std::string& unit, AdViewPosition position);
    void complete_load(AdFormat f, const std::string& unit, Unit& u);
    void show_full_screen(AdFormat f, const std::string& unit);
    void end_shown(bool completed);
    void view_impression(AdFormat f, const std::string& unit, Unit& u);
    AdInfo info(AdFormat f, const std::string& unit, double revenue = 0) const;
    FullScreenEvents& full_screen_events(AdFormat f);
    AdViewEvents& view_events(AdFormat f);
    void emit(AdFormat f, const char* event, std::function<void()> raise);
    void emit(const std::string& name, std::function<void()> raise);
    void send_all();

    eng::Engine& engine_;
    MediationSettings settings_;
    std::mt19937 rng_;
    bool consent_ = false;
    std::string key_;
    bool init_requested_ = false, initialized_ = false;
    double init_due_ = 0;
    std::map<Key, Unit> units_;
    std::optional<ShownAd> shown_;
    double shown_since_ = 0;
    std::vector<std::pair<std::string, std::function<void()>>> outbox_;
    CallbackThread thread_{"mediation"};
};

}  // namespace svc
