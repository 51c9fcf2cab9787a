/*
 * Turns an attack press into a blow on the nearest living object tagged "random". A press rebuilds
 * the target list, turns the player toward the closest one, passes the blow to whichever animal
 * component it carries and freezes the player's body. A call with pressed false starts the routine
 * that gives the body its movement back, so each press needs such a call after it.
 */
#include "game/openworld/Player_movement_controller_open.hpp"

#include "engine/engine.hpp"
#include "engine/math.hpp"
#include "engine/navigation.hpp"
#include "game/openworld/Attacker_general.hpp"
#include "game/openworld/HuntedAnimal.hpp"
#include "game/openworld/Random_Runner_General.hpp"
#include "game/openworld/Runner_general.hpp"

namespace {
// Facing reaches farther than hitting: at a distance of 11 the player turns to the target but
// deals no blow.
constexpr float kFaceRange = 12;
constexpr float kHitRange = 10;
constexpr float kWeakAttacker = 2;
constexpr float kBackOff = 5;
constexpr double kRelease = 0.95;
constexpr int kJumping = 2, kFalling = 3;
}  // namespace

const eng::MethodTable& Player_movement_controller_open::methods() const {
    static const auto t = eng::MethodTable::of<Player_movement_controller_open>({
        {"Attack", &Player_movement_controller_open::Attack},
        {"MoveAgentToRandomPointBehindPlayer",
         &Player_movement_controller_open::MoveAgentToRandomPointBehindPlayer},
    });
    return t;
}

void Player_movement_controller_open::start() {
    player = eng::find_tagged("Animal");
    GetRandomAnimals();
}

void Player_movement_controller_open::GetRandomAnimals() {
    randomAnimals.clear();
    for (const auto& o : eng::find_all_tagged("random")) randomAnimals.emplace_back(o);
}

void Player_movement_controller_open::CalculateDistanceFromRandom() {
    closestAnimal.reset();
    // With nothing to find, the target stays empty and the distance infinite, so both range tests
    // in Attack fail.
    closestDistance = std::numeric_limits<float>::infinity();
    const eng::Vec3 from = transform().position();
    for (const auto& ref : randomAnimals) {
        auto* o = ref.get();
        if (!o) continue;
        // An animal struck its killing blow is no target: it lies dying and has paid.
        if (auto* h = o->get_component<HuntedAnimal>(); h && h->dying()) continue;
        const float d = eng::distance(from, o->transform().position());
        if (d < closestDistance) {
            closestAnimal = o;
            closestDistance = d;
        }
    }
}

void Player_movement_controller_open::Attack(bool pressed) {
    const int state = animator ? animator->get_integer("State") : 0;
    // A press in mid-jump or mid-fall is handled like a release: it neither strikes nor freezes
    // the body, which would hang in the air.
    if (!pressed || state == kJumping || state == kFalling) {
        start_routine("attack", attack());
        return;
    }
    // Refreshed on every press, since animals may have been destroyed or added since the last one.
    // The search must follow, because it reads this list.
    GetRandomAnimals();
    CalculateDistanceFromRandom();
    auto* target = closestAnimal.get();
    if (target && closestDistance < kFaceRange) {
        eng::Vec3 to = target->transform().position() - transform().position();
        if (glm::length(to) > 1e-6f) transform().set_rotation(eng::look_rotation(to));
    }
    if (target && closestDistance < kHitRange) {
        // DamageApply still makes its own tests of range, mode and cool-down, so a press within
        // reach is not yet a hit.
        if (auto* prey = target->get_component<Runner_general>()) prey->DamageApply();
        if (auto* enemy = target->get_component<Attacker_general>()) {
            enemy->DamageApply();
            // Read after the blow, so an attacker backs off on the very hit that brings it down to
            // 2 or less.
            if (enemy->health && enemy->health->value() <= kWeakAttacker)
                MoveAgentToRandomPointBehindPlayer();
        }
        if (auto* wanderer = target->get_component<Random_Runner_General>())
            wanderer->DamageApply();
    }
    if (auto* body = rb.get()) body->set_constraints(eng::kFreezeAll);
}

eng::Routine Player_movement_controller_open::attack() {
    co_await eng::wait_seconds(kRelease);
    // Gives back the position but keeps the rotation frozen, so physics cannot tip the player
    // over.
    if (auto* body = rb.get()) body->set_constraints(eng::kFreezeRotation);
}

void Player_movement_controller_open::MoveAgentToRandomPointBehindPlayer() {
    auto* target = closestAnimal.get();
    if (!target) return;
    const eng::Transform& t = target->transform();
    // The point lies behind the target itself, five units against its own forward direction, and
    // is moved to mesh within five more.
    eng::NavMeshHit hit =
        eng::NavMesh::sample_position(t.position() - kBackOff * t.forward(), kBackOff);
    if (!hit.hit) return;
    auto* agent = target->get_component<eng::NavMeshAgent>();
    if (!agent) return;
    // Keeps the agent from turning the animal toward its path, so it retreats without showing its
    // back.
    agent->update_rotation = false;
    if (target->active_in_hierarchy()) agent->set_destination(hit.position);
}
