/*
 * Runs the game's ads: starts the mediation SDK, loads and shows its banners, rectangle,
 * interstitial, rewarded and app-open ads, and reports their revenue. One manager lives for the
 * whole run and later copies destroy themselves. Control goes from start to the SDK's
 * initialisation, whose event subscribes the handlers; loads then come back as events that set
 * loaded flags, reset or schedule retries, or show the ad. Show requests pass gates made of the
 * network, the remote switches and, for banners and the rectangle, the loaded flag. Closing or
 * clicking most ads sets a shared flag that keeps the next return to the game free of an app-open
 * ad.
 */
#include "game/ads/Ads_Manager.hpp"

#include <cmath>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/ads/RemoteConfigurationSetting.hpp"
#include "services/reports.hpp"

namespace {

std::string error_text(const svc::AdError& e) {
    return std::string(svc::error_code_name(e.code));
}

}  // namespace

// ------------------------------------------------------------------------------ life cycle

void Ads_Manager::reset_run_state() {
    // These values belong to the class and outlive a single manager, so a new run has to put them
    // back by hand. The empty times let the first delay check of the run pass at once, and
    // `firstOpen` again holds back app-open ads on focus until one has loaded.
    instance.reset();
    OppenApp_Not_Shown = false;
    NotifyReward = {};
    TimeForAppOpenAds.reset();
    TimeForInterAds.reset();
    firstOpen = firstOpen2 = true;
    adsStatus = AdType::NoAds;
    smallBannerStatus = iAdStatus = AdLoadingStatus::NotLoaded;
    isSmallBannerLoaded = false;
}

const eng::MethodTable& Ads_Manager::methods() const {
    // The load-failure handlers pass "LoadInterstitial" and "LoadRewardedVideo" to invoke as
    // strings, so a rename here must be made there too.
    static const auto t = eng::MethodTable::of<Ads_Manager>({
        {"LoadInterstitial", &Ads_Manager::LoadInterstitial},
        {"LoadRewardedVideo", &Ads_Manager::LoadRewardedVideo},
        {"ShowInterstitial", &Ads_Manager::ShowInterstitial},
        {"ShowAdmobInterstitial", &Ads_Manager::ShowAdmobInterstitial},
        {"LoadAllAds", &Ads_Manager::LoadAllAds},
        {"ShowSmallBanner", &Ads_Manager::ShowSmallBanner},
        {"HideSmallBanner", &Ads_Manager::HideSmallBanner},
        {"ShowSmallBanner2", &Ads_Manager::ShowSmallBanner2},
        {"HideSmallBanner2", &Ads_Manager::HideSmallBanner2},
        {"ShowMediumBanner", &Ads_Manager::ShowMediumBanner},
        {"HideMediumBanner", &Ads_Manager::HideMediumBanner},
        {"SetBannerPos", &Ads_Manager::SetBannerPos},
        {"DestroyBannerAd", &Ads_Manager::DestroyBannerAd},
    });
    return t;
}

void Ads_Manager::awake() {
    eng::Engine& e = eng::Engine::current();
    // Set ahead of the duplicate test, so a copy that is about to go sets it as well.
    e.device().set_sleep_timeout(eng::Device::kNeverSleep);

    if (instance && instance.get() != this) {
        // Another scene's ads object: the first one stays for the run. This copy goes, and leaves
        // every class-wide value as the live manager has it.
        duplicate_ = true;
        // The return matters as much as the destroy: the lines below would make this copy the
        // instance and keep its object across scenes.
        e.destroy(game_object());
        return;
    }
    instance = this;
    e.dont_destroy_on_load(game_object());

    // The limit is exclusive: a device that reports exactly 1024 is put on the side without ads,
    // one that reports 1025 on the side with them.
    if (e.device().system_memory_mb() > 1024) {
        eng::log::info("QK >> System Memory is greater than 1024, Showing Ads");
        adsStatus = AdType::Ads;
    } else {
        eng::log::info("QK >> System Memory is less than or equal to 1024, Not Showing Ads");
        adsStatus = AdType::NoAds;
    }

    // Translates the size chosen on the component into the size type of the direct banner, the one
    // held in `banner`; the mediation banners take their width in LoadSmallBanner and
    // LoadSmallBanner2 instead.
    switch (_AdmobBannerSize) {
        case BannerSize::Small:
            bannerSize = svc::DirectBannerSize::Banner;
            break;
        case BannerSize::Smart:
            bannerSize = svc::DirectBannerSize::SmartBanner;
            break;
        case BannerSize::LeaderBoard:
            bannerSize = svc::DirectBannerSize::Leaderboard;
            break;
        case BannerSize::Adaptive:
            bannerSize = svc::DirectBannerSize::AnchoredAdaptive;
            break;
    }
    // The cast ties the order of the position enum to the case numbers in SetBannerPos: reordering
    // one without the other moves the banner.
    SetBannerPos(static_cast<int>(_AdmobBannerPos));

    if (!remoteSetting)
        eng::log::warn(
            "The ads manager has no remote configuration to read: every ad switch reads as off");
}

