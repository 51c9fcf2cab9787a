#include "game/ads/RewardedVideoAdz.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/menu/main_manager.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/show.hpp"
#include "game/story/cutscenemanager_gamemanager.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "services/mediation.hpp"

const eng::MethodTable& RewardedVideoAdz::methods() const {
    static const auto t = eng::MethodTable::of<RewardedVideoAdz>({
        {"ShowRewarded", &RewardedVideoAdz::ShowRewarded},
        {"GiveReward", &RewardedVideoAdz::GiveReward},
        {"Nointernetof", &RewardedVideoAdz::Nointernetof},
    });
    return t;
}

void RewardedVideoAdz::awake() {
    mediation = eng::find_ref<Ads_Manager>();
    if (!instance) instance = this;
}

void RewardedVideoAdz::start() {
    // The notice of whichever scene manager this scene has.
    if (main_manager* menu = main_manager::instance.get())
        noInternet = menu->_noInternet;
    else if (gamemanager_porani* story = gamemanager_porani::instance.get())
        noInternet = story->_nointernet;
    else if (Gamemanager_open* open = Gamemanager_open::instance.get())
        noInternet = open->_nointernet;
}

void RewardedVideoAdz::ShowRewarded() {
    Ads_Manager* ads = mediation.get();
    if (!ads) return;
    if (eng::Engine::current().device().online()) {
        auto* sdk = eng::Engine::current().module<svc::MediationSdk>();
        if (sdk && sdk->is_rewarded_ad_ready(ads->LovinRewarded))
            ads->ShowRewardedVideo(
                Ads_Manager::RewardUserDelegate::of(*this, &RewardedVideoAdz::GiveReward));
        else
            GiveReward();  // nothing to watch: the reward is given without an ad
    } else {
        show(noInternet, true);
        invoke("Nointernetof", 2.0);
    }
}

void RewardedVideoAdz::GiveReward() {
    eng::log::info("Give Your Reward Here");
    if (RewardType == "Skip") {
        if (auto* cutscenes = cutscenemanager_gamemanager::instance.get()) cutscenes->Skip_Button();
    } else if (RewardType == "Textures") {
        if (auto* story = gamemanager_porani::instance.get()) story->Tiger_Textures();
    } else if (RewardType == "Level") {
        // Paid whatever the network is now: the ad was watched while online, and a player who
        // went offline during it must not watch it for nothing.
        if (auto* menu = main_manager::instance.get()) menu->next_level();
    }
}

void RewardedVideoAdz::Nointernetof() {
    show(noInternet, false);
    cancel_invoke("Nointernetof");
}
