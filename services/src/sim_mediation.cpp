/*
 * Simulates a mediation SDK that is addressed by ad unit name and not through ad objects. units_
 * holds one record per format and unit; load, create and show calls change it at once, while the
 * matching events go through emit() into outbox_. end_of_frame() moves time on: it finishes
 * initialization, completes due loads, ends an ad whose time is up, and then send_all() hands out
 * the events. Loads complete only after initialize() has been accepted, which needs a key. The
 * settings decide how loads and shows turn out and which events go through thread_.
 */
#include "services/sim_mediation.hpp"

#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "services/settings_section.hpp"

namespace svc {

namespace {

constexpr AdFormat kFormats[] = {AdFormat::Banner, AdFormat::MRec, AdFormat::Interstitial,
                                 AdFormat::Rewarded, AdFormat::AppOpen};

// The names settings use for the formats.
const char* settings_name(AdFormat f) {
    switch (f) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::MRec:
            return "mrec";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::AppOpen:
            return "app_open";
    }
    return "";
}

const SettingsSection kSection("mediation");

MediationErrorCode read_error(const nlohmann::json& v, const std::string& key) {
    std::string name = kSection.text(v, key);
    // The search runs from 0 up to InvalidAdUnitId, so it relies on that being the last code and
    // on the values having no gaps. A code added after it would be reported as unknown.
    for (int i = 0; i <= static_cast<int>(MediationErrorCode::InvalidAdUnitId); ++i) {
        auto c = static_cast<MediationErrorCode>(i);
        if (error_code_name(c) == name) return c;
    }
    kSection.bad(key, "unknown error code \"" + name + "\"");
}

FormatBehaviour read_format(const nlohmann::json& j, const std::string& prefix, AdFormat f) {
    const SettingsSection& r = kSection;
    return r.format<FormatBehaviour>(j, prefix,
                                     [f, &r](FormatBehaviour& b, const std::string& k,
                                             const nlohmann::json& v, const std::string& key) {
                                         if (k == "error")
                                             b.error = read_error(v, key);
                                         else if (k == "revenue")
                                             b.revenue = r.number(v, key, 0, 1000);
                                         else if (k == "network")
                                             b.network = r.text(v, key);
                                         else if (f == AdFormat::Rewarded && k == "reward")
                                             b.reward = r.boolean(v, key);
                                         else if (f == AdFormat::Rewarded && k == "reward_label")
                                             b.reward_label = r.text(v, key);
                                         else if (f == AdFormat::Rewarded && k == "reward_amount")
                                             b.reward_amount =
                                                 static_cast<int>(r.number(v, key, 0, 1e6));
                                         else
                                             return false;
                                         return true;
                                     });
}

// Accepts "*", "initialized" and each of the 5 formats joined to each of the 8 events, 42 names in
// all. The event list has to match the names passed to emit(), or a new event could not be named
// in background_events.
bool known_event(const std::string& name) {
    if (name == "*" || name == "initialized") return true;
    static const char* events[] = {"loaded",  "load_failed", "displayed",    "display_failed",
                                   "clicked", "hidden",      "revenue_paid", "received_reward"};
    for (AdFormat f : kFormats)
        for (const char* e : events)
            if (name == std::string(settings_name(f)) + "." + e) return true;
    return false;
}

}  // namespace

// ------------------------------------------------------------------------------------ settings

const FormatBehaviour& MediationSettings::behaviour(AdFormat f) const {
    switch (f) {
        case AdFormat::Banner:
            return banner;
        case AdFormat::MRec:
            return mrec;
        case AdFormat::Interstitial:
            return interstitial;
        case AdFormat::Rewarded:
            return rewarded;
        case AdFormat::AppOpen:
            return app_open;
    }
    return banner;
}
FormatBehaviour& MediationSettings::behaviour(AdFormat f) {
    // Reuses the const lookup so there is one switch to keep up to date. Casting const away is
    // allowed because this overload runs on an object that is not const.
    return const_cast<FormatBehaviour&>(std::as_const(*this).behaviour(f));
}

