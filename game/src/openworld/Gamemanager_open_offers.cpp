// The open-world manager's offer panels: the mode switch, the coin pile and the free attacks. Each
// pauses the game while it is open; its offer pays through a rewarded ad.
#include <algorithm>
#include <string>

#include "engine/engine.hpp"
#include "engine/time.hpp"
#include "game/coins.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/openworld/attack_uses_buttons.hpp"
#include "game/show.hpp"

void Gamemanager_open::open_offer(const eng::Ref<eng::GameObject>& offer_panel) {
    show(offer_panel, true);
    eng::Time::set_time_scale(0);
}

void Gamemanager_open::close_offer(const eng::Ref<eng::GameObject>& offer_panel) {
    eng::Time::set_time_scale(1);
    show(offer_panel, false);
}

void Gamemanager_open::request_offer(void (Gamemanager_open::*payout)(), bool hides_zone) {
    if (mediation && eng::Engine::current().device().online()) {
        // The panel stays open, and the game paused, until the payout or the close button.
        mediation->ShowRewardedVideo(Ads_Manager::RewardUserDelegate::of(*this, payout));
        if (hides_zone) DisableCoinsCollider();
        return;
    }
    show(_nointernet, true);
    invoke("nointernetof", 2.0);
}

void Gamemanager_open::ModePanelON() {
    open_offer(_modePanel);
}
void Gamemanager_open::cross_ModePanel() {
    close_offer(_modePanel);
}
void Gamemanager_open::Family_Mode() {
    request_offer(&Gamemanager_open::familymode, false);
}

void Gamemanager_open::coins_panel() {
    open_offer(_pileofGold);
}
void Gamemanager_open::cross_pileofgold() {
    close_offer(_pileofGold);
}
void Gamemanager_open::pilecoinsRewarded() {
    request_offer(&Gamemanager_open::pilecoins, true);
}

void Gamemanager_open::Attack_Panel_ON() {
    open_offer(_freeAttackes);
}
void Gamemanager_open::cross_freeattackes() {
    close_offer(_freeAttackes);
}
void Gamemanager_open::firestoneattackRewarded() {
    request_offer(&Gamemanager_open::firestonefree, true);
}
void Gamemanager_open::frontspikesRewarded() {
    request_offer(&Gamemanager_open::frontspikesfree, true);
}

void Gamemanager_open::DisableCoinsCollider() {
    if (!CoinsCollider) return;
    show(CoinsCollider, false);
    // A second request from the same open panel schedules a second re-show that finds nothing.
    if (std::find(hidden_zones_.begin(), hidden_zones_.end(), CoinsCollider) == hidden_zones_.end())
        hidden_zones_.push_back(CoinsCollider);
    invoke("EnableCoinCollider", 10.0);
}

void Gamemanager_open::EnableCoinCollider() {
    while (!hidden_zones_.empty()) {
        eng::Ref<eng::GameObject> zone = hidden_zones_.front();
        hidden_zones_.erase(hidden_zones_.begin());
        if (!zone) continue;  // gone with its scene
        show(zone, true);
        if (CoinsCollider == zone) CoinsCollider = {};
        return;
    }
}

void Gamemanager_open::familymode() {
    eng::Time::set_time_scale(1);
    auto& prefs = eng::prefs();
    // Created when missing, so that a scene started on its own still leaves the story a level to
    // play; a level that is there is kept as it is, even one of another kind (a text).
    if (!prefs.has_key("nowlevel")) prefs.set_int("nowlevel", 0);
    prefs.set_int("Mode", 1);
    eng::load_scene("Gameplay_cheetahfamily");
}

void Gamemanager_open::pilecoins() {
    const int coins = add_coins(1000);
    if (coinText) coinText->text = std::to_string(coins);
    show(_pileofGold, false);
    eng::Time::set_time_scale(1);
}

namespace {
// The free-attacks reward: five uses on the chosen button, which also switches its trigger on;
// without the button in the scene the uses are stored all the same.
template <class Button>
void free_attacks() {
    constexpr int kFreeUses = 5;
    if (Button* b = Button::instance.get()) {
        b->free_uses(kFreeUses);
        return;
    }
    auto& prefs = eng::prefs();
    prefs.set_int(Button::kUsesKey, saturating_add(prefs.get_int(Button::kUsesKey, 0), kFreeUses));
}
}  // namespace

void Gamemanager_open::firestonefree() {
    show(_freeAttackes, false);
    free_attacks<buttonwaitstonefire>();
    eng::Time::set_time_scale(1);
}

void Gamemanager_open::frontspikesfree() {
    show(_freeAttackes, false);
    free_attacks<buttonwaitfrontspikes>();
    eng::Time::set_time_scale(1);
}
