/*
 * Offers the player a new skin on entering a trigger zone. If the skin is already worn a short
 * notice appears; otherwise a panel opens and counts down. The Yes button and the end of the
 * countdown both lead to make_offer, which asks for a rewarded ad, and the ad's payout calls
 * ChangeTexture to put the skin on and switch the zone off. The No button or leaving the zone
 * closes the panel without an offer.
 */
#include "game/openworld/TryTexturesScript.hpp"

#include <cmath>
#include <string>

#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/log.hpp"
#include "game/ads/Ads_Manager.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/show.hpp"
#include "game/story/gamemanager_porani.hpp"

namespace {
constexpr float kCountdown = 5;
}

const eng::MethodTable& TryTexturesScript::methods() const {
    static const auto t = eng::MethodTable::of<TryTexturesScript>({
        {"OnYesButtonClick", &TryTexturesScript::OnYesButtonClick},
        {"OnNoButtonClick", &TryTexturesScript::OnNoButtonClick},
        {"Updatetimer", &TryTexturesScript::Updatetimer},
        {"ChangeTexture", &TryTexturesScript::ChangeTexture},
        {"SameTextOff", &TryTexturesScript::SameTextOff},
        {"nointernetof", &TryTexturesScript::nointernetof},
    });
    return t;
}

// Borrows the notice from whichever manager the scene has, the open-world one first. That manager
// must have set its instance before this runs, or _nointernet is left as it was.
void TryTexturesScript::awake() {
    if (auto* open = Gamemanager_open::instance.get())
        _nointernet = open->_nointernet;
    else if (auto* story = gamemanager_porani::instance.get())
        _nointernet = story->_nointernet;
}

void TryTexturesScript::start() {
    mediation = eng::find_ref<Ads_Manager>();
    show(panel, false);
    if (yesButton) yesButton->add_listener(*this, [this] { OnYesButtonClick(); });
    if (noButton) noButton->add_listener(*this, [this] { OnNoButtonClick(); });
}

const eng::Material* TryTexturesScript::offered_skin() const {
    // The offered model has to be the zone's first child, with the renderer on that child itself.
    // If either is absent the result is null, the comparison on entry is skipped and the panel
    // opens.
    eng::Transform* model = game_object().transform().child(0);
    if (!model) return nullptr;
    const auto* renderer = model->game_object().get_component<eng::Renderer>();
    return renderer ? renderer->shown_material() : nullptr;
}

void TryTexturesScript::on_trigger_enter(eng::Collider& other) {
    if (!other.game_object().compare_tag("Animal")) return;
    // make_offer reads this later, so it has to follow each entry and exit of the player.
    isAnimalInside = true;
    const eng::Material* worn = playerSkinns ? playerSkinns->shown_material() : nullptr;
    const eng::Material* offered = offered_skin();
    // Two materials with one main texture are one skin.
    if (worn && offered && worn->main_texture == offered->main_texture) {
        show(sameMaterialtext, true);
        invoke("SameTextOff", 2.3);
        return;
    }
    show_panel();
    if (isOpenworld) ambient_sounds(false);
}

void TryTexturesScript::on_trigger_exit(eng::Collider& other) {
    if (!other.game_object().compare_tag("Animal")) return;
    isAnimalInside = false;
    hide_panel();
}

void TryTexturesScript::show_panel() {
    // Each showing counts down from the start again: a later visit gets its five seconds too,
    // instead of carrying on from wherever the last visit left the count.
    Timetoshowadd = kCountdown;
    show(panel, true);
    set_countdown_text();
    // The panel shows 5 at once, then 4, 3, 2, 1 and 0 at one-second steps, so the offer comes
    // five seconds after opening.
    invoke_repeating("Updatetimer", 1, 1);
}

void TryTexturesScript::hide_panel() {
    show(panel, false);
    // Cancelled by name, so that a pending SameTextOff or nointernetof still runs and hides its
    // notice.
    cancel_invoke("Updatetimer");
}

void TryTexturesScript::set_countdown_text() {
    if (timeRemaningtext)
        timeRemaningtext->text =
            "Showing Add in: " + std::to_string(static_cast<long>(std::nearbyint(Timetoshowadd)));
}

void TryTexturesScript::Updatetimer() {
    Timetoshowadd -= 1;
    set_countdown_text();
    if (Timetoshowadd <= 0) {
        make_offer();
        // Also ends the repeating call, without which the count would go below zero and make the
        // offer again every second.
        hide_panel();
    }
}

void TryTexturesScript::make_offer() {
    // A player who has left the zone is not shown an ad, whichever way the request came.
    if (!isAnimalInside || !mediation) return;
    if (eng::Engine::current().device().online()) {
        mediation->ShowRewardedVideo(
            Ads_Manager::RewardUserDelegate::of(*this, &TryTexturesScript::ChangeTexture));
        return;
    }
    // Offline, the notice stands in for the ad and is taken down after two seconds; the skin stays
    // as it is.
    show(_nointernet, true);
    invoke("nointernetof", 2.0);
}

void TryTexturesScript::OnYesButtonClick() {
    if (isOpenworld) ambient_sounds(true);
    make_offer();
    hide_panel();
}

void TryTexturesScript::OnNoButtonClick() {
    if (isOpenworld) ambient_sounds(true);
    hide_panel();
}

void TryTexturesScript::ambient_sounds(bool on) {
    Gamemanager_open* open = Gamemanager_open::instance.get();
    if (!open) {
        // Warns once per zone, since this is reached on every entry and button press.
        if (!warned_no_manager_)
            eng::log::warn("The try-on zone " + game_object().path() +
                           " has no open-world manager to switch the ambient sounds.");
        warned_no_manager_ = true;
        return;
    }
    if (on)
        open->DifferentSoundsON();
    else
        open->DifferentSoundsOF();
}

void TryTexturesScript::ChangeTexture() {
    eng::Transform* model = game_object().transform().child(0);
    const auto* renderer = model ? model->game_object().get_component<eng::Renderer>() : nullptr;
    if (playerSkinns && renderer) playerSkinns->set_material(renderer->shared_material());
    // Makes the offer a single one: an inactive zone no longer reacts to the player.
    game_object().set_active(false);
}

void TryTexturesScript::SameTextOff() {
    show(sameMaterialtext, false);
}

void TryTexturesScript::nointernetof() {
    show(_nointernet, false);
    // Two requests within two seconds leave two hides pending. The first to run drops the other,
    // which could otherwise cut short a notice shown later.
    cancel_invoke("nointernetof");
}
