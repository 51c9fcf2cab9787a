/*
 * Scene components that turn enabling and disabling an object into ad requests, plus a timer that
 * asks for an interstitial at an interval. Each looks the ads manager up once, on waking or
 * starting, and keeps the reference; without a manager a request does nothing. The timer counts
 * frame deltas in update, restarts its count in ShowPanels and leaves the choice of ad to
 * Btn_ShowAdOnClose.
 */
#include "game/ads/AdDisplay.hpp"

#include "engine/engine.hpp"
#include "game/ads/AdTimer.hpp"

namespace {
bool online() {
    return eng::Engine::current().device().online();
}
}  // namespace

void BannerAdz::awake() {
    mediation = eng::find_ref<Ads_Manager>();
}

void BannerAdz::on_enable() {
    Ads_Manager* ads = mediation.get();
    if (!ads || !online()) return;
    ads->ShowSmallBanner();
    ads->ShowSmallBanner2();
}

void ShowMediumRectangle::awake() {
    mediation = eng::find_ref<Ads_Manager>();
}

void ShowMediumRectangle::on_enable() {
    if (Ads_Manager* ads = mediation.get(); ads && online()) ads->ShowMediumBanner();
}

void ShowMediumRectangle::on_disable() {
    // Hidden online or not: an offline player must not keep a rectangle over the game.
    if (Ads_Manager* ads = mediation.get()) ads->HideMediumBanner();
}

void Show_Admob_InterstitialAd::awake() {
    mediation = eng::find_ref<Ads_Manager>();
}

void Show_Admob_InterstitialAd::on_enable() {
    if (Ads_Manager* ads = mediation.get(); ads && online()) ads->ShowInterstitial();
}

// ------------------------------------------------------------------------------- AdTimer

const eng::MethodTable& AdTimer::methods() const {
    static const auto t = eng::MethodTable::of<AdTimer>({
        {"ShowPanels", &AdTimer::ShowPanels},
        {"Btn_ShowAdOnClose", &AdTimer::Btn_ShowAdOnClose},
        {"ResetTimer", &AdTimer::ResetTimer},
        {"PauseTimer", &AdTimer::PauseTimer},
        {"ResumeTimer", &AdTimer::ResumeTimer},
        {"ShowAdTimerPopup", &AdTimer::ShowAdTimerPopup},
        {"DisableAdTimerPopup", &AdTimer::DisableAdTimerPopup},
    });
    return t;
}

// A timer that wakes while another holds `instance` leaves it there and still runs its own count.
void AdTimer::awake() {
    if (!instance) instance = this;
}

void AdTimer::start() {
    mediation = eng::find_ref<Ads_Manager>();
    remote = eng::find_ref<RemoteConfigurationSetting>();
    // Read once: a later fetch does not change the interval. Without the remote configuration
    // the interval stays 0.
    if (RemoteConfigurationSetting* r = remote.get()) adTime = r->ingameadTime;
}

void AdTimer::update() {
    if (pauseTimer) return;
    timer += static_cast<float>(eng::Engine::current().delta());
    if (timer >= adTime) ShowPanels();
}

void AdTimer::ShowPanels() {
    pauseTimer = true;
    timer = 0;
    Btn_ShowAdOnClose();
}

// Counting resumes before the manager is looked for, so a missing manager does not leave the timer
// paused. `counter` then alternates the requests: at 0 the mediation interstitial is asked for, at
// 1 the AdMob one if its remote switch is on, otherwise mediation again. It flips on the request,
// whether or not an ad appears.
void AdTimer::Btn_ShowAdOnClose() {
    pauseTimer = false;
    Ads_Manager* ads = mediation.get();
    if (!ads) return;
    if (counter == 0) {
        counter = 1;
        ads->ShowInterstitial();
    } else {
        counter = 0;
        RemoteConfigurationSetting* r = remote.get();
        if (r && r->admobinterstitial)
            ads->ShowAdmobInterstitial();
        else
            ads->ShowInterstitial();
    }
}
