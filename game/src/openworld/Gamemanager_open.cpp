/*
 * Runs the open world's play session: the damage meter, the panels that halt the game, the coin
 * label, the player's skin and the ads. The meter counts upwards, from 0 for unhurt to 100 for
 * failure; Player_Damage raises it and GiveHealth puts it back to 0. Attackers reach this object
 * through the shared instance set in awake. Panels that halt play set the time scale to 0, so
 * every way out of them has to set it back to 1.
 */
#include "game/openworld/Gamemanager_open.hpp"

#include <cmath>
#include <string>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "game/show.hpp"
#include "game/skins.hpp"

namespace {

// Whole number nearest to x, a half going to the even neighbour (44.5 -> 44, 45.5 -> 46). Written
// out rather than left to the floating-point rounding mode, which any library call may change.
long round_half_even(double x) {
    // Floor rather than a cast, so that diff stays from 0 up to 1 for negative input too: -0.25
    // gives -1 and 0.75, which rounds to 0.
    double lower = std::floor(x);
    double diff = x - lower;
    long n = static_cast<long>(lower);
    if (diff > 0.5) return n + 1;
    if (diff < 0.5) return n;
    return (n % 2 == 0) ? n : n + 1;
}

}  // namespace

const eng::MethodTable& Gamemanager_open::methods() const {
    // The timed calls further down name hurtImageFalse and nointernetof by these same strings, so
    // a rename has to change both places.
    static const auto t = eng::MethodTable::of<Gamemanager_open>({
        {"ShowCoins", &Gamemanager_open::ShowCoins},
        {"Player_Damage", &Gamemanager_open::Player_Damage},
        {"DifferentSoundsOF", &Gamemanager_open::DifferentSoundsOF},
        {"DifferentSoundsON", &Gamemanager_open::DifferentSoundsON},
        {"Pause", &Gamemanager_open::Pause},
        {"Resume", &Gamemanager_open::Resume},
        {"Restart", &Gamemanager_open::Restart},
        {"Home", &Gamemanager_open::Home},
        {"cross_HealthPanel", &Gamemanager_open::cross_HealthPanel},
        {"Health_Revive_RewardedVideo", &Gamemanager_open::Health_Revive_RewardedVideo},
        {"Button_Sounds_Play", &Gamemanager_open::Button_Sounds_Play},
        {"Attack_Sounds", &Gamemanager_open::Attack_Sounds},
        {"Interstial_AD", &Gamemanager_open::Interstial_AD},
        {"GiveHealth", &Gamemanager_open::GiveHealth},
        {"hurtImageFalse", &Gamemanager_open::hurtImageFalse},
        {"nointernetof", &Gamemanager_open::nointernetof},
        {"ModePanelON", &Gamemanager_open::ModePanelON},
        {"cross_ModePanel", &Gamemanager_open::cross_ModePanel},
        {"Family_Mode", &Gamemanager_open::Family_Mode},
        {"familymode", &Gamemanager_open::familymode},
        {"coins_panel", &Gamemanager_open::coins_panel},
        {"cross_pileofgold", &Gamemanager_open::cross_pileofgold},
        {"pilecoinsRewarded", &Gamemanager_open::pilecoinsRewarded},
        {"pilecoins", &Gamemanager_open::pilecoins},
        {"Attack_Panel_ON", &Gamemanager_open::Attack_Panel_ON},
        {"cross_freeattackes", &Gamemanager_open::cross_freeattackes},
        {"firestoneattackRewarded", &Gamemanager_open::firestoneattackRewarded},
        {"frontspikesRewarded", &Gamemanager_open::frontspikesRewarded},
        {"firestonefree", &Gamemanager_open::firestonefree},
        {"frontspikesfree", &Gamemanager_open::frontspikesfree},
        {"DisableCoinsCollider", &Gamemanager_open::DisableCoinsCollider},
        {"EnableCoinCollider", &Gamemanager_open::EnableCoinCollider},
    });
    return t;
}

void Gamemanager_open::awake() {
    // The first manager to wake keeps the role; a later one does not replace it while it is set.
    if (!instance) instance = this;
    mediation = eng::find_ref<Ads_Manager>();
    if (tiger_sound) tiger_source = tiger_sound->get_component<eng::AudioSource>();
}

void Gamemanager_open::start() {
    show(minimap, true);
    wear_chosen_skin();
    // Zero is full health here, because the meter shows damage taken.
    if (playerHealth) playerHealth->set_value(0);
    ShowCoins();
}

void Gamemanager_open::wear_chosen_skin() {
    if (allMaterials.empty()) {
        eng::log::warn("The open world has no skins to dress the player in.");
        return;
    }
    // The empty list has been turned away above, since no index into it could be valid.
    const std::size_t skin = chosen_skin(allMaterials.size(), "the open world's");
    if (playerSkin) playerSkin->set_material(allMaterials[skin]);
}

void Gamemanager_open::ShowCoins() {
    auto& prefs = eng::prefs();
    const int coins = prefs.get_int("Coins", 0);
    // Stored back only so that the key exists: over a value of another kind (a text) it would
    // wipe what the player had.
    if (!prefs.has_key("Coins")) prefs.set_int("Coins", coins);
    if (coinText) coinText->text = std::to_string(coins);
}

