// The story manager's offers (a switch to the open world, a coin pile and the win panel's coins),
// the coat toggle, the checkpoint effect, the attack sound and the no-internet notice. Each offer
// pays through a rewarded ad; a panel that opens pauses the game until its close button, its
// payout or the ads manager's reward handling runs it again.
#include <string>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "game/coins.hpp"
#include "game/show.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "services/mediation.hpp"

namespace {

void set_time_scale(float scale) {
    eng::Time::set_time_scale(scale);
}

bool online() {
    return eng::Engine::current().device().online();
}

}  // namespace

void gamemanager_porani::no_internet_notice() {
    show(_nointernet, true);
    invoke("nointernetof", 2.0);
}

void gamemanager_porani::nointernetof() {
    show(_nointernet, false);
    cancel_invoke("nointernetof");
}

// ---------------------------------------------------------------- the open-world switch

void gamemanager_porani::OpenWorldPanel() {
    show(_openWorld, true);
    set_time_scale(0);
}

void gamemanager_porani::crossopenWorld() {
    set_time_scale(1);
    play_button_sound();
    show(_openWorld, false);
}

void gamemanager_porani::mode_openword_rewarder() {
    if (!online() || !mediation) return;
    auto* sdk = eng::Engine::current().module<svc::MediationSdk>();
    if (sdk && sdk->is_rewarded_ad_ready(mediation->LovinRewarded))
        mediation->ShowRewardedVideo(
            Ads_Manager::RewardUserDelegate::of(*this, &gamemanager_porani::mode_openword));
    else
        no_internet_notice();
}

void gamemanager_porani::mode_openword() {
    set_time_scale(1);
    eng::prefs().set_int("Mode", 0);
    eng::load_scene("Gameplay_cheetahopenworld");
}

// ---------------------------------------------------------------- the coin pile

void gamemanager_porani::CoinsPanelOn() {
    show(_coinsPanel, true);
    set_time_scale(0);
}

void gamemanager_porani::crossCoinsPanel() {
    set_time_scale(1);
    play_button_sound();
    show(_coinsPanel, false);
}

void gamemanager_porani::pilecoinsRewarded() {
    if (mediation && online()) {
        mediation->ShowRewardedVideo(
            Ads_Manager::RewardUserDelegate::of(*this, &gamemanager_porani::pilecoins));
        DisableCoinsCollider();
        return;
    }
    no_internet_notice();
}

void gamemanager_porani::pilecoins() {
    const int coins = add_coins(1000);
    if (coinText) coinText->text = std::to_string(coins);
    show(_coinsPanel, false);
    set_time_scale(1);
}

void gamemanager_porani::DisableCoinsCollider() {
    if (!CoinsCollider) return;
    show(CoinsCollider, false);
    invoke("EnableCoinCollider", 10.0);
}

void gamemanager_porani::EnableCoinCollider() {
    if (!CoinsCollider) return;
    show(CoinsCollider, true);
    CoinsCollider = {};
}

// ---------------------------------------------------------------- the win panel's coins

void gamemanager_porani::ShowRewardedCoins() {
    if (mediation && online()) {
        mediation->ShowRewardedVideo(
            Ads_Manager::RewardUserDelegate::of(*this, &gamemanager_porani::coins_100));
        return;
    }
    no_internet_notice();
}

void gamemanager_porani::coins_100() {
    const int coins = add_coins(1000);
    if (coinTextWinPanel) coinTextWinPanel->text = std::to_string(coins);
}

void gamemanager_porani::modepanel_off() {
    show(_modepanel, false);
}

// ---------------------------------------------------------------- effects

void gamemanager_porani::CheckPointsParticlesON() {
    show(checkPointsParticles, true);
    invoke("checkpointparticlesoff", 0.5);
}

void gamemanager_porani::checkpointparticlesoff() {
    show(checkPointsParticles, false);
    cancel_invoke("checkpointparticlesoff");
}

void gamemanager_porani::Attack_Sounds(eng::ClipRef sound) {
    if (tiger_source) tiger_source->clip = std::move(sound);
    start_routine("attacksound", attacksound());
}

// The sound object plays its clip when it is shown.
eng::Routine gamemanager_porani::attacksound() {
    show(tiger_sound, true);
    co_await eng::wait_seconds(1);
    show(tiger_sound, false);
}

// The coat goes on the player's own copy of its material: the shared coat stays as it is.
void gamemanager_porani::Tiger_Textures() {
    snowTex = !snowTex;
    const eng::MaterialRef& coat = snowTex ? white : brown;
    if (tiger_skin && coat) tiger_skin->material()->copy_properties_from(*coat);
    if (button_image) button_image->sprite = snowTex ? brown_b : white_b;
}