bool MediationSettings::in_background(const std::string& event) const {
    return background_events.count("*") || background_events.count(event);
}

MediationSettings MediationSettings::from_json(const nlohmann::json& j) {
    MediationSettings s;
    kSection.object(j, "");
    for (auto& [k, v] : j.items()) {
        // Keys shared between sections are taken first; what is left must be one of this section's
        // own keys or a format name, or reading stops with an error.
        if (kSection.common(k, v, s)) continue;
        if (k == "ad_units_file") {
            s.ad_units_file = kSection.text(v, k);
            if (s.ad_units_file.empty()) kSection.bad(k, "expected a file name");
        } else if (k == "background_events") {
            if (!v.is_array()) kSection.bad(k, "expected a list of event names");
            for (auto& e : v) {
                std::string name = kSection.text(e, k);
                if (!known_event(name)) kSection.bad(k, "unknown event \"" + name + "\"");
                s.background_events.insert(name);
            }
        } else {
            bool matched = false;
            for (AdFormat f : kFormats)
                if (k == settings_name(f)) {
                    // The whole behaviour of the format is replaced by what read_format() returns.
                    // The empty key_ prefix is not used here: k goes in, so errors name the
                    // format.
                    s.behaviour(f) = read_format(v, k, f);
                    matched = true;
                }
            if (!matched) kSection.bad(k, "unknown setting");
        }
    }
    return s;
}

// -------------------------------------------------------------------------------------- the SDK

SimulatedMediationSdk::SimulatedMediationSdk(eng::Engine& engine, MediationSettings settings)
    : engine_(engine), settings_(std::move(settings)), rng_(settings_.seed) {}

SimulatedMediationSdk::~SimulatedMediationSdk() = default;

void SimulatedMediationSdk::set_settings(MediationSettings settings) {
    // Units keep their state and the due times already set. Fill, errors and revenue are looked up
    // when a load completes or an ad shows, so the new values apply to loads still pending.
    settings_ = std::move(settings);
    rng_.seed(settings_.seed);
}

void SimulatedMediationSdk::initialize() {
    // Asked again once ready, the SDK reports ready again; asked while starting, once.
    if (initialized_) {
        emit("initialized", [this] { initialized.raise(); });
        return;
    }
    // A start without a key returns before init_requested_ is set, so a later call can still
    // succeed once there is a key.
    if (init_requested_) return;
    // The key itself never goes to the log.
    if (key_.empty()) {
        eng::log::error("Mediation SDK: no SDK key is configured, so the SDK does not start");
        return;
    }
    init_requested_ = true;
    init_due_ = engine_.unscaled_time() + settings_.init_seconds;
}

// Looks up without creating. Calls such as show_banner() for a unit that was never created or
// loaded therefore do nothing and leave no record behind.
SimulatedMediationSdk::Unit* SimulatedMediationSdk::find(AdFormat f, const std::string& unit) {
    auto it = units_.find({f, unit});
    return it == units_.end() ? nullptr : &it->second;
}
const SimulatedMediationSdk::Unit* SimulatedMediationSdk::find(AdFormat f,
                                                               const std::string& unit) const {
    auto it = units_.find({f, unit});
    return it == units_.end() ? nullptr : &it->second;
}

AdInfo SimulatedMediationSdk::info(AdFormat f, const std::string& unit, double revenue) const {
    // The network is read from the settings now. Callers build the info when they emit, so an
    // event describes the moment it happened and not the moment it is delivered.
    return AdInfo{unit, std::string(format_label(f)), settings_.behaviour(f).network, revenue};
}

FullScreenEvents& SimulatedMediationSdk::full_screen_events(AdFormat f) {
    if (f == AdFormat::Rewarded) return rewarded_events;
    if (f == AdFormat::AppOpen) return app_open_events;
    return interstitial_events;
}
AdViewEvents& SimulatedMediationSdk::view_events(AdFormat f) {
    return f == AdFormat::MRec ? mrec_events : banner_events;
}