// Picks at most one panel per hit, testing the highest threshold first. Each warning flag is
// cleared on use, and GiveHealth does not set it again, so a revived player is not warned twice by
// the same one. A hit that skips a threshold leaves its flag set: going from 35 to 75 uses
// health80, and a further hit to 80 then falls through to health60 and warns once more.
void Gamemanager_open::Player_Damage(int damage) {
    if (!playerHealth) return;
    playerHealth->set_value(playerHealth->value() + static_cast<float>(damage));
    // Read back after the change, so the branches go by what the meter actually holds.
    float meter = playerHealth->value();

    show(hurtImage, true);
    invoke("hurtImageFalse", 1.2);

    if (meter >= 100) {
        show(differentSounds, false);
        show(minimap, false);
        show(_failedPanel, true);
        eng::Time::set_time_scale(0);
    } else if (meter >= 90 && health95) {
        health95 = false;
        show(_healthPanel, true);
        if (healthPanelslider) healthPanelslider->set_value(meter);
        if (remainingHealthText) remainingHealthText->text = "Your are about to die.";
        eng::Time::set_time_scale(0);
    } else if (meter >= 70 && health80) {
        health80 = false;
        show_remaining_health_warning(meter);
    } else if (meter >= 40 && health60) {
        health60 = false;
        show_remaining_health_warning(meter);
    }
}

// The slider shows damage taken and the text what is left: a meter of 75 reads "25%". A half goes
// to the even number, so 55.5 leaves 44.5 and reads "44%".
void Gamemanager_open::show_remaining_health_warning(float meter) {
    show(_healthPanel, true);
    if (healthPanelslider) healthPanelslider->set_value(meter);
    if (remainingHealthText)
        remainingHealthText->text =
            "Your Remaining Health is " + std::to_string(round_half_even(100.0 - meter)) + "%";
    eng::Time::set_time_scale(0);
}

void Gamemanager_open::DifferentSoundsOF() {
    show(differentSounds, false);
}

void Gamemanager_open::DifferentSoundsON() {
    show(differentSounds, true);
}

void Gamemanager_open::Pause() {
    eng::Time::set_time_scale(0);
    show(differentSounds, false);
    show(minimap, false);
    show(_pausedPanel, true);
}

// Undoes each step of Pause. The minimap and sounds are switched on whatever their state was
// before the pause.
void Gamemanager_open::Resume() {
    eng::Time::set_time_scale(1);
    show(differentSounds, true);
    show(minimap, true);
    show(_pausedPanel, false);
}

// The time scale goes back to 1 before loading, because neither awake nor start here resets it and
// the new scene would begin frozen. With no active scene nothing is loaded.
void Gamemanager_open::Restart() {
    eng::Time::set_time_scale(1);
    show(differentSounds, true);
    auto& e = eng::Engine::current();
    if (e.active_scene()) eng::load_scene(e.active_scene()->name());
}

void Gamemanager_open::Home() {
    eng::Time::set_time_scale(1);
    eng::load_scene("mainmenu_cheetah");
}

// Sounds and minimap need no restoring here, because the health warnings leave them on.
void Gamemanager_open::cross_HealthPanel() {
    eng::Time::set_time_scale(1);
    show(_healthPanel, false);
}

void Gamemanager_open::Health_Revive_RewardedVideo() {
    if (mediation && eng::Engine::current().device().online()) {
        // The failure panel stays up until the reward comes back through GiveHealth.
        mediation->ShowRewardedVideo(
            Ads_Manager::RewardUserDelegate::of(*this, &Gamemanager_open::GiveHealth));
        return;
    }
    show(_nointernet, true);
    invoke("nointernetof", 2.0);
}

// Closes the warning and the failure panel alike, whichever was up when the video was asked for.
void Gamemanager_open::GiveHealth() {
    if (playerHealth) playerHealth->set_value(0);
    show(_healthPanel, false);
    show(_failedPanel, false);
    eng::Time::set_time_scale(1);
}

void Gamemanager_open::Button_Sounds_Play() {
    if (button_sounds) button_sounds->play();
}

// The clip is put in place before the routine switches tiger_sound on; nothing here calls play.
// Without a source the object is still shown for its second.
void Gamemanager_open::Attack_Sounds(eng::ClipRef clip) {
    if (tiger_source) {
        tiger_source->clip = nullptr;
        tiger_source->clip = std::move(clip);
    }
    start_routine("attacksound", attacksound());
}

eng::Routine Gamemanager_open::attacksound() {
    show(tiger_sound, true);
    co_await eng::wait_seconds(1);
    show(tiger_sound, false);
}

// Offline the ad is skipped silently, whereas the health offer shows the no-internet panel.
void Gamemanager_open::Interstial_AD() {
    if (mediation && eng::Engine::current().device().online()) mediation->ShowInterstitial();
}

void Gamemanager_open::hurtImageFalse() {
    show(hurtImage, false);
}

void Gamemanager_open::nointernetof() {
    show(_nointernet, false);
    // Dropping the pending timed call matters when the panel is closed early: left waiting, it
    // could hide a panel opened again in the meantime.
    cancel_invoke("nointernetof");
}