void Ads_Manager::start() {
    eng::Engine& e = eng::Engine::current();
    e.dont_destroy_on_load(game_object());
    instance = this;
    OppenApp_Not_Shown = false;
    // The rest of the start-up hangs on this call: the handlers are subscribed only once the SDK
    // reports that it is initialised.
    InitializeMaxlovin();
}

void Ads_Manager::on_disable() {
    // The banner status is shared by the class, so a copy on its way out must not mark the live
    // manager's banner as not loaded.
    if (duplicate_) return;
    DestroyBannerAd();
    isSmallBannerLoaded = false;
    smallBannerStatus = AdLoadingStatus::NotLoaded;
}

// Gives null both when no engine is current and when the engine has no mediation module. Callers
// test the result each time rather than keep it, so a build without the SDK runs through the same
// paths and simply asks for nothing.
svc::MediationSdk* Ads_Manager::sdk() const {
    eng::Engine* e = eng::Engine::current_or_null();
    return e ? e->module<svc::MediationSdk>() : nullptr;
}

bool Ads_Manager::online() const {
    return eng::Engine::current().device().online();
}

// Takes a pointer to the switch's field, so one function reads any of the boolean switches. A
// missing configuration reads as off, which closes each gate built on it.
bool Ads_Manager::remote_on(bool RemoteConfigurationSetting::*flag) const {
    const RemoteConfigurationSetting* r = remoteSetting.get();
    return r && r->*flag;
}

// The SDK raises events on the main thread or on its own; the handler's work runs on the main
// thread (handed over to the next frame, in arrival order, when raised elsewhere), only while this
// manager lives, and the subscription ends with it.
template <class Group, class Owner, class... A>
void Ads_Manager::listen(Group svc::MediationSdk::*group, svc::Event<A...> Owner::*event,
                         void (Ads_Manager::*handler)(A...)) {
    // The first pointer picks the event group in the SDK and the second the event within it:
    // `banner_events` with `loaded` gives `s->banner_events.loaded`. Owner is a separate parameter
    // because an event may be declared in a base of the group's type.
    if (svc::MediationSdk* s = sdk()) ((s->*group).*event).listen_to(*this, handler);
}

// Only tells the SDK. The stored "ConsentAd" value, which InitializeMaxlovin reads at the next
// start, is left as it is.
void Ads_Manager::SetUserConsent(bool given) {
    if (svc::MediationSdk* s = sdk()) s->set_has_user_consent(given);
}

// ------------------------------------------------------------------- mediation start-up

void Ads_Manager::InitializeMaxlovin() {
    svc::MediationSdk* s = sdk();
    if (!s) {
        eng::log::warn("No mediation SDK in this build: mediation ads stay off");
        return;
    }
    // Consent is what the player gave on the consent panel, not assumed: until then the SDK
    // serves ads without it.
    s->set_has_user_consent(eng::prefs().get_int("ConsentAd", 0) != 0);
    eng::log::info("Initial Max AppLovin");
    // Subscribed before initialize is called, so a completion raised during that call is still
    // heard. The consent and the key are also handed over first, so the SDK has both when it
    // starts.
    s->initialized.listen_to(*this, &Ads_Manager::OnSdkInitialized);
    s->set_sdk_key(MaxSdkKey);
    s->initialize();
}

void Ads_Manager::OnSdkInitialized() {
    eng::log::info("InitSuccess");
    // The events are subscribed whatever the network: a run that starts offline must still see
    // its later loads, closes and rewards. Only loads wait for the network, through their gates.
    if (subscribed_) return;
    // Makes a repeated initialisation event harmless: a second round of subscriptions would run
    // each handler twice and so report each paid impression twice.
    subscribed_ = true;
    if (!isAdmobBanner) {
        InitializeSmallBanner();
        // The second banner is set up only along with the first, whose handlers also carry the
        // revenue event for both.
        if (isDoubleBannerBanner) InitializeSmallBanner2();
    }
    if (!isAdmobAppOpen) InitializeAppOppen();
    InitializeMediumBanner();
    InitializeInterstitialAds();
    // This one also starts its first load. The other formats are only subscribed here and wait for
    // LoadAllAds or a show request.
    InitializeRewardedAds();
}

// The first banner is created whatever its remote switch says, and the switch is applied when it
// is shown; the second is not even created while its switch is off. The interstitial and app-open
// loads check their own gates. Rewarded ads are absent because InitializeRewardedAds starts them.
void Ads_Manager::LoadAllAds() {
    if (!isAdmobBanner) {
        LoadSmallBanner();
        if (remote_on(&RemoteConfigurationSetting::bannerad2)) LoadSmallBanner2();
    }
    if (!isAdmobAppOpen) LoadAppOpen();
    LoadMediumBanner();
    LoadInterstitial();
    InitializeAdmob();
}

