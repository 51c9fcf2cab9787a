// The ads manager's side of the direct ad network: start-up, the banner, the interstitial and the
// two app-open slots. The SDK answers on its own thread; every handler's work that touches game
// state is handed to the main thread, where it runs in the next frame in arrival order.

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/ads/Ads_Manager.hpp"
#include "game/ads/RemoteConfigurationSetting.hpp"

namespace {

// The hand-over for the direct network's events, which never arrive on the main thread: the
// manager is reached through a Ref in the queued work, so one destroyed meanwhile is skipped.
template <class... A, class F>
std::function<void(A...)> later(Ads_Manager& self, F work) {
    // The weak side of the hand-over: only this Ref is stored in the SDK's subscription, so a
    // pending event does not keep the manager alive.
    eng::Ref<Ads_Manager> ref(&self);
    // Runs on the SDK's thread, so it touches nothing but its own copies. Handlers that can fire
    // repeatedly reuse the same work, which is why it is copied for each event, not moved.
    return [ref, work](A... args) {
        // The arguments move into the queued closure because the SDK's call has returned by the
        // time the work runs; mutable lets them be moved out again there.
        eng::post_to(ref, [work, ... args = std::move(args)](Ads_Manager& m) mutable {
            work(m, std::move(args)...);
        });
    };
}

// "{0} (currency: {1}, value: {2}", with the value as the SDK reports it.
void log_paid(const char* what, const svc::DirectAdValue& v) {
    eng::log::info(std::string(what) + " (currency: " + v.currency_code +
                   ", value: " + std::to_string(v.value));
}

void log_line(const char* text) {
    eng::log::info(text);
}

}  // namespace

// Null when the engine is gone or has no such module; callers test for it and give up quietly.
svc::DirectAdsSdk* Ads_Manager::direct() const {
    eng::Engine* e = eng::Engine::current_or_null();
    return e ? e->module<svc::DirectAdsSdk>() : nullptr;
}

// ------------------------------------------------------------------------------- start-up

void Ads_Manager::InitializeAdmob() {
    svc::DirectAdsSdk* sdk = direct();
    if (!sdk) return;
    // Nothing is tested first: the SDK starts also on a low-memory device or offline; the gates
    // of each load and show decide what it may do.
    sdk->initialize(later<svc::InitializationStatus>(*this, [](Ads_Manager& m,
                                                               svc::InitializationStatus status) {
        eng::log::info("QK >> Admob:Initialized");
        for (const auto& [name, adapter] : status) {
            if (adapter.state == svc::AdapterStatus::State::NotReady) {
                eng::log::info("QK >> Adapter: " + adapter.description + " not ready.Name=" + name);
            } else if (adapter.state == svc::AdapterStatus::State::Ready) {
                eng::log::info("QK >> Adapter: " + name + " is initialized.");
                // Called for each ready adapter; the name test inside decides which of them opens
                // the direct network's loads.
                m.MediationAdapterConsent(name);
            }
        }
    }));
}

// The test is a case-sensitive substring search, so "x.MobileAds.y" passes and "x.mobileads.y"
// does not. Should two ready names match, the body runs twice: the Loading status stops a second
// banner or interstitial request, while the app-open slots, which keep no such status, may request
// again and take_slot_ad sorts out the answers.
void Ads_Manager::MediationAdapterConsent(const std::string& adapterName) {
    if (adapterName.find("MobileAds") == std::string::npos) return;
    eng::log::info("QK >> Admob consent is send");
    // Must come before the loads below, since each of them returns at once while
    // isAdmobInitialized is false.
    isAdmobInitialized = true;
    isAdmobBannerInitialized = true;
    if (isAdmobBanner) LoadAdmobSmallBanner();
    // RemoteConfigurationSetting raises this flag when its fetch brings admobappopenadd as true; a
    // fetch that ends after this point does not make the slots load from here.
    if (isAdmobAppOpen) {
        LoadAdmobAppOpenAd();
        LoadAdmobAppOpenAd2();
    }
    LoadAdmobInterstitial();
}

// --------------------------------------------------------------------------------- banner

