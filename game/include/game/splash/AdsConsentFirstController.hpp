#pragma once
// The first screen of every run: the consent panel until the player has confirmed it once, then
// the splash, then the main menu.
#include <string>

#include "engine/engine.hpp"

class AdsConsentFirstController : public eng::Behaviour {
  public:
    eng::Ref<eng::GameObject> consent;     // panel with the OK button bound to Okbutton
    eng::Ref<eng::GameObject> UserSplash;  // splash panel
    std::string PrivacyLink;
    std::string MoreLink;

    void start() override;

    void Consent();
    void UserSplashScreen();
    void Okbutton();
    void MainMenu();
    void PrivacyOpen();
    void MoreApps();

    const eng::MethodTable& methods() const override;

    // How long the splash stays up before the menu replaces it, in game seconds.
    static constexpr double kSplashSeconds = 10.0;
    // Build index of the main menu.
    static constexpr int kMenuBuildIndex = 1;
};