void SimulatedMediationSdk::emit(AdFormat f, const char* event, std::function<void()> raise) {
    // Gives the full name, for example "banner.loaded", which send_all() later checks against
    // background_events.
    emit(std::string(settings_name(f)) + "." + event, std::move(raise));
}
void SimulatedMediationSdk::emit(const std::string& name, std::function<void()> raise) {
    outbox_.emplace_back(name, std::move(raise));
}

// A load asked for while one is out, or while an ad is ready, changes nothing: the SDK keeps one
// ad per unit. Loads asked for before the SDK is ready start once it is.
void SimulatedMediationSdk::request_load(AdFormat f, const std::string& unit) {
    // Creates the record on first use, and counts the request even when the next check ignores it.
    Unit& u = units_[{f, unit}];
    ++u.requests;
    if (u.pending || u.ready) return;
    u.pending = true;
    // The due time set below is provisional for a deferred load; end_of_frame() works it out again
    // once the SDK is ready.
    u.deferred = !initialized_;
    u.due = engine_.unscaled_time() + settings_.behaviour(f).load_seconds;
}

void SimulatedMediationSdk::create_view(AdFormat f, const std::string& unit,
                                        AdViewPosition position) {
    // Creating a view again replaces the old one, which leaves the screen.
    Unit& u = units_[{f, unit}];
    // The count has to outlive the reset, as it covers the unit and not one view. Creating a view
    // twice gives 2 requests. The reset also clears a pending or ready state, which would make
    // request_load() return without starting a load, and drops the width and extra parameters.
    int requests = u.requests;
    u = Unit{};
    u.requests = requests;
    u.created = true;
    u.position = position;
    request_load(f, unit);
}

void SimulatedMediationSdk::complete_load(AdFormat f, const std::string& unit, Unit& u) {
    // Cleared whatever the outcome, so that a unit whose load failed can be asked to load again.
    u.pending = false;
    const FormatBehaviour& b = settings_.behaviour(f);
    std::optional<AdError> error;
    if (!engine_.device().online()) {
        error = AdError{MediationErrorCode::NoNetwork, "No network connection"};
    } else if (!b.fill) {
        error = AdError{b.error, "No ad to show"};
    } else if (b.fill_rate < 1.0) {
        std::uniform_real_distribution<double> dist(0.0, 1.0);
        // With a fill_rate of 0.25, a draw below 0.25 brings an ad and the rest fail. A rate of 1
        // or more skips the draw and leaves the random sequence where it was.
        if (dist(rng_) >= b.fill_rate) error = AdError{b.error, "No ad to show"};
    }
    if (error) {
        auto raise = [this, f, unit, e = *error] {
            // Views and full-screen ads report through different event types, so the branch is
            // needed here and again for the loaded event.
            if (f == AdFormat::Banner || f == AdFormat::MRec)
                view_events(f).load_failed.raise(unit, e);
            else
                full_screen_events(f).load_failed.raise(unit, e);
        };
        emit(f, "load_failed", raise);
        return;
    }
    u.ready = true;
    auto raise = [this, f, unit, i = info(f, unit)] {
        if (f == AdFormat::Banner || f == AdFormat::MRec)
            view_events(f).loaded.raise(unit, i);
        else
            full_screen_events(f).loaded.raise(unit, i);
    };
    emit(f, "loaded", raise);
    // Emitted after the loaded event. If the view is hidden at this point, the next show_banner()
    // or show_mrec() records the impression instead.
    if (u.created && u.visible) view_impression(f, unit, u);
}

// A view's ad earns once, the first time it is on screen after its load.
void SimulatedMediationSdk::view_impression(AdFormat f, const std::string& unit, Unit& u) {
    // Callers need not know whether the ad or the visibility came first: the call that makes both
    // true gets past this line, and later ones stop at the flag.
    if (u.impression || !u.ready || !u.visible) return;
    u.impression = true;
    double revenue = settings_.behaviour(f).revenue;
    emit(f, "revenue_paid", [this, f, unit, i = info(f, unit, revenue)] {
        view_events(f).revenue_paid.raise(unit, i);
    });
}