void Ads_Manager::LoadAdmobSmallBanner() {
    // Loads refuse only AdType::NoAds, whereas shows insist on AdType::Ads. A loaded banner or one
    // still on its way also stops the request, so repeated calls cost nothing.
    if (!isAdmobInitialized || isSmallBannerLoaded ||
        smallBannerStatus == AdLoadingStatus::Loading || adsStatus == AdType::NoAds) {
        eng::log::info("QK >> Admob:smallBanner: No Request Generated");
        return;
    }
    if (!online() || !switched_on(&RemoteConfigurationSetting::bannerad)) return;
    eng::log::info("QK >> Admob:smallBanner:LoadRequest");
    // Set before the request goes out so that a second call is refused until the loaded or
    // load_failed handler replaces the status.
    smallBannerStatus = AdLoadingStatus::Loading;
    LoadAdmobBannerAd(ADMOB_ID.ADMOB_BANNER_AD_ID);
}

void Ads_Manager::LoadAdmobBannerAd(const std::string& adUnitId) {
    svc::DirectAdsSdk* sdk = direct();
    if (!sdk) return;
    // One view at a time: the old one is destroyed before the pointer is overwritten, or it would
    // stay on screen with nothing left to hide it.
    if (banner) DestroyBannerAd();
    // The size is always set by waking; the standard banner stands in should it not be.
    banner = sdk->create_banner_view(adUnitId, bannerSize.value_or(svc::DirectBannerSize::Banner),
                                     AdmobBannerPos);
    // Subscribed before load_ad so that not even an immediate answer can be missed.
    subscribe_banner_view();
    banner->load_ad(CreateAdRequest());
    // The load goes on while the view is hidden; without this, a banner fetched ahead of time
    // could appear unasked.
    if (!isShowBanner) banner->hide();
}

void Ads_Manager::subscribe_banner_view() {
    svc::DirectBannerView& v = *banner;
    // The status fields are static, which is why these handlers write them without using the
    // manager they are given.
    v.loaded.subscribe(later<>(*this, [](Ads_Manager&) {
        eng::log::info("QK >> Admob:smallBanner:Loaded.");
        isSmallBannerLoaded = true;
        smallBannerStatus = AdLoadingStatus::Loaded;
    }));
    v.load_failed.subscribe(
        later<svc::DirectAdError>(*this, [](Ads_Manager&, svc::DirectAdError e) {
            eng::log::info("QK >> Admob:smallBanner:NoInventory :: " + e.message);
            isSmallBannerLoaded = false;
            // NoInventory passes the gate of LoadAdmobSmallBanner, so a later call may ask again;
            // no retry is started from here.
            smallBannerStatus = AdLoadingStatus::NoInventory;
        }));
    v.impression_recorded.subscribe(later<>(*this, [](Ads_Manager&) {
        log_line("QK >> Admob:smallBanner:Displayed");
        log_line("QK >> Admob:smallBanner:Displayed recorded an impression");
    }));
    v.clicked.subscribe(
        later<>(*this, [](Ads_Manager&) { log_line("QK >> Admob:smallBanner : Click."); }));
    v.full_screen_opened.subscribe(
        later<>(*this, [](Ads_Manager&) { log_line("QK >> Admob:smallBanner : Opening."); }));
    v.full_screen_closed.subscribe(
        later<>(*this, [](Ads_Manager&) { log_line("QK >> Admob:smallBanner : Closed."); }));
    v.paid.subscribe(later<svc::DirectAdValue>(*this, [](Ads_Manager&, svc::DirectAdValue value) {
        log_paid("Banner ad received a paid event.", value);
    }));
}

// The gates of both forms of the banner show, in order.
bool Ads_Manager::admob_banner_may_show() const {
    return isAdmobBannerInitialized && isAdmobInitialized && adsStatus == AdType::Ads && online() &&
           switched_on(&RemoteConfigurationSetting::bannerad);
}

void Ads_Manager::ShowAdmobSmallBanner(BannerPos position) {
    // Tested here as well as in the plain overload, so that a refused show leaves the stored
    // position unchanged.
    if (!admob_banner_may_show()) return;
    // Has to precede the plain show, which applies AdmobBannerPos to the view.
    SetBannerPos(static_cast<int>(position));
    ShowAdmobSmallBanner();
}

void Ads_Manager::ShowAdmobSmallBanner() {
    if (!admob_banner_may_show()) return;
    eng::log::info("QK >> Admob:smallBanner:ShowCall");
    if (banner) {
        // Whether the view ever loaded is the SDK's business: a failed one shows empty.
        eng::log::info("QK >> Admob:smallBanner:Hide Previous");
        banner->hide();
        eng::log::info("QK >> Admob:smallBanner:WillDisplay");
        banner->show();
        // The view was created with the position in force at load time; a position chosen since
        // then takes effect only through this call.
        banner->set_position(AdmobBannerPos);
    } else {
        eng::log::info("QK >> Admob:smallBanner: No Ad Loaded");
        // This call shows nothing itself: the view created by the load stays hidden unless
        // isShowBanner is set at that moment.
        LoadAdmobSmallBanner();
    }
}

