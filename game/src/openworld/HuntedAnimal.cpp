/*
 * Gives the hunted animals their common base and a few free helpers for the navigation mesh and
 * the terrain. Derived classes refresh dis through measure_distance, and DamageApply relies on
 * that value to judge a blow. A blow that empties the health leads to die, which stops the
 * movement logic, calls on_killed and starts ddestroy to pay the coins and remove the animal.
 */
#include "game/openworld/HuntedAnimal.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/math.hpp"
#include "engine/navigation.hpp"
#include "engine/time.hpp"
#include "game/coins.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/show.hpp"

namespace {

constexpr double kHitCoolDown = 1.5;
constexpr float kFallOutHeight = -300;

bool attack_mode(int mode) {
    return mode == 1001 || mode == 1002;
}

}  // namespace

// The sample may lie a full radius from a candidate that is itself up to a radius away, so with
// radius 20 the point can be nearly 40 from the start. When no mesh is found the start comes back,
// which callers then see as a point already reached.
eng::Vec3 random_point_on_mesh(eng::Vec3 from, float radius) {
    eng::Vec3 candidate = from + eng::Engine::current().random().inside_unit_sphere() * radius;
    eng::NavMeshHit hit = eng::NavMesh::sample_position(candidate, radius);
    return hit.hit ? hit.position : from;
}

void head_for(const eng::Ref<eng::NavMeshAgent>& agent, eng::Vec3 point) {
    auto* a = agent.get();
    if (!a) return;
    if (a->has_path()) {
        eng::Vec3 d = a->destination() - point;
        // Called each frame of a flee, so a path is requested again only when the goal has moved
        // sideways. Height is not compared.
        if (std::abs(d.x) < 1e-3f && std::abs(d.z) < 1e-3f) return;
    }
    a->set_destination(point);
}

bool ground_below(const eng::GameObject& o, float offset, float length, eng::RaycastHit& hit) {
    eng::Vec3 from = o.transform().position() + eng::Vec3(0, offset, 0);
    return eng::Physics::raycast(from, {0, -1, 0}, hit, length, eng::Physics::kDefaultRaycastLayers,
                                 &o);
}

eng::Quat tilted_to(const eng::Transform& t, eng::Vec3 normal) {
    // Multiplying on the left applies the tilt in world space on top of the present heading.
    // Normalizing keeps rounding errors from building up over repeated calls.
    return glm::normalize(eng::from_to_rotation(t.up(), normal) * t.rotation());
}

void tilt_to_ground(eng::GameObject& o, const eng::Ref<eng::GameObject>& terrain, float offset,
                    float length) {
    eng::RaycastHit hit;
    if (!ground_below(o, offset, length, hit) || !terrain || hit.game_object() != terrain.get())
        return;
    o.transform().set_rotation(tilted_to(o.transform(), hit.normal));
}

void HuntedAnimal::find_player() {
    player = eng::find_tagged("Animal");
}

void HuntedAnimal::take_coin_image() {
    if (auto* gm = Gamemanager_open::instance.get()) coinmoverimage = gm->cashHolder;
}

void HuntedAnimal::fill_health() {
    if (auto* h = health.get()) h->set_value(100);
}

float HuntedAnimal::measure_distance() {
    auto* p = player.get();
    // Infinity for a missing player fails every "near" test and the hit range, and passes the
    // "far" tests, so callers need no separate check.
    dis = p ? eng::distance(p->transform().position(), transform().position())
            : std::numeric_limits<float>::infinity();
    return dis;
}

// Returns true once the animal has been destroyed, and the caller must then leave its update.
bool HuntedAnimal::fell_out() {
    if (!kind_.falls_out || transform().position().y > kFallOutHeight) return false;
    eng::destroy(game_object());
    return true;
}

bool HuntedAnimal::flag(const char* name) const {
    auto* a = animator.get();
    return a && a->get_bool(name);
}

