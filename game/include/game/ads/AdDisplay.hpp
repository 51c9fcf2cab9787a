#pragma once
// Components that ask for an ad by being shown: a scene lays one on an object and the ad is asked
// for each time the object is enabled. The ads manager applies the remote switches and loaded
// state itself; without the ads object they do nothing.
#include "engine/component.hpp"
#include "engine/object.hpp"
#include "game/ads/Ads_Manager.hpp"

// Asks for both mediation banners; never hides them.
class BannerAdz : public eng::Behaviour {
  public:
    void awake() override;
    void on_enable() override;

  private:
    eng::Ref<Ads_Manager> mediation;
};

// The same, under the name the game-play scenes use.
class BannerAdzgameplay : public BannerAdz {};

// Shows the medium rectangle while its object is shown.
class ShowMediumRectangle : public eng::Behaviour {
  public:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

  private:
    eng::Ref<Ads_Manager> mediation;
};

// Asks for the mediation interstitial.
class Show_Admob_InterstitialAd : public eng::Behaviour {
  public:
    void awake() override;
    void on_enable() override;

  private:
    eng::Ref<Ads_Manager> mediation;
};