// ---- ad views

void SimulatedMediationSdk::create_banner(const std::string& unit, AdViewPosition position) {
    create_view(AdFormat::Banner, unit, position);
}
void SimulatedMediationSdk::set_banner_width(const std::string& unit, float width) {
    // The view has to exist first, and creating it again loses the width, so this belongs after
    // create_banner().
    if (Unit* u = find(AdFormat::Banner, unit)) u->width = width;
}
void SimulatedMediationSdk::set_banner_extra_parameter(const std::string& unit,
                                                       const std::string& key,
                                                       const std::string& value) {
    if (Unit* u = find(AdFormat::Banner, unit)) u->extras[key] = value;
}
void SimulatedMediationSdk::show_banner(const std::string& unit) {
    if (Unit* u = find(AdFormat::Banner, unit)) {
        u->visible = true;
        view_impression(AdFormat::Banner, unit, *u);
    }
}
void SimulatedMediationSdk::hide_banner(const std::string& unit) {
    if (Unit* u = find(AdFormat::Banner, unit)) u->visible = false;
}
void SimulatedMediationSdk::update_banner_position(const std::string& unit,
                                                   AdViewPosition position) {
    if (Unit* u = find(AdFormat::Banner, unit)) u->position = position;
}
void SimulatedMediationSdk::create_mrec(const std::string& unit, AdViewPosition position) {
    create_view(AdFormat::MRec, unit, position);
}
void SimulatedMediationSdk::show_mrec(const std::string& unit) {
    if (Unit* u = find(AdFormat::MRec, unit)) {
        u->visible = true;
        view_impression(AdFormat::MRec, unit, *u);
    }
}
void SimulatedMediationSdk::hide_mrec(const std::string& unit) {
    if (Unit* u = find(AdFormat::MRec, unit)) u->visible = false;
}
void SimulatedMediationSdk::update_mrec_position(const std::string& unit, AdViewPosition position) {
    if (Unit* u = find(AdFormat::MRec, unit)) u->position = position;
}

std::vector<ShownAdView> SimulatedMediationSdk::ad_views_on_screen() const {
    std::vector<ShownAdView> out;
    for (auto& [key, u] : units_)
        if ((key.first == AdFormat::Banner || key.first == AdFormat::MRec) && u.created &&
            u.ready && u.visible) {
            auto adaptive = u.extras.find("adaptive_banner");
            out.push_back({key.first, key.second, u.position, u.width,
                           adaptive != u.extras.end() && adaptive->second == "true"});
        }
    return out;
}

void SimulatedMediationSdk::click_ad_view(AdFormat format, const std::string& unit) {
    const Unit* u = find(format, unit);
    if (!u || !u->ready || !u->visible) return;
    emit(format, "clicked", [this, format, unit, i = info(format, unit)] {
        view_events(format).clicked.raise(unit, i);
    });
}

std::optional<float> SimulatedMediationSdk::banner_width(const std::string& unit) const {
    const Unit* u = find(AdFormat::Banner, unit);
    // Empty both for an unknown unit and for a banner whose width was not set.
    return u ? u->width : std::nullopt;
}
std::string SimulatedMediationSdk::banner_extra(const std::string& unit,
                                                const std::string& key) const {
    const Unit* u = find(AdFormat::Banner, unit);
    // An unknown unit and a missing key both give an empty string, the same as a parameter set to
    // an empty value.
    if (!u) return {};
    auto it = u->extras.find(key);
    return it == u->extras.end() ? std::string() : it->second;
}
std::optional<AdViewPosition> SimulatedMediationSdk::view_position(AdFormat format,
                                                                   const std::string& unit) const {
    const Unit* u = find(format, unit);
    if (!u || !u->created) return std::nullopt;
    return u->position;
}
bool SimulatedMediationSdk::view_visible(AdFormat format, const std::string& unit) const {
    const Unit* u = find(format, unit);
    // Being asked to show is not enough: without a loaded ad the view does not count as visible.
    return u && u->created && u->ready && u->visible;
}
int SimulatedMediationSdk::load_requests(AdFormat format, const std::string& unit) const {
    const Unit* u = find(format, unit);
    return u ? u->requests : 0;
}

