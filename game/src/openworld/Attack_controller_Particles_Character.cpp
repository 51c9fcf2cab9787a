/*
 * Times the particle effects of the player's attacks and, for FrontSpikes and FireStone, also hits
 * the closest animal. Those two deal the damage first and then start a routine for the visuals, so
 * the hit does not wait for the effect. SwardSpash and JumpLand only show something. The target is
 * whatever the movement controller holds as closestAnimal at the moment of the call.
 */
#include "game/openworld/Attack_controller_Particles_Character.hpp"

#include "engine/game_object.hpp"
#include "game/openworld/Attacker_general.hpp"
#include "game/openworld/Player_movement_controller_open.hpp"
#include "game/openworld/Random_Runner_General.hpp"
#include "game/openworld/Runner_general.hpp"
#include "game/show.hpp"

namespace {
constexpr int kSpecialDamage = 100;
constexpr float kPreyReach = 8;
constexpr float kAttackerReach = 15;
// Compared with the health left after the hit, and inclusive: exactly 5 still triggers the move.
constexpr float kBackOffHealth = 5;
}  // namespace

const eng::MethodTable& Attack_controller_Particles_Character::methods() const {
    static const auto t = eng::MethodTable::of<Attack_controller_Particles_Character>({
        {"FrontSpikes", &Attack_controller_Particles_Character::FrontSpikes},
        {"FireStone", &Attack_controller_Particles_Character::FireStone},
        {"SwardSpash", &Attack_controller_Particles_Character::SwardSpash},
        {"JumpLand", &Attack_controller_Particles_Character::JumpLand},
    });
    return t;
}

// The hit lands at once; the spikes appear 0.4 seconds later and go out at 1.9 seconds.
void Attack_controller_Particles_Character::FrontSpikes() {
    increaseDamagetoclosestAnimal();
    start_routine("frontspikes", flash(frontSpikeAttack, 0.4, 1.5));
}

void Attack_controller_Particles_Character::FireStone() {
    increaseDamagetoclosestAnimal();
    start_routine("firestone", firestone());
}

void Attack_controller_Particles_Character::SwardSpash() {
    start_routine("swardspash", flash(swardSplash, 0.3, 0.25));
}

void Attack_controller_Particles_Character::JumpLand() {
    start_routine("jumpland", flash(landParticles, 1, 0.3));
}

// Without a controller or a closest animal no hit is dealt, but the caller's effect still plays.
// The three component checks are independent, so a target carrying two of these components would
// take both hits.
void Attack_controller_Particles_Character::increaseDamagetoclosestAnimal() {
    Player_movement_controller_open* attack = otherScript.get();
    eng::GameObject* target = attack ? attack->closestAnimal.get() : nullptr;
    if (!target) return;
    // The new values stay on the animal: its ordinary hits from then on deal 100 too. A dying
    // animal's DamageApply already does nothing, so its reward cannot be paid twice.
    if (auto* prey = target->get_component<Runner_general>()) {
        // DamageApply takes no arguments, so the flag, amount and reach have to be in the fields
        // before the call.
        prey->applyDamage = true;
        prey->damage = kSpecialDamage;
        prey->damageRange = kPreyReach;
        prey->DamageApply();
    }
    if (auto* attacker = target->get_component<Attacker_general>()) {
        attacker->applyDamage = true;
        attacker->damage = kSpecialDamage;
        attacker->damageRangeenemy = kAttackerReach;
        attacker->DamageApply();
        if (attacker->health && attacker->health->value() <= kBackOffHealth)
            attack->MoveAgentToRandomPointBehindPlayer();
    }
    if (auto* wanderer = target->get_component<Random_Runner_General>()) {
        wanderer->applyDamage = true;
        wanderer->damage = kSpecialDamage;
        wanderer->damageRange = kPreyReach;
        wanderer->DamageApply();
    }
}

// The effect is passed by value so that the routine keeps its own reference across the waits,
// after the caller has returned. A zero "before" skips the first wait.
eng::Routine Attack_controller_Particles_Character::flash(eng::Ref<eng::GameObject> effect,
                                                          double before, double shown) {
    if (before > 0) co_await eng::wait_seconds(before);
    show(effect, true);
    co_await eng::wait_seconds(shown);
    show(effect, false);
}

// The effects overlap: fireStone2 shows from 0 to 3 seconds, fireStone1 from 1 to 3.
eng::Routine Attack_controller_Particles_Character::firestone() {
    show(fireStone2, true);
    co_await eng::wait_seconds(1);
    show(fireStone1, true);
    co_await eng::wait_seconds(2);
    show(fireStone2, false);
    show(fireStone1, false);
}
