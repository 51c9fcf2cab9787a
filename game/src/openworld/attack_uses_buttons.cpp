/*
 * Spends the stored uses of a special attack when its button is clicked, and offers a rewarded
 * video once none are left. The count is kept in the preferences under key(), so clicks, rewards
 * and free uses all change it there and then redraw it through Showtext. A click ends in one of
 * three ways: a use is spent, a video is asked for, or a no-network notice shows. The first two
 * start the bwait cool-down, which turns the event trigger off and decides at its end whether it
 * comes back.
 */
#include "game/openworld/attack_uses_buttons.hpp"

#include <string>

#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "game/ads/Ads_Manager.hpp"
#include "game/coins.hpp"
#include "game/show.hpp"

namespace {
eng::Preferences& prefs() {
    return eng::prefs();
}

eng::GameObject* child_object(const eng::Ref<eng::GameObject>& parent, std::size_t i) {
    eng::Transform* t = parent ? parent->transform().child(i) : nullptr;
    return t ? &t->game_object() : nullptr;
}
}  // namespace

const eng::MethodTable& SpecialAttackButton::methods() const {
    static const auto t = eng::MethodTable::of<SpecialAttackButton>({
        {"Showtext", &SpecialAttackButton::Showtext},
        {"Button_Function", &SpecialAttackButton::Button_Function},
        {"addattackes", &SpecialAttackButton::addattackes},
    });
    return t;
}

void buttonwaitfrontspikes::awake() {
    if (!instance) instance = this;
    wake();
}

void buttonwaitstonefire::awake() {
    if (!instance) instance = this;
    wake();
}

// The two images are found by their place under the button, so reordering its children in the
// scene would swap or lose them.
void SpecialAttackButton::wake() {
    image = child_object(button, 2);
    adimage = child_object(button, 1);
    events = get_component<eng::EventTrigger>();
    mediation = eng::find_ref<Ads_Manager>();
}

// A missing key means a first run and gives 2 uses. A stored 0 is kept, so restarting the scene
// gives no refill.
void SpecialAttackButton::start() {
    if (!prefs().has_key(key()))
        prefs().set_int(key(), 2);
    else if (uses() <= 0 && events)
        events->set_enabled(false);
    Showtext();
}

int SpecialAttackButton::uses() const {
    return prefs().get_int(key(), 0);
}

bool SpecialAttackButton::cooling() const {
    return is_running(cooldown_);
}

void SpecialAttackButton::Showtext() {
    if (eng::Text* text = label()) text->text = std::to_string(uses());
    // Below zero (only a hand-edited file holds that) counts as none left, like zero.
    show(adimage, uses() <= 0);
}

void SpecialAttackButton::Button_Function() {
    if (uses() > 0) {
        prefs().set_int(key(), uses() - 1);
        Showtext();
        cooldown_ = start_routine("bwait", bwait());
        return;
    }
    if (mediation && eng::Engine::current().device().online()) {
        mediation->ShowRewardedVideo(
            Ads_Manager::RewardUserDelegate::of(*this, &SpecialAttackButton::addattackes));
        cooldown_ = start_routine("bwait", bwait());
        return;
    }
    start_routine("nointer", nointer());
}

void SpecialAttackButton::addattackes() {
    prefs().set_int(key(), saturating_add(uses(), 2));
    Showtext();
    // A reward that comes after the cool-down has ended would otherwise leave the trigger off,
    // and the next click would take a use without firing the attack.
    if (!cooling() && uses() > 0 && events) events->set_enabled(true);
}

void SpecialAttackButton::free_uses(int n) {
    prefs().set_int(key(), saturating_add(uses(), n));
    Showtext();
    if (!cooling() && uses() > 0 && events) events->set_enabled(true);
}

eng::Routine SpecialAttackButton::bwait() {
    eng::Button* b = button ? button->get_component<eng::Button>() : nullptr;
    if (b) b->interactable = false;
    if (events) events->set_enabled(false);
    show(image, true);
    co_await eng::wait_seconds(4.3);
    // The count is read again after the wait: a last use (1 to 0) leaves the trigger off, while a
    // reward that came meanwhile turns it on.
    if (uses() > 0 && events) events->set_enabled(true);
    show(image, false);
    if (button) b = button->get_component<eng::Button>();
    if (b) b->interactable = true;
}

eng::Routine SpecialAttackButton::nointer() {
    show(nointernet, true);
    // Real time, so the notice also goes away while the game is paused.
    co_await eng::wait_real_seconds(2.5);
    show(nointernet, false);
}
