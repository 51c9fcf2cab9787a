/*
 * Simulates an ad SDK in which the game holds ad objects and gets its answers some time after
 * asking. A load joins pending_ with a due time; end_of_frame() picks out the due ones, complete()
 * decides between an ad and a failure, and the callbacks are packed as closures for raise(). Jobs
 * queued in outbox_ run through thread_ at the close of end_of_frame(). The SDK keeps weak
 * pointers to the ads and banners it hands out, plus an owning one to the full-screen ad on
 * screen.
 */
#include "services/sim_direct_ads.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "services/settings_section.hpp"

namespace svc {

// ------------------------------------------------------------------------------------ settings

namespace {

const SettingsSection kSection("direct_ads");

DirectFormatBehaviour read_format(const nlohmann::json& j, const std::string& prefix) {
    const SettingsSection& r = kSection;
    return r.format<DirectFormatBehaviour>(
        j, prefix,
        [&r](DirectFormatBehaviour& b, const std::string& k, const nlohmann::json& v,
             const std::string& key) {
            // Keys special to this SDK; false reports a key that is not one of them. The upper
            // bound of 1e12 fits in 64 bits, and the cast drops any fraction, so 2500.7 becomes
            // 2500.
            if (k == "error")
                b.error = r.text(v, key);
            else if (k == "revenue_micros")
                b.revenue_micros = static_cast<std::int64_t>(r.number(v, key, 0, 1e12));
            else
                return false;
            return true;
        });
}

}  // namespace

DirectAdsSettings DirectAdsSettings::from_json(const nlohmann::json& j) {
    const SettingsSection& r = kSection;
    r.object(j, "");
    DirectAdsSettings s;
    for (auto& [k, v] : j.items()) {
        if (r.common(k, v, s)) continue;
        if (k == "adapters") {
            if (!v.is_array()) r.bad(k, "expected a list of adapters");
            // A given list replaces the adapters already in the settings instead of adding to
            // them, so an empty list leaves none.
            s.adapters.clear();
            for (auto& a : v) {
                if (!a.is_object()) r.bad(k, "expected {\"name\": ..., \"ready\": ...} objects");
                AdapterStatus status;
                std::string name;
                for (auto& [ak, av] : a.items()) {
                    if (ak == "name")
                        name = r.text(av, k + ".name");
                    else if (ak == "ready")
                        status.state = r.boolean(av, k + ".ready") ? AdapterStatus::State::Ready
                                                                   : AdapterStatus::State::NotReady;
                    else if (ak == "description")
                        status.description = r.text(av, k + ".description");
                    else
                        r.bad(k + "." + ak, "unknown setting");
                }
                // Catches a missing name as well as an empty one, since both leave the string
                // empty. "ready" and "description" may be left out.
                if (name.empty()) r.bad(k + ".name", "expected a non-empty text");
                s.adapters.emplace_back(std::move(name), std::move(status));
            }
        } else if (k == "banner") {
            s.banner = read_format(v, k);
        } else if (k == "interstitial") {
            s.interstitial = read_format(v, k);
        } else if (k == "app_open") {
            s.app_open = read_format(v, k);
        } else {
            r.bad(k, "unknown setting");
        }
    }
    return s;
}

// ------------------------------------------------------------------------------ the ad objects

struct SimulatedDirectAds::Banner final : DirectBannerView {
    SimulatedDirectAds* sdk = nullptr;  // null once the SDK is gone
    // Lets load_ad() pass an owning pointer to this view from inside a member function. It is weak
    // because a view that owned itself would never be freed.
    std::weak_ptr<Banner> self;
    std::string unit;
    DirectBannerPosition position = DirectBannerPosition::Top;
    DirectBannerSize size = DirectBannerSize::Banner;
    bool visible = true;  // a new view is on screen until hidden
    bool has_ad = false, destroyed = false, impression = false;