// Hiding passes no gates, so a banner on screen can still be removed once the device is offline or
// ads have been switched off.
void Ads_Manager::HideAdmobSmallBanner() {
    if (!banner) return;
    eng::log::info("QK >> Admob:smallBanner:Hide");
    banner->hide();
}

// --------------------------------------------------------------------------- interstitial

void Ads_Manager::LoadAdmobInterstitial() {
    // The remote switch interstitialad is not asked here, only at the show, so an ad may be held
    // ready while showing is switched off.
    if (!isAdmobInitialized || IsInterstitialAdReady() || iAdStatus == AdLoadingStatus::Loading ||
        adsStatus == AdType::NoAds || !online())
        return;
    eng::log::info("QK >> Admob: inter ad :LoadRequest");
    iAdStatus = AdLoadingStatus::Loading;
    LoadInterAd(ADMOB_ID.ADMOB_INTERTITIAL_AD_ID);
}

void Ads_Manager::LoadInterAd(const std::string& adUnitId) {
    svc::DirectAdsSdk* sdk = direct();
    if (!sdk) return;
    // The held ad is released before the request, so a failed load leaves no interstitial behind.
    if (interstitialAd) DestroyInterstitialAd();
    using Ad = std::shared_ptr<svc::DirectInterstitialAd>;
    using Error = std::optional<svc::DirectAdError>;
    sdk->load_interstitial(
        adUnitId, CreateAdRequest(),
        later<Ad, Error>(*this, [](Ads_Manager& m, Ad ad, Error error) {
            // The error is looked at first: an ad delivered together with one would be ignored.
            if (error) {
                iAdStatus = AdLoadingStatus::NoInventory;
                eng::log::info("QK >> Admob:Interstitial Ad failed to load with error: " +
                               error->message);
            } else if (ad) {
                iAdStatus = AdLoadingStatus::Loaded;
                eng::log::info("QK >> Admob:Interstitial Ad loaded.");
                m.take_interstitial(std::move(ad));
            } else {
                // An answer with neither ad nor error counts as a failure. Left at Loading, the
                // status would make LoadAdmobInterstitial refuse each later request.
                iAdStatus = AdLoadingStatus::NoInventory;
                eng::log::info("QK >> Admob:Interstitial Ad failed to load.");
            }
        }));
}

void Ads_Manager::take_interstitial(std::shared_ptr<svc::DirectInterstitialAd> ad) {
    // One held at a time: an older one still held goes back to the SDK rather than living on.
    if (interstitialAd && interstitialAd != ad) interstitialAd->destroy();
    // Stored before subscribing, so the reference below points to an object the manager already
    // owns.
    interstitialAd = std::move(ad);
    svc::DirectInterstitialAd& a = *interstitialAd;
    a.full_screen_opened.subscribe(later<>(*this, [](Ads_Manager&) {
        // An interstitial is used up once it opens, so the status stops saying Loaded before the
        // player closes it.
        iAdStatus = AdLoadingStatus::NotLoaded;
        log_line("QK >> Admob:Interstitial Ad open.");
    }));
    a.full_screen_closed.subscribe(later<>(*this, [](Ads_Manager& m) {
        iAdStatus = AdLoadingStatus::NotLoaded;
        // Fetches the next ad, and LoadInterAd destroys the one just closed on the way. As this is
        // queued work, the ad is not destroyed from inside its own callback. Offline, the gate
        // returns and the reload waits for another call.
        m.LoadAdmobInterstitial();
        log_line("QK >> Admob: Interstitial Ad closed.");
        OppenApp_Not_Shown = true;
    }));
    a.impression_recorded.subscribe(later<>(*this, [](Ads_Manager&) {
        log_line("QK >> Admob:Interstitial Ad recorded an impression.");
    }));
    a.clicked.subscribe(later<>(*this, [](Ads_Manager&) {
        log_line("QK >> Admob:Interstitial Ad recorded a click.");
        OppenApp_Not_Shown = true;
    }));
    a.full_screen_failed.subscribe(
        later<svc::DirectAdError>(*this, [](Ads_Manager&, svc::DirectAdError e) {
            eng::log::info("QK >> Admob:Interstitial Ad failed to show with error: " + e.message);
        }));
    a.paid.subscribe(later<svc::DirectAdValue>(*this, [](Ads_Manager&, svc::DirectAdValue value) {
        log_paid("Interstitial ad received a paid event.", value);
    }));
}

