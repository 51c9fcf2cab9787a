#pragma once
// A small coin offer: 100 coins for a rewarded ad. It shows no notice when it cannot make the
// offer and leaves the coin text to the next refresh.
#include "engine/engine.hpp"

class Ads_Manager;

class freecash : public eng::Behaviour {
  public:
    void awake() override;

    void ShowRewardedCoins();
    void coins_100();

    const eng::MethodTable& methods() const override;

    static constexpr int kReward = 100;

  private:
    eng::Ref<Ads_Manager> mediation;
};