// ---- full-screen ads

bool SimulatedMediationSdk::is_ready(AdFormat f, const std::string& unit) const {
    const Unit* u = find(f, unit);
    // True from a successful load until show_full_screen() takes the ad.
    return u && u->ready;
}

void SimulatedMediationSdk::load_interstitial(const std::string& unit) {
    request_load(AdFormat::Interstitial, unit);
}
bool SimulatedMediationSdk::is_interstitial_ready(const std::string& unit) const {
    return is_ready(AdFormat::Interstitial, unit);
}
void SimulatedMediationSdk::show_interstitial(const std::string& unit) {
    show_full_screen(AdFormat::Interstitial, unit);
}
void SimulatedMediationSdk::load_rewarded_ad(const std::string& unit) {
    request_load(AdFormat::Rewarded, unit);
}
bool SimulatedMediationSdk::is_rewarded_ad_ready(const std::string& unit) const {
    return is_ready(AdFormat::Rewarded, unit);
}
void SimulatedMediationSdk::show_rewarded_ad(const std::string& unit) {
    show_full_screen(AdFormat::Rewarded, unit);
}
void SimulatedMediationSdk::load_app_open_ad(const std::string& unit) {
    request_load(AdFormat::AppOpen, unit);
}
bool SimulatedMediationSdk::is_app_open_ad_ready(const std::string& unit) const {
    return is_ready(AdFormat::AppOpen, unit);
}
void SimulatedMediationSdk::show_app_open_ad(const std::string& unit) {
    show_full_screen(AdFormat::AppOpen, unit);
}

void SimulatedMediationSdk::show_full_screen(AdFormat f, const std::string& unit) {
    Unit* u = find(f, unit);
    // Reports the refusal as an event, since the show calls return nothing. It also works for a
    // unit with no record, because it uses the format and name alone.
    auto fail = [&](MediationErrorCode code, const char* message) {
        emit(f, "display_failed", [this, f, unit, e = AdError{code, message}, i = info(f, unit)] {
            full_screen_events(f).display_failed.raise(unit, e, i);
        });
    };
    // Tested first, so an ad refused because another is showing stays ready for later.
    if (shown_) return fail(MediationErrorCode::FullscreenAdAlreadyShowing, "An ad is showing");
    if (!u || !u->ready) return fail(MediationErrorCode::FullscreenAdNotReady, "No ad is ready");
    // Cleared before the display_fails test, so a failed display uses up the ad too and the unit
    // needs a new load. It also lets that load start while this ad is still on screen.
    u->ready = false;  // an ad is shown once
    const FormatBehaviour& b = settings_.behaviour(f);
    if (b.display_fails) return fail(MediationErrorCode::AdDisplayFailed, "The ad failed to show");
    shown_ = ShownAd{f, unit, b.network};
    shown_since_ = engine_.unscaled_time();
    emit(f, "displayed",
         [this, f, unit, i = info(f, unit)] { full_screen_events(f).displayed.raise(unit, i); });
    // Queued right behind the displayed event, so the revenue is reported after it and does not
    // wait for the ad to finish.
    emit(f, "revenue_paid", [this, f, unit, i = info(f, unit, b.revenue)] {
        full_screen_events(f).revenue_paid.raise(unit, i);
    });
}

