#include "game/splash/AdsConsentFirstController.hpp"

#include "game/ads/Ads_Manager.hpp"
#include "game/show.hpp"

namespace {

constexpr const char* kConsentKey = "ConsentAd";

// Links are only opened with a network to open them on; offline the buttons stay silent.
void open_when_online(const std::string& link) {
    eng::Device& device = eng::Engine::current().device();
    if (device.online()) device.open_url(link);
}

}  // namespace

void AdsConsentFirstController::start() {
    eng::Time::set_time_scale(1);
    // Any non-zero value counts as confirmed, so a hand-edited store cannot bring the panel back.
    if (eng::prefs().get_int(kConsentKey, 0) != 0)
        UserSplashScreen();
    else
        Consent();  // no timer: the panel waits for the OK button
}

void AdsConsentFirstController::Consent() {
    show(UserSplash, false);
    show(consent, true);
}

void AdsConsentFirstController::UserSplashScreen() {
    show(consent, false);
    show(UserSplash, true);
    invoke("MainMenu", kSplashSeconds);
}

void AdsConsentFirstController::Okbutton() {
    // Stored before the splash shows, so quitting during the splash keeps the answer.
    eng::prefs().set_int(kConsentKey, 1);
    // The ads already started without consent; they get it the moment the player gives it.
    if (auto ads = eng::find_ref<Ads_Manager>()) ads->SetUserConsent(true);
    UserSplashScreen();
}

void AdsConsentFirstController::MainMenu() {
    eng::load_scene(kMenuBuildIndex);
}

void AdsConsentFirstController::PrivacyOpen() {
    open_when_online(PrivacyLink);
}

void AdsConsentFirstController::MoreApps() {
    open_when_online(MoreLink);
}

const eng::MethodTable& AdsConsentFirstController::methods() const {
    static const auto t = eng::MethodTable::of<AdsConsentFirstController>({
        {"Consent", &AdsConsentFirstController::Consent},
        {"UserSplashScreen", &AdsConsentFirstController::UserSplashScreen},
        {"Okbutton", &AdsConsentFirstController::Okbutton},
        {"MainMenu", &AdsConsentFirstController::MainMenu},
        {"PrivacyOpen", &AdsConsentFirstController::PrivacyOpen},
        {"MoreApps", &AdsConsentFirstController::MoreApps},
    });
    return t;
}
