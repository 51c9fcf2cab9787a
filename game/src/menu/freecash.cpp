/*
 * Asks for a rewarded ad from the ads object found on waking, and pays the coins in the callback
 * handed over with the request, not when the ad is requested.
 */
#include "game/menu/freecash.hpp"

#include "game/ads/Ads_Manager.hpp"
#include "game/coins.hpp"

void freecash::awake() {
    mediation = eng::find_ref<Ads_Manager>();
}

void freecash::ShowRewardedCoins() {
    // Offline or without the ads object the offer is simply not made.
    if (!mediation || !eng::Engine::current().device().online()) return;
    mediation->ShowRewardedVideo(Ads_Manager::RewardUserDelegate::of(*this, &freecash::coins_100));
}

// Refreshes no label itself, unlike the menu's own coins_100.
void freecash::coins_100() {
    add_coins(kReward);
}

const eng::MethodTable& freecash::methods() const {
    static const auto t = eng::MethodTable::of<freecash>({
        {"ShowRewardedCoins", &freecash::ShowRewardedCoins},
        {"coins_100", &freecash::coins_100},
    });
    return t;
}
