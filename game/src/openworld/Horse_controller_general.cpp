/*
 * Drives an animal that flees from the player, attacks, or does both, as its runner and attacker
 * settings allow. Each update measures the distance and, while the player is near, sets the
 * animator flags and offers a blow to DamageApply, which decides whether it counts. A flee picks a
 * point on the navigation mesh, heads for it frame by frame and ends within 0.5 of it. A repeating
 * terrain alignment runs alongside the flee until StopRunaway cancels it.
 */
#include "game/openworld/Horse_controller_general.hpp"

#include <cstdio>
#include <string>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"

namespace {

// "(x.xx, y.yy, z.zz)" with a decimal point whatever the locale: the log is read by people on
// any device, and the C library's own formatting follows the locale.
std::string fixed(float v, int decimals) {
    char buf[48];
    // Any count of decimals other than 2 is scaled for five, so callers pass 2 or 5.
    const double scale = decimals == 2 ? 100.0 : 100000.0;
    // Rounding before the split lets a carry reach the integer part: 1.999 at two decimals becomes
    // 200 and prints as 2.00. A tiny negative such as -0.004 rounds to zero and loses its minus
    // sign.
    const double r = std::nearbyint(static_cast<double>(v) * scale);
    const bool negative = r < 0;
    const auto whole = static_cast<long long>(std::fabs(r));
    const auto unit = static_cast<long long>(scale);
    std::snprintf(buf, sizeof buf, "%s%lld.%0*lld", negative ? "-" : "", whole / unit, decimals,
                  whole % unit);
    return buf;
}

std::string written(eng::Vec3 v) {
    return "(" + fixed(v.x, 2) + ", " + fixed(v.y, 2) + ", " + fixed(v.z, 2) + ")";
}

std::string written(eng::Quat q) {
    return "(" + fixed(q.x, 5) + ", " + fixed(q.y, 5) + ", " + fixed(q.z, 5) + ", " +
           fixed(q.w, 5) + ")";
}

}  // namespace

const eng::MethodTable& Horse_controller_general::methods() const {
    static const auto t = eng::MethodTable::of<Horse_controller_general>({
        {"AlignPlayerWithTerrain", &Horse_controller_general::AlignPlayerWithTerrain},
    });
    return t;
}

void Horse_controller_general::awake() {
    find_player();
    animator = get_component<eng::Animator>();
    fill_health();
    if (runner) navmash = get_component<eng::NavMeshAgent>();
}

void Horse_controller_general::update() {
    if (scriptCalled) movement_controller();
    if (isrunAway) {
        head_for(navmash, runawayDestination);
        if (eng::distance(transform().position(), runawayDestination) <= 0.5f) StopRunaway();
    }
}

void Horse_controller_general::movement_controller() {
    measure_distance();
    const bool near = dis <= static_cast<float>(Radius);
    if (near && runner) {
        check = false;
        set_flag("run", true);
        // Staying near must not pick a new point or stack another repeating call each frame.
        // StopRunaway clears the latch, so a player who is still near sets off a fresh flee.
        if (!isChasing) {
            isChasing = true;
            run_manager();
        }
        DamageApply();
    }
    if (near && attacker) {
        set_flag("attack", true);
        check = false;
        DamageApply();
        direction_manager();
    }
    // Between Radius and radiusBack neither branch applies and the flags keep their state, so the
    // pose does not flicker at a single border.
    if (dis >= static_cast<float>(radiusBack) && !check) {
        isChasing = false;
        set_flag("attack", false);
    }
}

void Horse_controller_general::run_manager() {
    isrunAway = true;
    runawayDestination = GetRandomRunawayDestination();
    eng::log::info("run away " + written(runawayDestination));
    invoke_repeating("AlignPlayerWithTerrain", 0.1, 0.5);
    turn_toward(runawayDestination - transform().position(), 2 * eng::Time::delta());
}

eng::Vec3 Horse_controller_general::GetRandomRunawayDestination() {
    return random_point_on_mesh(transform().position(), runawayDistance);
}

void Horse_controller_general::AlignPlayerWithTerrain() {
    eng::log::info("invoke");
    eng::RaycastHit hit;
    if (!ground_below(game_object(), 0, 500, hit)) return;
    eng::log::info("Terrain normal: " + written(hit.normal));
    if (!terrain || hit.game_object() != terrain.get()) return;
    eng::Quat q = tilted_to(transform(), hit.normal);
    eng::log::info(written(q));
    transform().set_rotation(q);
}

void Horse_controller_general::StopRunaway() {
    eng::log::info("stop runaway");
    isrunAway = false;
    isChasing = false;
    if (auto* a = navmash.get()) a->reset_path();
    // Without a name this drops every pending call of the component, and with it the alignment
    // started by run_manager.
    cancel_invoke();
    set_flag("run", false);
}

void Horse_controller_general::direction_manager() {
    turn_toward(flat_to_player(), lookSpeed * eng::Time::delta());
}
