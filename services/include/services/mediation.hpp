#pragma once
// The ad-mediation SDK as the game sees it: one SDK key, a consent flag, and ads addressed by
// ad-unit id in five formats (two kinds of ad view, and three full-screen formats). Everything the
// SDK does is asynchronous: requests return at once and the outcome arrives as an event carrying
// the ad-unit id. One set of events serves every unit of a format.
//
// Threads: the SDK delivers each event on the engine's main thread (through the engine's queue, so
// in a later frame), except events its native side keeps in the background, which are raised on the
// SDK's own thread. Handlers must be ready for either.
//
// Registered with the engine as a module under this interface type:
//     eng::Engine::current().module<svc::MediationSdk>()
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"
#include "services/event.hpp"

namespace svc {

// The nine places an ad view can sit on the screen.
enum class AdViewPosition {
    TopLeft,
    TopCenter,
    TopRight,
    Centered,
    CenterLeft,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight
};
std::string_view position_name(AdViewPosition p);

enum class MediationErrorCode {
    Unspecified,
    NoFill,
    AdLoadFailed,
    AdDisplayFailed,
    NetworkError,
    NetworkTimeout,
    NoNetwork,
    FullscreenAdAlreadyShowing,
    FullscreenAdNotReady,
    InvalidAdUnitId
};
// The code's name as the SDK reports it in text ("NoFill", ...).
std::string_view error_code_name(MediationErrorCode code);

enum class AdFormat { Banner, MRec, Interstitial, Rewarded, AppOpen };
// "BANNER", "MREC", "INTER", "REWARDED", "APPOPEN".
std::string_view format_label(AdFormat f);

// What the SDK tells about the ad an event is about.
struct AdInfo {
    std::string ad_unit_id;
    std::string ad_format;  // format_label() of the unit's format
    std::string network_name;
    double revenue = 0;  // US dollars; only meaningful on a revenue event
};

struct AdError {
    MediationErrorCode code = MediationErrorCode::Unspecified;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

using UnitInfoEvent = Event<std::string, AdInfo>;
using UnitErrorEvent = Event<std::string, AdError>;

// Banners and medium rectangles.
struct AdViewEvents {
    UnitInfoEvent loaded;
    UnitErrorEvent load_failed;
    UnitInfoEvent clicked;
    UnitInfoEvent revenue_paid;
};

// Interstitial and app-open ads.
struct FullScreenEvents {
    UnitInfoEvent loaded;
    UnitErrorEvent load_failed;
    UnitInfoEvent displayed;
    Event<std::string, AdError, AdInfo> display_failed;
    UnitInfoEvent clicked;
    UnitInfoEvent hidden;
    UnitInfoEvent revenue_paid;
};

struct RewardedEvents : FullScreenEvents {
    Event<std::string, AdReward, AdInfo> received_reward;
};

// A full-screen ad on the screen: the front end draws it, and the player (or a script) ends it.
struct ShownAd {
    AdFormat format = AdFormat::Interstitial;
    std::string ad_unit_id;
    std::string network_name;
    bool rewarded() const { return format == AdFormat::Rewarded; }
};

// An ad view on the screen, for the front end.
struct ShownAdView {
    AdFormat format = AdFormat::Banner;
    std::string ad_unit_id;
    AdViewPosition position = AdViewPosition::TopCenter;
    std::optional<float> width;  // banners: the width set, in density-independent pixels
    bool adaptive = false;       // banners: the "adaptive_banner" extra parameter is "true"
};

class MediationSdk : public eng::EngineModule {
  public:
    // --- start-up. The consent flag may be changed at any time; the SDK passes it on.
    virtual void set_has_user_consent(bool consent) = 0;
    virtual bool has_user_consent() const = 0;
    virtual void set_sdk_key(std::string key) = 0;
    // Asynchronous: `initialized` is raised once the SDK is ready.
    virtual void initialize() = 0;
    virtual bool is_initialized() const = 0;
    Event<> initialized;

    // --- banners (created at a position and loaded at once; shown only when asked)
    virtual void create_banner(const std::string& unit, AdViewPosition position) = 0;
    virtual void set_banner_width(const std::string& unit, float width) = 0;
    virtual void set_banner_extra_parameter(const std::string& unit, const std::string& key,
                                            const std::string& value) = 0;
    virtual void show_banner(const std::string& unit) = 0;
    virtual void hide_banner(const std::string& unit) = 0;
    virtual void update_banner_position(const std::string& unit, AdViewPosition position) = 0;

    // --- medium rectangles
    virtual void create_mrec(const std::string& unit, AdViewPosition position) = 0;
    virtual void show_mrec(const std::string& unit) = 0;
    virtual void hide_mrec(const std::string& unit) = 0;
    virtual void update_mrec_position(const std::string& unit, AdViewPosition position) = 0;

    // --- full-screen formats: load, ask whether one is ready, show
    virtual void load_interstitial(const std::string& unit) = 0;
    virtual bool is_interstitial_ready(const std::string& unit) const = 0;
    virtual void show_interstitial(const std::string& unit) = 0;

    virtual void load_rewarded_ad(const std::string& unit) = 0;
    virtual bool is_rewarded_ad_ready(const std::string& unit) const = 0;
    virtual void show_rewarded_ad(const std::string& unit) = 0;

    virtual void load_app_open_ad(const std::string& unit) = 0;
    virtual bool is_app_open_ad_ready(const std::string& unit) const = 0;
    virtual void show_app_open_ad(const std::string& unit) = 0;

    AdViewEvents banner_events;
    AdViewEvents mrec_events;
    FullScreenEvents interstitial_events;
    RewardedEvents rewarded_events;
    FullScreenEvents app_open_events;

    // --- the full-screen ad on the screen, if any, and the player's ways of ending it.
    // Each returns false when no ad is shown.
    virtual std::optional<ShownAd> shown_ad() const = 0;
    virtual bool close_shown_ad() = 0;     // closed early: no reward
    virtual bool complete_shown_ad() = 0;  // watched to the end (a rewarded ad pays), then closed
    virtual bool fail_shown_ad() = 0;      // the ad could not be displayed
    virtual bool click_shown_ad() = 0;     // the ad was tapped; it stays up
    // Banners and medium rectangles that are loaded and shown, for the front end.
    virtual std::vector<ShownAdView> ad_views_on_screen() const = 0;
};

}  // namespace svc