void Ads_Manager::ShowAdmobInterstitial() {
    if (!isAdmobInitialized || adsStatus != AdType::Ads ||
        !switched_on(&RemoteConfigurationSetting::interstitialad))
        return;
    // Being offline changes only the log text: an interstitial already held is still shown, unlike
    // the banner and app-open ads, whose shows require a connection.
    eng::log::info(online() ? "QK >> Admob:iad:ShowCall" : "QK >> Admob:iad:ShowCall:Offline");
    if (IsInterstitialAdReady()) {
        eng::log::info("QK >> Admob:iad:WillDisplay");
        interstitialAd->show();
    } else {
        // A miss starts no load, in contrast to show_slot.
        eng::log::info("QK >> Admob:Interstitial Ad No Inventory.");
    }
}

void Ads_Manager::DestroyInterstitialAd() {
    if (!interstitialAd) return;
    eng::log::info("QK >> Admob:Interstitial Ad Destroyed.");
    // The SDK is told first, while the pointer is still valid; reset then drops the manager's
    // share.
    interstitialAd->destroy();
    interstitialAd.reset();
}

// ---------------------------------------------------------------------- app-open slots

Ads_Manager::AppOpenSlot Ads_Manager::app_open_slot(int n) {
    // The slot holds references to the manager's members, so assigning through it changes the
    // manager itself. Any number other than 2 means slot 1.
    if (n == 2) return {appOpenAd2, appOpenExpireTime2, APPOPEN_TIMEOUT2, firstOpen2};
    return {appOpenAd, appOpenExpireTime, APPOPEN_TIMEOUT, firstOpen};
}

// The lifetime is counted in universal time: moving the device's local clock or its time zone
// neither shortens nor stretches the 4 hours.
bool Ads_Manager::slot_available(int n) const {
    // Repeats the choice made in app_open_slot, which is not const and cannot be called here; the
    // two must keep agreeing.
    const auto& ad = n == 2 ? appOpenAd2 : appOpenAd;
    const auto& expiry = n == 2 ? appOpenExpireTime2 : appOpenExpireTime;
    // The expiry is tested for a value before it is read, and the comparison is strict: an ad
    // taken at 10:00 with a lifetime of 4 hours is available until just before 14:00, not at
    // 14:00.
    return ad && ad->can_show() && expiry &&
           eng::Engine::current().wall_clock().utc_now() < *expiry;
}

bool Ads_Manager::IsAppOpenAdAvailable() const {
    return slot_available(1);
}
bool Ads_Manager::IsAppOpenAdAvailable2() const {
    return slot_available(2);
}

void Ads_Manager::load_slot(int n) {
    // Slot 2 loads whatever "doubleAppopen" says; only its show asks.
    if (!isAdmobInitialized || slot_available(n) || adsStatus == AdType::NoAds || !online() ||
        !switched_on(&RemoteConfigurationSetting::appopenad))
        return;
    eng::log::info("QK >> Admob: AppOpen Ad : LoadRequest");
    // Both slots ask for the same ad unit; n only decides where the answer is stored.
    load_slot_ad(n, ADMOB_ID.ADMOB_AppOpen_AD_ID);
}

void Ads_Manager::LoadAdmobAppOpenAd() {
    load_slot(1);
}
void Ads_Manager::LoadAdmobAppOpenAd2() {
    load_slot(2);
}

void Ads_Manager::load_slot_ad(int n, const std::string& adUnitId) {
    svc::DirectAdsSdk* sdk = direct();
    if (!sdk) return;
    // Also clears out an expired ad, which slot_available reports as absent although the slot
    // still holds it.
    destroy_slot(n);
    using Ad = std::shared_ptr<svc::DirectAppOpenAd>;
    using Error = std::optional<svc::DirectAdError>;
    sdk->load_app_open(
        adUnitId, CreateAdRequest(),
        later<Ad, Error>(*this, [n](Ads_Manager& m, Ad ad, Error error) {
            // Either kind of failure leaves the slot empty, with no retry until the next load or
            // show.
            if (error) {
                eng::log::info("QK >> Admob: AppOpen Ad : failed to load with error: " +
                               error->message);
            } else if (!ad) {
                log_line("QK >> Admob: AppOpen Ad : failed to load : ");
            } else {
                m.take_slot_ad(n, std::move(ad));
            }
        }));
}