// ------------------------------------------------------------------------------- banners

using svc::MediationSdk;

void Ads_Manager::InitializeSmallBanner() {
    listen(&MediationSdk::banner_events, &svc::AdViewEvents::loaded,
           &Ads_Manager::OnBannerAdLoadedEvent);
    listen(&MediationSdk::banner_events, &svc::AdViewEvents::load_failed,
           &Ads_Manager::OnBannerAdFailedEvent);
    listen(&MediationSdk::banner_events, &svc::AdViewEvents::clicked,
           &Ads_Manager::OnBannerAdClickedEvent);
    // Made once, with banner 1's handlers: it reports the impressions of both banner units.
    listen(&MediationSdk::banner_events, &svc::AdViewEvents::revenue_paid,
           &Ads_Manager::OnAdRevenuePaidEvent);
}

void Ads_Manager::LoadSmallBanner() {
    eng::log::info("Initialized Banner");
    svc::MediationSdk* s = sdk();
    if (!s) return;
    // The adaptive form is placed at the bottom centre and ignores `_BannerPosition`; the fixed
    // form uses that position and a width of 300. In both cases the unit is created first, since
    // the calls after it refer to it by name.
    if (remote_on(&RemoteConfigurationSetting::adaptiveBanner)) {
        s->create_banner(LovinBanner, svc::AdViewPosition::BottomCenter);
        s->set_banner_extra_parameter(LovinBanner, "adaptive_banner", "true");
    } else {
        s->create_banner(LovinBanner, _BannerPosition);
        s->set_banner_width(LovinBanner, 300);
    }
}

// The master switch and the ad's own switch, both on.
bool Ads_Manager::switched_on(bool RemoteConfigurationSetting::*own) const {
    return remote_on(&RemoteConfigurationSetting::adInitialization) && remote_on(own);
}

// The gates of showing or moving an ad view, in order: online (showing only), the switches, and
// its loaded flag.
bool Ads_Manager::view_gates(bool need_online, bool RemoteConfigurationSetting::*own,
                             bool loaded) const {
    // Moving skips the network test: a banner that has already loaded can be moved offline, while
    // showing one offline is refused. The test order also means the switches are not read for an
    // offline show.
    return (!need_online || online()) && switched_on(own) && loaded;
}

void Ads_Manager::show_banner_unit(const std::string& unit, bool RemoteConfigurationSetting::*own,
                                   bool loaded, const char* line) {
    if (!view_gates(true, own, loaded)) return;
    if (svc::MediationSdk* s = sdk()) s->show_banner(unit);
    // The line tells that the gates were passed. It is written even when there is no SDK to show
    // the banner.
    eng::log::info(line);
}

void Ads_Manager::move_banner_unit(const std::string& unit, bool RemoteConfigurationSetting::*own,
                                   bool loaded, svc::AdViewPosition position, const char* line) {
    if (!view_gates(false, own, loaded)) return;
    if (svc::MediationSdk* s = sdk()) {
        // The banner is hidden while its position changes and then shown, so a move also brings
        // back a loaded banner that had been hidden.
        s->hide_banner(unit);
        s->update_banner_position(unit, position);
        s->show_banner(unit);
    }
    eng::log::info(line);
}

void Ads_Manager::ShowSmallBanner() {
    // `isBannerShowing` means loaded, not visible: the load event sets it, a failed load clears
    // it, and hiding leaves it alone. A hidden banner can therefore be shown again without another
    // load.
    show_banner_unit(LovinBanner, &RemoteConfigurationSetting::bannerad, isBannerShowing,
                     "Show Banner");
}

void Ads_Manager::HideSmallBanner() {
    // Hiding passes no gates, so a banner already on screen can be taken down offline or after its
    // switch has gone off.
    if (svc::MediationSdk* s = sdk()) s->hide_banner(LovinBanner);
    eng::log::info("Hide Banner");
}

void Ads_Manager::ResetBannerPos(svc::AdViewPosition position) {
    move_banner_unit(LovinBanner, &RemoteConfigurationSetting::bannerad, isBannerShowing, position,
                     "Show Banner on New Position");
}

void Ads_Manager::InitializeSmallBanner2() {
    // The SDK's banner events are shared, so these handlers also receive the first banner's events
    // and must compare the unit before changing `isBanner2Showing`.
    listen(&MediationSdk::banner_events, &svc::AdViewEvents::loaded,
           &Ads_Manager::OnBannerAdLoadedEvent2);
    listen(&MediationSdk::banner_events, &svc::AdViewEvents::load_failed,
           &Ads_Manager::OnBannerAdFailedEvent2);
    listen(&MediationSdk::banner_events, &svc::AdViewEvents::clicked,
           &Ads_Manager::OnBannerAdClickedEvent2);
}

