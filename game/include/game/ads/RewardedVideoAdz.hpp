#pragma once
// An on-screen button that offers a rewarded ad for one of three rewards, chosen per button by
// `RewardType`: "Skip" ends the story level's intro, "Textures" switches the story player's coat,
// "Level" opens the next story level in the menu. Online with no rewarded ad ready, it pays at
// once without an ad.
#include <string>

#include "engine/component.hpp"
#include "engine/object.hpp"
#include "game/ads/Ads_Manager.hpp"

class RewardedVideoAdz : public eng::Behaviour {
  public:
    static inline eng::Ref<RewardedVideoAdz> instance;
    eng::Ref<eng::GameObject> _loading;  // scene data no operation reads
    eng::Ref<eng::GameObject> _minimap;  // scene data no operation reads
    eng::Ref<eng::GameObject> noInternet;
    eng::Ref<Ads_Manager> mediation;
    std::string RewardType;

    void awake() override;
    void start() override;
    const eng::MethodTable& methods() const override;

    void ShowRewarded();
    void GiveReward();
    void Nointernetof();
};