// Takes the caller's ad unit and skips the gates of load_slot: no connection, remote switch or ads
// status is checked.
void Ads_Manager::LoadAdmobOpenAd(const std::string& adUnitId) {
    load_slot_ad(1, adUnitId);
}
void Ads_Manager::LoadAdmobOpenAd2(const std::string& adUnitId) {
    load_slot_ad(2, adUnitId);
}

void Ads_Manager::destroy_slot(int n) {
    AppOpenSlot s = app_open_slot(n);
    if (!s.ad) return;
    s.ad->destroy();
    // Empties the manager's own pointer through the reference. The old expiry stays behind but is
    // not consulted while the slot has no ad.
    s.ad.reset();
}

void Ads_Manager::DestroyAppOpenAd() {
    destroy_slot(1);
}
void Ads_Manager::DestroyAppOpenAd2() {
    destroy_slot(2);
}

void Ads_Manager::take_slot_ad(int n, std::shared_ptr<svc::DirectAppOpenAd> ad) {
    eng::log::info("QK >> Admob: AppOpen Ad : loaded. Please background the app and return.");
    AppOpenSlot s = app_open_slot(n);
    // Two requests in a row both answer; the slot keeps the later ad and gives the earlier one
    // back to the SDK instead of leaving it alive there.
    if (s.ad && s.ad != ad) s.ad->destroy();
    s.ad = std::move(ad);
    // Counted from when the main thread takes the ad, not from the request, and renewed for each
    // new ad.
    s.expiry = eng::Engine::current().wall_clock().utc_now() + s.lifetime;
    svc::DirectAppOpenAd& a = *s.ad;
    a.full_screen_opened.subscribe(
        later<>(*this, [](Ads_Manager&) { log_line("QK >> Admob: AppOpen Ad : opened : "); }));
    a.full_screen_closed.subscribe(later<>(*this, [n](Ads_Manager& m) {
        // Game time returns to normal speed whatever scale was in force; the failure handler does
        // the same, so a show that fails does not leave the game slowed or stopped.
        eng::Engine::current().set_time_scale(1);
        log_line("QK >> Admob: AppOpen Ad : closed : ");
        // Refills the same slot: n was captured by value when the ad was taken.
        m.load_slot(n);
    }));
    a.impression_recorded.subscribe(later<>(*this, [](Ads_Manager&) {
        log_line("QK >> Admob: App open ad recorded an impression : ");
    }));
    a.clicked.subscribe(later<>(
        *this, [](Ads_Manager&) { log_line("QK >> Admob: App open ad recorded a click : "); }));
    a.full_screen_failed.subscribe(
        later<svc::DirectAdError>(*this, [](Ads_Manager&, svc::DirectAdError e) {
            eng::Engine::current().set_time_scale(1);
            eng::log::info("QK >> Admob: App open ad failed to show with error: " + e.message);
        }));
    a.paid.subscribe(later<svc::DirectAdValue>(*this, [](Ads_Manager&, svc::DirectAdValue value) {
        log_paid("App open ad received a paid event.", value);
    }));
    // Each slot has its own flag, so the first ad to arrive in either is shown without being asked
    // for. This comes after the subscriptions so that the show's events are heard.
    if (s.first) {
        // Cleared even when a gate of the show then stops it.
        s.first = false;
        log_line("FirstOpen AppOpen Ad");
        show_slot(n);
    }
}

void Ads_Manager::show_slot(int n) {
    if (!isAdmobInitialized || adsStatus != AdType::Ads || !online() ||
        !switched_on(&RemoteConfigurationSetting::appopenad))
        return;
    // With doubleAppopen off, slot 2 still loads and its first ad still clears the flag, but
    // nothing is shown.
    if (n == 2 && !remote_on(&RemoteConfigurationSetting::doubleAppopen)) return;
    eng::log::info("QK >> Admob: AppOpen Ad:ShowCall");
    if (slot_available(n)) {
        eng::log::info("QK >> Admob: AppOpen Ad:WillDisplay");
        app_open_slot(n).ad->show();
    } else {
        eng::log::info("QK >> Admob: AppOpen Ad: No Ad Loaded");
        // The ad requested here appears on arrival only if the slot's first-open flag is still
        // set; otherwise it waits for the next show call.
        load_slot(n);
    }
}

void Ads_Manager::ShowAdmobAppOpenAd() {
    show_slot(1);
}
void Ads_Manager::ShowAdmobAppOpenAd2() {
    show_slot(2);
}