void Ads_Manager::LoadSmallBanner2() {
    eng::log::info("Initialized Banner");
    svc::MediationSdk* s = sdk();
    if (!s) return;
    s->create_banner(LovinBanner2, _BannerPosition2);
    // Unlike the first banner this one has no adaptive form: the remote `adaptiveBanner` switch
    // does not reach it, and it keeps its own position and the width of 300.
    s->set_banner_extra_parameter(LovinBanner2, "adaptive_banner", "false");
    s->set_banner_width(LovinBanner2, 300);
}

void Ads_Manager::ShowSmallBanner2() {
    show_banner_unit(LovinBanner2, &RemoteConfigurationSetting::bannerad2, isBanner2Showing,
                     "Show Banner2");
}

void Ads_Manager::HideSmallBanner2() {
    if (svc::MediationSdk* s = sdk()) s->hide_banner(LovinBanner2);
    eng::log::info("Hide Banner2");
}

void Ads_Manager::ResetBanner2Pos(svc::AdViewPosition position) {
    move_banner_unit(LovinBanner2, &RemoteConfigurationSetting::bannerad2, isBanner2Showing,
                     position, "Show Banner2 on New Position");
}

void Ads_Manager::InitializeMediumBanner() {
    // A single rectangle unit is in use, so its handlers do not compare unit names as the banner
    // handlers do. A second unit would need the same filter.
    listen(&MediationSdk::mrec_events, &svc::AdViewEvents::loaded,
           &Ads_Manager::OnMRecAdLoadedEvent);
    listen(&MediationSdk::mrec_events, &svc::AdViewEvents::load_failed,
           &Ads_Manager::OnMRecAdFailedEvent);
    listen(&MediationSdk::mrec_events, &svc::AdViewEvents::clicked,
           &Ads_Manager::OnMRecAdClickedEvent);
    listen(&MediationSdk::mrec_events, &svc::AdViewEvents::revenue_paid,
           &Ads_Manager::OnAdRevenuePaidEvent);
}

void Ads_Manager::LoadMediumBanner() {
    eng::log::info("Initial MRec AppLovin");
    // Creates the rectangle without showing it. It appears only through a later ShowMediumBanner
    // or ResetMediumBannerPos that finds it loaded.
    if (svc::MediationSdk* s = sdk()) s->create_mrec(LovinMRec, _MRecPosition);
}

void Ads_Manager::ShowMediumBanner() {
    // As with the banners, `isMRecShowing` holds whether the rectangle has loaded, so a request
    // made before the load event is dropped and not remembered.
    if (!view_gates(true, &RemoteConfigurationSetting::mediumbanner, isMRecShowing)) return;
    eng::log::info("Show MRec AppLovin");
    if (svc::MediationSdk* s = sdk()) s->show_mrec(LovinMRec);
}

void Ads_Manager::HideMediumBanner() {
    eng::log::info("Hide MRec AppLovin");
    if (svc::MediationSdk* s = sdk()) s->hide_mrec(LovinMRec);
}

void Ads_Manager::ResetMediumBannerPos(svc::AdViewPosition position) {
    // Follows the banners' rule for moves: no network is needed, but the switches and the loaded
    // flag are. A hidden rectangle becomes visible by being moved.
    if (!view_gates(false, &RemoteConfigurationSetting::mediumbanner, isMRecShowing)) return;
    if (svc::MediationSdk* s = sdk()) {
        s->hide_mrec(LovinMRec);
        s->update_mrec_position(LovinMRec, position);
        s->show_mrec(LovinMRec);
    }
    eng::log::info("Show MRec on New Position");
}

void Ads_Manager::SetBannerPos(int position) {
    // Only records the position; a direct banner that already exists is not moved. The numbers 0
    // to 5 map in the order listed, so 3 gives Bottom, and any other number keeps the position set
    // before.
    switch (position) {
        case 0:
            AdmobBannerPos = svc::DirectBannerPosition::Top;
            break;
        case 1:
            AdmobBannerPos = svc::DirectBannerPosition::TopLeft;
            break;
        case 2:
            AdmobBannerPos = svc::DirectBannerPosition::TopRight;
            break;
        case 3:
            AdmobBannerPos = svc::DirectBannerPosition::Bottom;
            break;
        case 4:
            AdmobBannerPos = svc::DirectBannerPosition::BottomLeft;
            break;
        case 5:
            AdmobBannerPos = svc::DirectBannerPosition::BottomRight;
            break;
        default:
            break;
    }
}

void Ads_Manager::DestroyBannerAd() {
    if (!banner) return;
    eng::log::info("QK >> Admob:smallBanner : Destroyed");
    banner->destroy();
    // Dropping the object after destroying it makes a second call return at the test above, so
    // disabling the manager after an explicit destroy does nothing more to the banner.
    banner.reset();
}