void SimulatedMediationSdk::end_shown(bool completed) {
    // The caller must have checked that an ad is showing. The copy is needed because the events
    // below still use the format and unit after shown_ is emptied.
    ShownAd ad = *shown_;
    shown_.reset();
    const FormatBehaviour& b = settings_.behaviour(ad.format);
    // The reward goes out before the hidden event, so a listener already knows of it when the ad
    // goes away. It takes a rewarded ad that ran to its end and settings that grant a reward.
    if (completed && ad.format == AdFormat::Rewarded && b.reward) {
        emit(ad.format, "received_reward",
             [this, unit = ad.ad_unit_id, r = AdReward{b.reward_label, b.reward_amount},
              i = info(ad.format, ad.ad_unit_id)] {
                 rewarded_events.received_reward.raise(unit, r, i);
             });
    }
    emit(ad.format, "hidden",
         [this, f = ad.format, unit = ad.ad_unit_id, i = info(ad.format, ad.ad_unit_id)] {
             full_screen_events(f).hidden.raise(unit, i);
         });
}

bool SimulatedMediationSdk::close_shown_ad() {
    if (!shown_) return false;
    // Closed early, so a rewarded ad pays no reward here; complete_shown_ad() is the way that
    // does.
    end_shown(false);
    return true;
}
bool SimulatedMediationSdk::complete_shown_ad() {
    if (!shown_) return false;
    end_shown(true);
    return true;
}
bool SimulatedMediationSdk::fail_shown_ad() {
    if (!shown_) return false;
    // Does not go through end_shown(): an ad that breaks off gives display_failed alone, with no
    // hidden event and no reward.
    ShownAd ad = *shown_;
    shown_.reset();
    emit(ad.format, "display_failed",
         [this, f = ad.format, unit = ad.ad_unit_id,
          e = AdError{MediationErrorCode::AdDisplayFailed, "The ad stopped showing"},
          i = info(ad.format, ad.ad_unit_id)] {
             full_screen_events(f).display_failed.raise(unit, e, i);
         });
    return true;
}
bool SimulatedMediationSdk::click_shown_ad() {
    if (!shown_) return false;
    // The ad stays on screen after a click, so several clicks can follow one another.
    emit(shown_->format, "clicked",
         [this, f = shown_->format, unit = shown_->ad_unit_id,
          i = info(shown_->format, shown_->ad_unit_id)] {
             full_screen_events(f).clicked.raise(unit, i);
         });
    return true;
}

// ---- the SDK's side of the frame

void SimulatedMediationSdk::end_of_frame() {
    double now = engine_.unscaled_time();
    if (init_requested_ && !initialized_ && now >= init_due_) {
        initialized_ = true;
        emit("initialized", [this] { initialized.raise(); });
        // Loads asked for during the start begin now. With load_seconds of 2, a load asked for at
        // 1 and a start finished at 5 make it due at 7. With 0 seconds it completes in the loop
        // below, still in this frame.
        for (auto& [key, u] : units_)
            if (u.deferred) {
                u.deferred = false;
                u.due = now + settings_.behaviour(key.first).load_seconds;
            }
    }
    // Loads that fall due together complete in the order of units_, not in the order they were
    // asked for. complete_load() changes the record and queues events but adds no units, so the
    // walk stays valid.
    if (initialized_)
        for (auto& [key, u] : units_)
            if (u.pending && !u.deferred && now >= u.due) complete_load(key.first, key.second, u);
    // An ad that runs out of time counts as completed, so a rewarded one can pay its reward.
    // Without auto_finish_seconds it stays until one of the calls that end it.
    if (shown_ && settings_.auto_finish_seconds &&
        now - shown_since_ >= *settings_.auto_finish_seconds)
        complete_shown_ad();
    send_all();
}

void SimulatedMediationSdk::send_all() {
    // Taken out first, so events emitted by a handler during the loop wait for the next frame's
    // batch.
    auto batch = std::move(outbox_);
    outbox_.clear();
    for (auto& [name, raise] : batch) {
        // Looked up at sending time, so the current background_events decide even for events
        // queued before a change of settings. Events not listed there are posted to the engine.
        if (settings_.in_background(name))
            thread_.run_and_wait(std::move(raise));
        else
            engine_.post(std::move(raise));
    }
}

}  // namespace svc
