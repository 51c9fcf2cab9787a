// The start scene: the consent panel on the first run, the splash on every run, then the menu.
#include "game/splash/AdsConsentFirstController.hpp"
#include "game/splash/GameId.hpp"
#include "kit.hpp"
#include "scenes/ads_object.hpp"
#include "scenes/scenes.hpp"

namespace scenes {

void build_start(eng::Scene& s) {
    using namespace kit;
    add_ads_object(s);
    eng::GameObject& controller = s.create("AdsConsent");
    auto& ads = controller.add_component<AdsConsentFirstController>();
    ads.PrivacyLink = "https://cheetah-family.example/privacy";
    ads.MoreLink = "https://cheetah-family.example/games";
    controller.add_component<GameId>().gameid = "cheetah-family-sim";

    eng::GameObject& canvas = s.create("Canvas");

    // Both panels start hidden: the controller shows the one this run needs when it starts.
    eng::GameObject& consent = panel(s, "Consent", canvas, false);
    label(s, "Title", consent, "Your privacy");
    label(s, "Message", consent,
          "We show ads to keep this game free. Press OK to agree to ads being shown to you.");
    wire(button(s, "PrivacyButton", consent, "Privacy policy"), ads, "PrivacyOpen");
    wire(button(s, "OkButton", consent, "OK"), ads, "Okbutton");

    eng::GameObject& splash = panel(s, "Splash", canvas, false);
    label(s, "Title", splash, "Cheetah Family");
    label(s, "Tagline", splash, "Grow from a cub to the leader of your family");
    wire(button(s, "PrivacyButton", splash, "Privacy policy"), ads, "PrivacyOpen");
    wire(button(s, "MoreAppsButton", splash, "More games"), ads, "MoreApps");

    ads.consent = consent;
    ads.UserSplash = splash;
}

}  // namespace scenes