// The SDK raises one set of banner events for every banner unit; each handler set answers only
// its own unit's loads and failures, so one banner's load or failure never changes the other's
// loaded flag. Clicks are not filtered: a click on either unit is a click-through that must keep
// the next return to the game free of an app-open ad.

void Ads_Manager::banner_loaded(const std::string& unit, const std::string& own, bool& flag,
                                void (Ads_Manager::*show)()) {
    if (unit != own) return;
    eng::log::info("Banner ad loaded");
    // Must come before the show call, because the show function's gate reads this same flag and
    // would refuse a banner not yet marked as loaded.
    flag = true;
    if (isShowBanner) (this->*show)();
}

void Ads_Manager::banner_failed(const std::string& unit, const std::string& own, bool& flag,
                                const svc::AdError& error) {
    if (unit != own) return;
    eng::log::info("Banner ad failed to load with error code: " + error_text(error));
    // Show and move requests for this unit are refused from here until a later load sets the flag
    // again. No retry is scheduled here, unlike for interstitial and rewarded ads.
    flag = false;
}

void Ads_Manager::banner_clicked() {
    eng::log::info("Banner ad clicked");
    // With both handler sets subscribed one click runs this twice, which is harmless because it
    // only sets the flag. on_application_focus clears it on a return to the game.
    OppenApp_Not_Shown = true;
}

void Ads_Manager::OnBannerAdLoadedEvent(std::string adUnitId, svc::AdInfo) {
    banner_loaded(adUnitId, LovinBanner, isBannerShowing, &Ads_Manager::ShowSmallBanner);
}
void Ads_Manager::OnBannerAdFailedEvent(std::string adUnitId, svc::AdError errorInfo) {
    banner_failed(adUnitId, LovinBanner, isBannerShowing, errorInfo);
}
void Ads_Manager::OnBannerAdClickedEvent(std::string, svc::AdInfo) {
    banner_clicked();
}
void Ads_Manager::OnBannerAdLoadedEvent2(std::string adUnitId, svc::AdInfo) {
    banner_loaded(adUnitId, LovinBanner2, isBanner2Showing, &Ads_Manager::ShowSmallBanner2);
}
void Ads_Manager::OnBannerAdFailedEvent2(std::string adUnitId, svc::AdError errorInfo) {
    banner_failed(adUnitId, LovinBanner2, isBanner2Showing, errorInfo);
}
void Ads_Manager::OnBannerAdClickedEvent2(std::string, svc::AdInfo) {
    banner_clicked();
}

void Ads_Manager::OnMRecAdLoadedEvent(std::string, svc::AdInfo) {
    eng::log::info("MRec ad loaded");
    // Unlike a banner, a loaded rectangle is not shown from its load event; it waits for a
    // request.
    isMRecShowing = true;
}

void Ads_Manager::OnMRecAdFailedEvent(std::string, svc::AdError errorInfo) {
    eng::log::info("MRec ad failed to load with error code: " + error_text(errorInfo));
    // Closes the gate for showing and moving the rectangle until another load succeeds.
    isMRecShowing = false;
}

void Ads_Manager::OnMRecAdClickedEvent(std::string, svc::AdInfo) {
    eng::log::info("MRec ad clicked");
    OppenApp_Not_Shown = true;
}

// --------------------------------------------------------------- interstitial and rewarded

void Ads_Manager::LoadInterstitial() {
    // The gates are read at each call, including the delayed retries, so a retry that comes due
    // offline or with a switch off asks the SDK for nothing.
    if (!online() || !switched_on(&RemoteConfigurationSetting::interstitialad)) return;
    eng::log::info("Load Inters AppLovin");
    if (svc::MediationSdk* s = sdk()) s->load_interstitial(LovinInterstitial);
}

void Ads_Manager::ShowInterstitial() {
    if (!online() || !switched_on(&RemoteConfigurationSetting::interstitialad)) return;
    eng::log::info("Inters AppLovin Show Call");
    svc::MediationSdk* s = sdk();
    // One call either shows or loads, never both: with no ad ready it starts a load for a later
    // request, and the ad does not pop up by itself when that load ends.
    if (s && s->is_interstitial_ready(LovinInterstitial)) {
        eng::log::info("Inters AppLovin Will Display");
        s->show_interstitial(LovinInterstitial);
    } else {
        eng::log::info("Inters AppLovin Not Loaded");
        LoadInterstitial();
    }
}

void Ads_Manager::LoadRewardedVideo() {
    // The network is the only gate here: rewarded ads look at no remote switch, neither to load
    // nor to show.
    if (!online()) return;
    eng::log::info("Load Reward AppLovin");
    if (svc::MediationSdk* s = sdk()) s->load_rewarded_ad(LovinRewarded);
}

