/*
 * Pits a rhino against the player through two meters that fill upwards. The player's blows reach
 * checkbool and fill the rhino's meter, while update turns the rhino to a near player and starts
 * strikes that fill the player's. A full rhino meter starts the death routine, which ends by
 * hiding the rhino. The player's Attack, also here, holds the body still on a press and frees its
 * position after a release.
 */
#include "game/story/rinocontroller.hpp"

#include "engine/math.hpp"
#include "engine/physics_scene.hpp"
#include "engine/time.hpp"
#include "game/show.hpp"

namespace {

constexpr float kHitMeterFull = 100;
// From an empty meter two counted hits reach 100, so the rhino falls 2 s after the first hit at
// the earliest.
constexpr float kHitValue = 50;
constexpr float kHitSpacing = 2;  // game seconds between two counted hits
constexpr float kHitReach = 8.3f;
constexpr float kStrikeReach = 9;
constexpr float kFacingReach = 10;
constexpr float kBlow = 10;

constexpr int kStateJump = 2, kStateFall = 3;
constexpr float kReleaseDelay = 0.95f;

}  // namespace

void rinocontroller::awake() {
    au = get_component<eng::AudioSource>();
}

void rinocontroller::checkbool(bool check) {
    if (!check || !player || !game_object().alive()) return;
    const double now = eng::Time::time();
    if (now - lastDamageTime < kHitSpacing) return;
    if (eng::distance(player->transform().position(), transform().position()) >= kHitReach) return;
    if (!get_component<eng::Animator>() || !slider) return;
    slider->set_value(slider->value() + kHitValue);
    // Noted only when a hit counts, so a blow out of reach does not start the 2 s spacing.
    lastDamageTime = static_cast<float>(now);
}

void rinocontroller::Sound() {
    if (au && clip) au->play_one_shot(clip);
    isSounded = true;
}

void rinocontroller::update() {
    // The meter stays full, so isSounded, set by Sound, is what keeps the death routine from
    // starting again each frame.
    if (slider && slider->value() >= kHitMeterFull && !isSounded) {
        Sound();
        start_routine("destroy", destroy(true));
        return;
    }
    if (!player) return;
    const eng::Vec3 target = player->transform().position();
    const float d = eng::distance(target, transform().position());
    const bool dying = animator && animator->get_bool("die");
    // damage is true while a strike may start. During a strike the second branch applies, so the
    // rhino goes on turning to the player at any distance under 10.
    if (d < kStrikeReach && !dying && damage)
        start_routine("damage_player", damage_player());
    else if (d < kFacingReach)
        transform().look_at(target);
}

// Real time: the rhino keeps striking while a panel pauses the game.
eng::Routine rinocontroller::damage_player() {
    damage = false;
    co_await eng::wait_real_seconds(3);
    // Reach was tested when the strike began, 3 s earlier. With one blow every 4 s or so, an empty
    // meter is full at the tenth.
    if (player_Health) player_Health->set_value(player_Health->value() + kBlow);
    co_await eng::wait_real_seconds(1);
    damage = true;
}

eng::Routine rinocontroller::destroy(bool) {
    co_await eng::wait_seconds(0.5);
    show(particles, true);
    if (animator) animator->set_bool("die", true);
    co_await eng::wait_seconds(2.5);
    // Comes 3 s after the meter fills. On the rhino's level the manager takes this hiding as the
    // win.
    game_object().set_active(false);
}

void Player_movement_controller::Attack(bool pressed) {
    const int state = animator ? animator->get_integer("State") : 0;
    // A press in a jump or fall does not freeze the body in the air; it takes the same path as a
    // release.
    if (pressed && state != kStateJump && state != kStateFall) {
        if (rb) rb->set_constraints(eng::kFreezeAll);
        return;
    }
    start_routine("attack", attack());
}

eng::Routine Player_movement_controller::attack() {
    co_await eng::wait_seconds(kReleaseDelay);
    // Clears the position bits alone, so rotation stays frozen.
    if (rb) rb->set_constraints(rb->constraints() & ~eng::kFreezePosition);
}

const eng::MethodTable& Player_movement_controller::methods() const {
    static const auto t = eng::MethodTable::of<Player_movement_controller>({
        {"Attack", &Player_movement_controller::attack_binding},
    });
    return t;
}
