// The character panel of the menu: browsing the six skins, buying a locked one with coins or
// unlocking it for a rewarded ad, and choosing the skin the story and the open world dress the
// player in.
#include <string>

#include "engine/animation.hpp"
#include "engine/log.hpp"
#include "game/ads/Ads_Manager.hpp"
#include "game/coins.hpp"
#include "game/menu/main_manager.hpp"
#include "game/show.hpp"

namespace {

constexpr const char* kChosenSkin = "Player";

eng::Preferences& prefs() {
    return eng::prefs();
}

// "Player" followed by the skin index: 1 once the skin is unlocked, 0 while it is locked.
std::string unlock_key(int skin) {
    return kChosenSkin + std::to_string(skin);
}

}  // namespace

int main_manager::skin_count() const {
    return static_cast<int>(totalMaterials.size());
}

const eng::Ref<eng::GameObject>& main_manager::skin_part(
    const std::vector<eng::Ref<eng::GameObject>>& list, int i) {
    static const eng::Ref<eng::GameObject> none;
    if (i < 0 || i >= static_cast<int>(list.size())) return none;
    return list[static_cast<std::size_t>(i)];
}

void main_manager::play_preview() {
    if (!cheetahSkelten) return;
    if (auto* animation = cheetahSkelten->get_component<eng::Animation>()) animation->play();
    if (auto* sound = cheetahSkelten->get_component<eng::AudioSource>()) sound->play();
}

void main_manager::show_no_internet() {
    show(_noInternet, true);
    invoke("nointernetof", kNoInternetSeconds);
}

void main_manager::player_Selection() {
    go_to(_playerSelection);
    show(playerHolder, true);
    show(playerSelectionEnv, true);
    ShowCharacter();
    play_preview();
}

void main_manager::ShowCharacter() {
    // Only the skin on show is switched on; the lock display is the scene's (it starts hidden,
    // and skin 0 is always unlocked).
    show(player, true);
    show(skin_part(allParticles, selectedIndex), true);
    show(skin_part(specifications, selectedIndex), true);
    Applymaterials(selectedIndex);
    show(playerSelectionEnv, true);
    show(playerHolder, true);
}

void main_manager::Applymaterials(int index) {
    if (!playerSkin || index < 0 || index >= skin_count()) return;
    playerSkin->set_material(totalMaterials[static_cast<std::size_t>(index)]);
}

void main_manager::ShowCharacter_ForButton(int index) {
    Button_Sound_Play();
    if (index < 0 || index >= skin_count()) {
        // A button set up in the scene for a skin the list does not have.
        eng::log::warn("There is no skin " + std::to_string(index) + " to show.");
        return;
    }
    selectedIndex = index;
    show(player, true);
    show(skin_part(allParticles, index), true);
    show(skin_part(specifications, index), true);
    Applymaterials(index);
    SelectCharacter(index);
}

void main_manager::SelectCharacter(int index) {
    const int n = skin_count();
    if (index < 0 || index >= n) {
        eng::log::warn("There is no skin " + std::to_string(index) + " to show.");
        return;
    }
    LockCharacter(index);
    for (int j = 0; j < n; ++j) {
        if (j == index) Applymaterials(index);
        show(skin_part(allParticles, j), j == index);
        show(skin_part(specifications, j), j == index);
    }
    selectedIndex = index;
    play_preview();
}

void main_manager::NextCharacter() {
    Button_Sound_Play();
    const int n = skin_count();
    if (n > 0) SelectCharacter((selectedIndex + 1) % n);
}

void main_manager::PeriviousCharacter() {
    Button_Sound_Play();
    const int n = skin_count();
    if (n > 0) SelectCharacter((selectedIndex + n - 1) % n);
}

void main_manager::LockCharacter(int index) {
    const int v = prefs().get_int(unlock_key(index), 0);
    if (v == 1) {
        show(lockedSprite, false);
        show(buyButton, false);
        show(tryforFreebutton, false);
    } else if (v == 0) {
        show(lockedSprite, true);
        show(buyButton, true);
        show(tryforFreebutton, true);
        // Skin 0 has no price: it is free, and unlocked again on every menu start.
        if (index >= 1 && index < kSkinCount) {
            price = kSkinPrices[index];
            if (priceTag) priceTag->text = std::to_string(price);
        }
    }
    // Any other stored value is left as it is: neither locked nor unlocked is shown for it.
}

void main_manager::ONSelectButton() {
    Button_Sound_Play();
    // Storing a locked skin would hand out what is sold for coins or an ad: the choice only takes
    // a skin whose key says it is unlocked, and a locked one keeps its lock on show.
    if (prefs().get_int(unlock_key(selectedIndex), 0) != 1) {
        eng::log::info("Skin " + std::to_string(selectedIndex) +
                       " is locked; it cannot be chosen.");
        return;
    }
    Interstial_AD();
    prefs().set_int(kChosenSkin, selectedIndex);
}

void main_manager::BuyButton() {
    Button_Sound_Play();
    if (coin_balance() < price) {
        show(noMoneyImage, true);
        show(blur, true);
        return;
    }
    prefs().set_int(unlock_key(selectedIndex), 1);
    SelectCharacter(selectedIndex);  // the lock and the two buttons go now
    add_coins(-price);
    show(congratulationImage, true);
    show(blur, true);
    show_coins();
    // The bought skin is not chosen yet: that is the select button's.
}

void main_manager::TryForFreeButtonRewarded() {
    if (ads_online()) {
        mediation->ShowRewardedVideo(
            Ads_Manager::RewardUserDelegate::of(*this, &main_manager::TryForFreeButton));
    } else {
        show_no_internet();
    }
}

void main_manager::TryForFreeButton() {
    prefs().set_int(unlock_key(selectedIndex), 1);
    prefs().set_int(kChosenSkin, selectedIndex);
    SelectCharacter(selectedIndex);
    characterAndParticlesOff();
    fallsallpanel();
    show(_modes, true);
}

void main_manager::characterAndParticlesOff() {
    show(player, false);
    show(playerHolder, false);
    show(playerSelectionEnv, false);
    for (int i = 0; i < static_cast<int>(allParticles.size()); ++i) {
        show(skin_part(allParticles, i), false);
        show(skin_part(specifications, i), false);
    }
}