void Ads_Manager::ShowRewardedVideo(RewardUserDelegate callback) {
    if (!online()) return;
    eng::log::info("Reward AppLovin Show Call");
    svc::MediationSdk* s = sdk();
    if (s && s->is_rewarded_ad_ready(LovinRewarded)) {
        eng::log::info("Reward AppLovin Will Display");
        // Stored before the show, so a reward raised during that call finds it. It is kept only
        // when an ad is ready: offline, or when only a load is started, the callback is dropped
        // and the caller is not told. A new show replaces the previous callback.
        NotifyReward = std::move(callback);
        s->show_rewarded_ad(LovinRewarded);
    } else {
        eng::log::info("Reward AppLovin Not Loaded");
        LoadRewardedVideo();
    }
}

bool Ads_Manager::isDealayCompleteForInterAds() {
    TimePoint now = eng::Engine::current().wall_clock().utc_now();
    // Asking has a side effect: a pass restarts the wait, while a refusal leaves it running. After
    // a pass at second 100, a call at 107 is refused because 7.0 still counts as too early, and
    // one at 107.5 passes and starts the next wait. With no time stored the call passes.
    if (TimeForInterAds && std::chrono::duration<double>(now - *TimeForInterAds).count() <= 7.0)
        return false;
    setTime1ForInterAds();
    return true;
}

void Ads_Manager::setTime1ForInterAds() {
    TimeForInterAds = eng::Engine::current().wall_clock().utc_now();
}

// ------------------------------------------------------------------------- app-open ads

void Ads_Manager::InitializeAppOppen() {
    eng::log::info("Initial AppOpen AppLovin");
    using E = svc::FullScreenEvents;
    listen(&MediationSdk::app_open_events, &E::hidden, &Ads_Manager::OnAppOpenDismissedEvent);
    listen(&MediationSdk::app_open_events, &E::clicked, &Ads_Manager::OnAppOpenClickedEvent);
    listen(&MediationSdk::app_open_events, &E::revenue_paid, &Ads_Manager::OnAdRevenuePaidEvent);
    listen(&MediationSdk::app_open_events, &E::loaded, &Ads_Manager::OnAppOpenLoadedEvent);
}

void Ads_Manager::LoadAppOpen() {
    // Reached at start-up through LoadAllAds, after each dismissal, and from a show request that
    // found nothing ready.
    if (!switched_on(&RemoteConfigurationSetting::appopenad) || !online()) return;
    eng::log::info("Load AppOpen AppLovin");
    if (svc::MediationSdk* s = sdk()) s->load_app_open_ad(LovinAppOpen);
}

void Ads_Manager::ShowAppOpen() {
    if (!online() || !switched_on(&RemoteConfigurationSetting::appopenad)) return;
    eng::log::info("AppOpen AppLovin Show Call");
    svc::MediationSdk* s = sdk();
    // With nothing ready this return to the game passes without an ad, and the load serves a later
    // one.
    if (s && s->is_app_open_ad_ready(LovinAppOpen)) {
        eng::log::info("Ready To Show AppOpen AppLovin");
        s->show_app_open_ad(LovinAppOpen);
    } else {
        LoadAppOpen();
    }
}

void Ads_Manager::OnAppOpenLoadedEvent(std::string, svc::AdInfo) {
    if (!firstOpen) return;  // later ads wait for a return to the game
    // Cleared before the show, so on_application_focus may offer app-open ads from now on even if
    // the gates in ShowAppOpen refuse this first one.
    firstOpen = false;
    eng::log::info("FirstOpen AppOpen Ad");
    ShowAppOpen();
}

void Ads_Manager::OnAppOpenDismissedEvent(std::string, svc::AdInfo) {
    // Sound and time are set running outright, not put back to what they were before the ad. The
    // next ad is then loaded so that one can be ready for a later return.
    eng::Audio::set_paused(false);
    eng::Engine::current().set_time_scale(1);
    LoadAppOpen();
}

void Ads_Manager::OnAppOpenClickedEvent(std::string, svc::AdInfo) {
    eng::log::info("AppOpen AD is Clicked");
}

void Ads_Manager::on_application_focus(bool focus) {
    if (!focus || duplicate_) return;
    // Done ahead of the tests below, so sound comes back on a return that shows no ad too.
    eng::Audio::set_paused(false);
    if (firstOpen) return;  // the first app-open ad of a run shows only when it loads
    if (OppenApp_Not_Shown) {
        // The player left through another ad: this return is that ad's, not a new visit.
        OppenApp_Not_Shown = false;
        // The flag covers one return only: it is cleared here, and the next focus goes on to the
        // delay test.
        return;
    }
    // Asked last because a pass restarts the 15 seconds: a return skipped for another ad must not
    // use up the wait.
    if (!isDealayCompleteForAppOpenAds()) return;
    if (isAdmobAppOpen) {
        ShowAdmobAppOpenAd();
        ShowAdmobAppOpenAd2();
    } else {
        ShowAppOpen();
    }
}