void HuntedAnimal::set_flag(const char* name, bool on) {
    if (auto* a = animator.get()) a->set_bool(name, on);
}

eng::Vec3 HuntedAnimal::flat_to_player() const {
    auto* p = player.get();
    // A zero vector is the signal for "no direction": turn_toward ignores it.
    if (!p) return eng::Vec3(0);
    eng::Vec3 d = p->transform().position() - transform().position();
    return {d.x, 0, d.z};
}

// The factor is the share of the remaining angle, not a fixed step: a speed of 5 at a frame of
// 0.02 s gives 0.1, a tenth of what is left, so the turn eases out.
void HuntedAnimal::turn_toward(eng::Vec3 direction, float factor) {
    if (glm::length(direction) < 1e-6f) return;
    eng::Transform& t = transform();
    t.set_rotation(eng::slerp(t.rotation(), eng::look_rotation(direction), factor));
}

void HuntedAnimal::DamageApply() {
    if (dying_) return;
    auto* p = player.get();
    auto* player_animator = p ? p->get_component<eng::Animator>() : nullptr;
    // A blow counts only in range, with the player's animator in an attack mode and the cool-down
    // over. The negated comparison also turns away a distance that is not a number.
    if (!(dis <= hit_range()) || !player_animator ||
        !attack_mode(player_animator->get_integer("Mode")) || !applyDamage)
        return;
    // Closed before the health changes, because this may be called every frame. At a damage of 25,
    // a health of 100 takes four blows, spaced by three cool-downs of 1.5 s.
    applyDamage = false;
    // A routine cannot run on a hidden animal: it then stays unhittable until it is struck by a
    // special attack, which lifts the cool-down itself.
    if (game_object().active_in_hierarchy())
        start_routine("applydamagebool_controller", applydamagebool_controller());
    auto* h = health.get();
    if (!h) return;
    h->set_value(h->value() - static_cast<float>(damage));
    if (h->value() <= 0) die();
}

eng::Routine HuntedAnimal::applydamagebool_controller() {
    co_await eng::wait_seconds(kHitCoolDown);
    applyDamage = true;
}

void HuntedAnimal::die() {
    // Set first, so that no later blow can start a second death and a second payment.
    dying_ = true;
    // A kind that does not leave keeps its body in the scene: it plays its death, is no longer
    // driven and pays nothing here.
    if (!kind_.leaves) {
        set_flag("die", true);
        scriptCalled = false;
        return;
    }
    set_flag("run", false);
    if (kind_.has_attack_pose) set_flag("attack", false);
    set_flag("die", true);
    scriptCalled = false;
    if (auto* h = health.get()) h->game_object().set_active(false);
    on_killed();
    if (auto* body = rb.get()) body->set_constraints(eng::kFreezeAll);
    show(bloodParticles, true);
    if (game_object().active_in_hierarchy()) start_routine("ddestroy", ddestroy());
}

void HuntedAnimal::Add_coins(int coins) {
    add_coins(coins);
    if (auto* gm = Gamemanager_open::instance.get()) gm->ShowCoins();
}

// Real time: the death plays out and pays while a panel has the game paused.
eng::Routine HuntedAnimal::ddestroy() {
    if (auto* a = au.get()) a->play();
    co_await eng::wait_real_seconds(2.2);
    // An animal without a reward goes after 2.2 s. One with a reward pays at 4.0 s and goes at 5.5
    // s.
    if (!pays_reward()) {
        eng::destroy(game_object());
        co_return;
    }
    show(coinmoverimage, true);
    co_await eng::wait_real_seconds(1.8);
    Add_coins(killReward);
    show(coinmoverimage, false);
    co_await eng::wait_real_seconds(1.5);
    if (auto* a = au.get()) a->stop();
    eng::destroy(game_object());
    // Nothing of it may act in what is left of the frame: a blow or an effect due now is dropped.
    cancel_invoke();
}
