#pragma once
// The direct ad network's SDK as the game sees it: an initialisation that reports each adapter's
// readiness, a banner view, and interstitial and app-open ads handed out by a load callback.
//
// Threads: the SDK raises its initialisation report, every load callback and every ad event on its
// own callback thread, never on the engine's main thread (the option to raise them on the main
// thread is left off). A handler that touches game state hands its work to the main thread.
// The SDK's operations (create, load, show, hide, destroy, can-show) are called on the main thread.
//
// Registered with the engine as a module under this interface type:
//     eng::Engine::current().module<svc::DirectAdsSdk>()
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "services/event.hpp"

namespace svc {

enum class DirectBannerPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

enum class DirectBannerSize { Banner, SmartBanner, Leaderboard, AnchoredAdaptive };

struct DirectAdError {
    std::string message;
};

// What a paid event carries: the value in micros of the currency, and the currency's code.
struct DirectAdValue {
    std::int64_t value = 0;
    std::string currency_code;
};

struct AdapterStatus {
    enum class State { NotReady = 0, Ready = 1 };
    State state = State::NotReady;
    std::string description;
};
// Adapter name to its status, in the SDK's order.
using InitializationStatus = std::vector<std::pair<std::string, AdapterStatus>>;

// A request with no keywords, extras or other settings; every load takes a fresh one.
struct DirectAdRequest {};

class DirectBannerView {
  public:
    virtual ~DirectBannerView() = default;
    virtual void load_ad(DirectAdRequest request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void set_position(DirectBannerPosition position) = 0;
    virtual void destroy() = 0;

    Event<> loaded;
    Event<DirectAdError> load_failed;
    Event<> impression_recorded;
    Event<> clicked;
    Event<> full_screen_opened;
    Event<> full_screen_closed;
    Event<DirectAdValue> paid;
};

// An interstitial or app-open ad as the load callback hands it out.
class DirectFullScreenAd {
  public:
    virtual ~DirectFullScreenAd() = default;
    virtual bool can_show() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;

    Event<> full_screen_opened;
    Event<> full_screen_closed;
    Event<DirectAdError> full_screen_failed;
    Event<> impression_recorded;
    Event<> clicked;
    Event<DirectAdValue> paid;
};
class DirectInterstitialAd : public DirectFullScreenAd {};
class DirectAppOpenAd : public DirectFullScreenAd {};

// The load callback's arguments: the ad or an error; the SDK may give neither.
template <class Ad>
using DirectLoadCallback = std::function<void(std::shared_ptr<Ad>, std::optional<DirectAdError>)>;

// What the front end needs to draw.
struct DirectShownAd {
    bool app_open = false;  // else an interstitial
    std::string unit;
};
struct DirectShownBanner {
    std::string unit;
    DirectBannerPosition position = DirectBannerPosition::Top;
    DirectBannerSize size = DirectBannerSize::Banner;
};

class DirectAdsSdk : public eng::EngineModule {
  public:
    // Asynchronous: `on_done` is called with every adapter's status once the SDK is ready.
    virtual void initialize(std::function<void(InitializationStatus)> on_done) = 0;

    virtual std::shared_ptr<DirectBannerView> create_banner_view(const std::string& unit,
                                                                 DirectBannerSize size,
                                                                 DirectBannerPosition position) = 0;
    virtual void load_interstitial(const std::string& unit, DirectAdRequest request,
                                   DirectLoadCallback<DirectInterstitialAd> on_loaded) = 0;
    virtual void load_app_open(const std::string& unit, DirectAdRequest request,
                               DirectLoadCallback<DirectAppOpenAd> on_loaded) = 0;

    // --- the full-screen ad on the screen, if any, and the player's ways of ending it.
    virtual std::optional<DirectShownAd> shown_ad() const = 0;
    virtual bool close_shown_ad() = 0;
    virtual bool fail_shown_ad() = 0;
    virtual bool click_shown_ad() = 0;
    // Banner views that are loaded and shown.
    virtual std::vector<DirectShownBanner> banners_on_screen() const = 0;
};

}  // namespace svc