// Universal time, so a change of time zone or of the device's local clock setting moves nothing.
bool Ads_Manager::isDealayCompleteForAppOpenAds() {
    TimePoint now = eng::Engine::current().wall_clock().utc_now();
    // The first call of a run passes. After a pass at second 0, a return at 15.0 is still refused
    // and one at 15.1 passes and becomes the new starting point; refused returns do not push the
    // wait further out.
    if (TimeForAppOpenAds &&
        std::chrono::duration<double>(now - *TimeForAppOpenAds).count() <= 15.0)
        return false;
    setTime1ForAds();
    return true;
}

void Ads_Manager::setTime1ForAds() {
    TimeForAppOpenAds = eng::Engine::current().wall_clock().utc_now();
}

// ---------------------------------------------------------------------- revenue reports

void Ads_Manager::OnAdRevenuePaidEvent(std::string, svc::AdInfo adInfo) {
    // Both reports take the unit from the ad information, not from the event's own argument.
    eng::Engine& e = eng::Engine::current();
    // The two services are looked up separately, so a build with only one of them still gets that
    // report.
    if (auto* analytics = e.module<svc::Analytics>())
        analytics->log_event("ad_impression", {{"ad_platform", std::string("AppLovin")},
                                               {"ad_source", adInfo.network_name},
                                               {"ad_unit_name", adInfo.ad_unit_id},
                                               {"ad_format", adInfo.ad_format},
                                               {"value", adInfo.revenue},
                                               {"currency", std::string("USD")}});
    if (auto* attribution = e.module<svc::Attribution>()) {
        svc::AdRevenueReport report;
        report.network_name = adInfo.network_name;
        report.mediation_network = svc::Attribution::kMediationSdkPlatform;
        report.revenue = adInfo.revenue;
        report.currency = "USD";
        // The attribution report has its own fields for network and revenue, so the unit and the
        // format travel as named extras.
        report.extras.emplace_back("ad_unit", adInfo.ad_unit_id);
        report.extras.emplace_back("ad_type", adInfo.ad_format);
        attribution->track_ad_revenue(report);
    }
}

double Ads_Manager::retry_delay(int failures) {
    // Doubles with each failure in a row and stops growing at the sixth: 1 gives 2, 3 gives 8, 6
    // gives 64, and 7 or more still 64. The handlers count the failure before asking, so the
    // shortest wait they get is 2.
    return std::pow(2.0, std::min(6, failures));
}

void Ads_Manager::InitializeInterstitialAds() {
    eng::log::info("Initial Inters AppLovin");
    using E = svc::FullScreenEvents;
    // Subscribes only. The first interstitial load comes from LoadAllAds or from a show request
    // that finds none ready.
    listen(&MediationSdk::interstitial_events, &E::loaded, &Ads_Manager::OnInterstitialLoadedEvent);
    listen(&MediationSdk::interstitial_events, &E::load_failed,
           &Ads_Manager::OnInterstitialFailedEvent);
    listen(&MediationSdk::interstitial_events, &E::display_failed,
           &Ads_Manager::InterstitialFailedToDisplayEvent);
    listen(&MediationSdk::interstitial_events, &E::hidden,
           &Ads_Manager::OnInterstitialDismissedEvent);
    listen(&MediationSdk::interstitial_events, &E::revenue_paid,
           &Ads_Manager::OnAdRevenuePaidEvent);
    listen(&MediationSdk::interstitial_events, &E::clicked,
           &Ads_Manager::OnInterstitialAdClickedEvent);
}

void Ads_Manager::InitializeRewardedAds() {
    eng::log::info("Initial Reward AppLovin");
    listen(&MediationSdk::rewarded_events, &svc::RewardedEvents::loaded,
           &Ads_Manager::OnRewardedAdLoadedEvent);
    listen(&MediationSdk::rewarded_events, &svc::RewardedEvents::load_failed,
           &Ads_Manager::OnRewardedAdFailedEvent);
    listen(&MediationSdk::rewarded_events, &svc::RewardedEvents::display_failed,
           &Ads_Manager::OnRewardedAdFailedToDisplayEvent);
    listen(&MediationSdk::rewarded_events, &svc::RewardedEvents::clicked,
           &Ads_Manager::OnRewardedAdClickedEvent);
    listen(&MediationSdk::rewarded_events, &svc::RewardedEvents::hidden,
           &Ads_Manager::OnRewardedAdDismissedEvent);
    listen(&MediationSdk::rewarded_events, &svc::RewardedEvents::received_reward,
           &Ads_Manager::OnRewardedAdReceivedRewardEvent);
    listen(&MediationSdk::rewarded_events, &svc::RewardedEvents::revenue_paid,
           &Ads_Manager::OnAdRevenuePaidEvent);
    // Comes after the subscriptions, so the outcome of this first load reaches the handlers and a
    // failure starts the retries.
    LoadRewardedVideo();
}