    void load_ad(DirectAdRequest) override {
        if (sdk && !destroyed) sdk->request_banner_load(self.lock());
    }
    void show() override {
        visible = true;
        // Without an ad there is nothing to count yet; complete() then records the impression if
        // the view is still visible when its ad arrives.
        if (sdk && has_ad && !destroyed) sdk->banner_impression(*this);
    }
    void hide() override { visible = false; }
    void set_position(DirectBannerPosition p) override { position = p; }
    void destroy() override { destroyed = true; }
};

// The part of a full-screen ad that does not depend on its kind, so that ads_ and shown_ can hold
// interstitial and app-open ads alike. face() leads back to the interface that carries the events.
struct SimulatedDirectAds::FullScreen {
    SimulatedDirectAds* sdk = nullptr;  // null once the SDK is gone
    bool app_open = false;
    std::string unit;
    bool shown_once = false, destroyed = false;
    virtual ~FullScreen() = default;
    virtual DirectFullScreenAd& face() = 0;
};

// Joins the interface the game sees with the state the SDK keeps, in one object under one shared
// pointer. show() does not test can_show() itself: the SDK makes the checks, so that a refused
// show can be answered with an event.
template <class Base>
struct SimulatedDirectAds::Ad final : Base, SimulatedDirectAds::FullScreen {
    DirectFullScreenAd& face() override { return *this; }
    // An ad shows once; a destroyed one never.
    bool can_show() const override { return sdk && !destroyed && !shown_once; }
    void show() override {
        if (sdk) sdk->show(*this);
    }
    void destroy() override {
        if (destroyed) return;
        // Set before forget(), and tested above, so a second destroy() does nothing.
        destroyed = true;
        if (sdk) sdk->forget(this);
    }
};

// -------------------------------------------------------------------------------------- the SDK

SimulatedDirectAds::SimulatedDirectAds(eng::Engine& engine, DirectAdsSettings settings)
    : engine_(engine), settings_(std::move(settings)), rng_(settings_.seed) {}

SimulatedDirectAds::~SimulatedDirectAds() {
    // The game may still hold ads; they go quiet instead of calling into a gone SDK.
    for (auto& w : banners_)
        if (auto b = w.lock()) b->sdk = nullptr;
    for (auto& w : ads_)
        if (auto a = w.lock()) a->sdk = nullptr;
}

void SimulatedDirectAds::set_settings(DirectAdsSettings settings) {
    // Due times already worked out stay as they are, but a load still pending gets its outcome
    // from the new settings. Reseeding restarts the random sequence, so the same seed gives the
    // same draws again.
    settings_ = std::move(settings);
    rng_.seed(settings_.seed);
}

void SimulatedDirectAds::initialize(std::function<void(InitializationStatus)> on_done) {
    // Every call gets its own report; once ready, in the next frame.
    init_waiting_.push_back(std::move(on_done));
    // The first call alone starts the clock. With init_seconds of 2, calls at 10 and 11 are both
    // answered in the first frame at or after 12.
    if (!init_requested_) {
        init_requested_ = true;
        init_due_ = engine_.unscaled_time() + settings_.init_seconds;
    }
}

std::shared_ptr<DirectBannerView> SimulatedDirectAds::create_banner_view(
    const std::string& unit, DirectBannerSize size, DirectBannerPosition position) {
    auto b = std::make_shared<Banner>();
    b->sdk = this;
    b->self = b;
    b->unit = unit;
    b->position = position;
    b->size = size;
    // The game owns the views, so entries for views it has dropped are cleared here to keep the
    // list from growing.
    std::erase_if(banners_, [](const std::weak_ptr<Banner>& w) { return w.expired(); });
    banners_.push_back(b);
    return b;
}

// Requests are not merged: two calls for one view give two pending loads and two answers. The load
// leaves done empty, which is how complete() tells a banner load from a full-screen one.
void SimulatedDirectAds::request_banner_load(const std::shared_ptr<Banner>& banner) {
    ++load_requests_;
    PendingLoad load;
    load.unit = banner->unit;
    load.banner = banner;
    load.due = engine_.unscaled_time() + settings_.banner.load_seconds;
    pending_.push_back(std::move(load));
}

template <class Kind>
void SimulatedDirectAds::request_full_screen_load(const std::string& unit, bool app_open,
                                                  DirectLoadCallback<Kind> on_loaded) {
    ++load_requests_;
    PendingLoad load;
    load.app_open = app_open;
    load.unit = unit;
    load.due = engine_.unscaled_time() +
               (app_open ? settings_.app_open : settings_.interstitial).load_seconds;
    // Hides the kind of ad behind one callback type so that pending_ can hold both. The cast goes
    // from FullScreen across to the game's interface, and a null ad, as sent with a failure, stays
    // null.
    load.done = [cb = std::move(on_loaded)](std::shared_ptr<FullScreen> ad,
                                            std::optional<DirectAdError> e) {
        cb(std::dynamic_pointer_cast<Kind>(ad), std::move(e));
    };
    pending_.push_back(std::move(load));
}

void SimulatedDirectAds::load_interstitial(const std::string& unit, DirectAdRequest,
                                           DirectLoadCallback<DirectInterstitialAd> on_loaded) {
    request_full_screen_load(unit, false, std::move(on_loaded));
}

void SimulatedDirectAds::load_app_open(const std::string& unit, DirectAdRequest,
                                       DirectLoadCallback<DirectAppOpenAd> on_loaded) {
    request_full_screen_load(unit, true, std::move(on_loaded));
}

// Being offline wins over the fill settings. With a fill_rate of 0.25, a draw of 0.2 gives an ad
// and one of 0.25 fails. A rate of 1 or more takes no draw, so it does not move the random
// sequence on.
std::optional<DirectAdError> SimulatedDirectAds::draw_failure(const DirectFormatBehaviour& b) {
    if (!engine_.device().online()) return DirectAdError{"Network error."};
    if (!b.fill) return DirectAdError{b.error};
    if (b.fill_rate < 1.0) {
        std::uniform_real_distribution<double> dist(0.0, 1.0);
        if (dist(rng_) >= b.fill_rate) return DirectAdError{b.error};
    }
    return std::nullopt;
}

void SimulatedDirectAds::complete(PendingLoad& load) {
    if (!load.done) {
        auto b = load.banner.lock();
        // A view dropped or destroyed while loading gets no answer at all, and no random draw is
        // spent on it.
        if (!b || b->destroyed) return;
        auto failure = draw_failure(settings_.banner);
        if (failure) {
            // A failed reload also takes away the ad the view had before, so the banner leaves the
            // screen.
            b->has_ad = false;
            raise([b, e = *failure] { b->load_failed.raise(e); });
            return;
        }
        b->has_ad = true;
        // A new ad may earn its own impression. The loaded event is raised first, so listeners
        // hear of the ad before its impression and revenue.
        b->impression = false;
        raise([b] { b->loaded.raise(); });
        if (b->visible) banner_impression(*b);
        return;
    }
    auto failure = draw_failure(load.app_open ? settings_.app_open : settings_.interstitial);
    if (failure) {
        raise([done = std::move(load.done), e = *failure] { done(nullptr, e); });
        return;
    }
    std::shared_ptr<FullScreen> ad;
    if (load.app_open)
        ad = std::make_shared<Ad<DirectAppOpenAd>>();
    else
        ad = std::make_shared<Ad<DirectInterstitialAd>>();
    ad->sdk = this;
    ad->app_open = load.app_open;
    ad->unit = load.unit;
    std::erase_if(ads_, [](const std::weak_ptr<FullScreen>& w) { return w.expired(); });
    ads_.push_back(ad);
    // ads_ holds the ad weakly, so this closure is what keeps it alive until the callback receives
    // it.
    raise([done = std::move(load.done), ad] { done(ad, std::nullopt); });
}

void SimulatedDirectAds::banner_impression(Banner& b) {
    if (b.impression) return;  // one impression a load
    // Set now and not on delivery, so repeated show() calls before the event arrives still count
    // once. The revenue is likewise fixed here, whatever the settings say later.
    b.impression = true;
    auto ref = b.self.lock();
    DirectAdValue paid{settings_.banner.revenue_micros, "USD"};
    raise([ref, paid] {
        ref->impression_recorded.raise();
        ref->paid.raise(paid);
    });
}

void SimulatedDirectAds::show(FullScreen& ad) {
    // Closures that run later need an owning pointer, and the caller passes a plain reference, so
    // the ad is looked up in ads_ by its address.
    std::shared_ptr<FullScreen> ref;
    for (auto& w : ads_)
        if (auto a = w.lock(); a.get() == &ad) ref = a;
    if (!ref) return;
    const DirectFormatBehaviour& b = ad.app_open ? settings_.app_open : settings_.interstitial;
    auto fail = [&](const char* why) {
        raise([ref, e = DirectAdError{why}] { ref->face().full_screen_failed.raise(e); });
    };
    if (ad.destroyed) return fail("The ad was destroyed.");
    if (ad.shown_once) return fail("The ad has already been shown.");
    if (shown_) return fail("Another ad is showing.");
    // Marked after the check for another ad, so an ad refused for that reason can be shown later.
    // It is marked before the display_fails test, so a failed presentation uses the ad up.
    ad.shown_once = true;
    if (b.display_fails) return fail("The ad failed to present.");
    // An owning pointer: the ad stays alive on screen even if the game lets go of its own.
    shown_ = ref;
    shown_since_ = engine_.unscaled_time();
    DirectAdValue paid{b.revenue_micros, "USD"};
    raise([ref, paid] {
        DirectFullScreenAd& f = ref->face();
        f.full_screen_opened.raise();
        f.impression_recorded.raise();
        f.paid.raise(paid);
    });
}

void SimulatedDirectAds::end_shown(bool failed) {
    // The screen is freed before the event is raised, so a handler for the close or the failure
    // can show the next ad straight away.
    auto ad = std::move(shown_);
    shown_.reset();
    if (failed)
        raise([ad] {
            ad->face().full_screen_failed.raise(DirectAdError{"The ad stopped presenting."});
        });
    else
        raise([ad] { ad->face().full_screen_closed.raise(); });
}

// Only the list entry goes, along with entries for ads already freed. An ad that is on screen
// stays in shown_ until it ends.
void SimulatedDirectAds::forget(FullScreen* ad) {
    std::erase_if(ads_, [ad](const std::weak_ptr<FullScreen>& w) {
        auto a = w.lock();
        return !a || a.get() == ad;
    });
}

int SimulatedDirectAds::live_full_screen_ads() const {
    int n = 0;
    for (auto& w : ads_)
        if (auto a = w.lock(); a && !a->destroyed) ++n;
    return n;
}

std::optional<DirectShownAd> SimulatedDirectAds::shown_ad() const {
    if (!shown_) return std::nullopt;
    return DirectShownAd{shown_->app_open, shown_->unit};
}
bool SimulatedDirectAds::close_shown_ad() {
    if (!shown_) return false;
    end_shown(false);
    return true;
}
bool SimulatedDirectAds::fail_shown_ad() {
    if (!shown_) return false;
    end_shown(true);
    return true;
}
bool SimulatedDirectAds::click_shown_ad() {
    if (!shown_) return false;
    // The closure takes its own copy of the pointer, so the click still reaches the ad if it
    // closes before delivery.
    raise([ad = shown_] { ad->face().clicked.raise(); });
    return true;
}

std::vector<DirectShownBanner> SimulatedDirectAds::banners_on_screen() const {
    std::vector<DirectShownBanner> out;
    for (auto& w : banners_)
        if (auto b = w.lock(); b && b->has_ad && b->visible && !b->destroyed)
            out.push_back({b->unit, b->position, b->size});
    return out;
}

void SimulatedDirectAds::click_banner(const std::string& unit) {
    for (auto& w : banners_)
        if (auto b = w.lock(); b && b->unit == unit && b->has_ad && b->visible && !b->destroyed)
            raise([b] { b->clicked.raise(); });
}

void SimulatedDirectAds::end_of_frame() {
    double now = engine_.unscaled_time();
    if (init_requested_ && !initialized_ && now >= init_due_) initialized_ = true;
    // Also serves initialize() calls made after the SDK became ready, which get their answer at
    // the end of that frame.
    if (initialized_ && !init_waiting_.empty()) {
        for (auto& cb : init_waiting_)
            raise([cb = std::move(cb), status = settings_.adapters] { cb(status); });
        init_waiting_.clear();
    }
    // Answers in the order the requests were made; an answer may start new requests, which then
    // count from this frame.
    std::vector<PendingLoad> due;
    // Due loads are moved out before the first is completed, so nothing done while answering can
    // disturb this loop. Erasing in place keeps the rest in request order.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (now >= it->due) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& load : due) complete(load);
    // Without auto_finish_seconds the ad stays until close_shown_ad() or fail_shown_ad() is
    // called. With 3, an ad shown at 10 closes in the first frame at or after 13.
    if (shown_ && settings_.auto_finish_seconds &&
        now - shown_since_ >= *settings_.auto_finish_seconds)
        close_shown_ad();
    // The batch is taken out first, so jobs added to outbox_ by a running callback wait for the
    // next call instead of changing the list being walked.
    auto batch = std::move(outbox_);
    outbox_.clear();
    for (auto& job : batch) thread_.run_and_wait(std::move(job));
}

}  // namespace svc