void Ads_Manager::OnInterstitialLoadedEvent(std::string, svc::AdInfo) {
    eng::log::info("Interstitial loaded");
    // Ends the run of failures: after waits of 2, 4 and 8, a success means the next failure waits
    // 2 again.
    interstitialRetryAttempt = 0;
}

void Ads_Manager::OnInterstitialFailedEvent(std::string, svc::AdError errorInfo) {
    ++interstitialRetryAttempt;
    double delay = retry_delay(interstitialRetryAttempt);
    eng::log::info("Interstitial failed to load with error code: " + error_text(errorInfo));
    // The retry goes through LoadInterstitial and its gates. If that load fails too, this handler
    // runs again with a longer wait.
    invoke("LoadInterstitial", delay);
}

void Ads_Manager::InterstitialFailedToDisplayEvent(std::string, svc::AdError errorInfo,
                                                   svc::AdInfo) {
    eng::log::info("Interstitial failed to display with error code: " + error_text(errorInfo));
    // An ad that loaded but could not be displayed is replaced at once; the retry count and its
    // growing wait belong to load failures only.
    LoadInterstitial();
}

void Ads_Manager::OnInterstitialDismissedEvent(std::string, svc::AdInfo) {
    eng::log::info("Interstitial dismissed");
    eng::Engine::current().set_time_scale(1);
    eng::Audio::set_paused(false);
    LoadInterstitial();
    // Closing a full-screen ad can give the game its focus back, and without the flag that return
    // would count as a new visit and could bring up an app-open ad straight after this one.
    OppenApp_Not_Shown = true;
}

void Ads_Manager::OnInterstitialAdClickedEvent(std::string, svc::AdInfo) {
    eng::log::info("Interstitial Ad is Clicked");
    // A click may take the player out of the game, so the return that follows is marked as this
    // ad's.
    OppenApp_Not_Shown = true;
}

void Ads_Manager::OnRewardedAdLoadedEvent(std::string, svc::AdInfo) {
    eng::log::info("Rewarded ad loaded");
    // Rewarded ads keep their own count, so their failures do not lengthen the interstitial's
    // waits.
    rewardedRetryAttempt = 0;
}

void Ads_Manager::OnRewardedAdFailedEvent(std::string, svc::AdError errorInfo) {
    ++rewardedRetryAttempt;
    double delay = retry_delay(rewardedRetryAttempt);
    eng::log::info("Rewarded ad failed to load with error code: " + error_text(errorInfo));
    // Sound is set running on a failed load too, while the time scale is left alone.
    eng::Audio::set_paused(false);
    invoke("LoadRewardedVideo", delay);
}

void Ads_Manager::OnRewardedAdFailedToDisplayEvent(std::string, svc::AdError errorInfo,
                                                   svc::AdInfo) {
    eng::log::info("Rewarded ad failed to display with error code: " + error_text(errorInfo));
    // Reloads without a wait, like the interstitial. The stored reward callback is not run, since
    // no reward event has come.
    LoadRewardedVideo();
}

void Ads_Manager::OnRewardedAdClickedEvent(std::string, svc::AdInfo) {
    eng::log::info("Rewarded ad clicked");
    OppenApp_Not_Shown = true;
    // Sound is set running at the click, without waiting for the dismissal.
    eng::Audio::set_paused(false);
}

void Ads_Manager::OnRewardedAdDismissedEvent(std::string, svc::AdInfo) {
    eng::log::info("Rewarded ad dismissed");
    OppenApp_Not_Shown = true;
    eng::Audio::set_paused(false);
    // Closing the ad pays nothing by itself: the player's reward comes only from the
    // received-reward event. The reload gets the next offer ready.
    LoadRewardedVideo();
}

void Ads_Manager::OnRewardedAdReceivedRewardEvent(std::string, svc::AdReward, svc::AdInfo) {
    eng::log::info("Rewarded ad received reward");
    // Set before the callback runs, so a callback that pauses the game or changes its speed is not
    // overruled afterwards.
    eng::Engine::current().set_time_scale(1);
    if (NotifyReward) {
        // The component that offered the reward can be destroyed while the ad is up, for example
        // by a scene change. The test keeps the callback from running for an owner that is gone,
        // and the loss is logged.
        if (NotifyReward.owner)
            NotifyReward.fn();
        else
            eng::log::warn("Reward dropped: the component that offered it is gone");
    }
    // Outside the test above, so sound comes back whether the reward was delivered, dropped or had
    // no callback.
    eng::Audio::set_paused(false);
}
