/*
 * Drives an animal that watches the player from a distance and flees when the player comes close.
 * The movement logic sets the state and picks the point, while update carries the flee on until
 * the point is reached, even if the player has dropped back. Standing animals are tilted to the
 * terrain; running or attacking ones are not.
 */
#include "game/openworld/Runner_general.hpp"

#include "engine/engine.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"

const eng::MethodTable& Runner_general::methods() const {
    static const auto t = eng::MethodTable::of<Runner_general>({
        {"DamageApply", &Runner_general::DamageApply},
    });
    return t;
}

void Runner_general::awake() {
    find_player();
    terrain = eng::find_tagged("Stone");
    animator = get_component<eng::Animator>();
    fill_health();
    navmash = get_component<eng::NavMeshAgent>();
    rb = get_component<eng::Rigidbody>();
}

void Runner_general::start() {
    au = get_component<eng::AudioSource>();
    take_coin_image();
}

void Runner_general::update() {
    // The object is already marked for destruction here, so nothing more may be done with it this
    // frame.
    if (fell_out()) return;
    if (scriptCalled) movement_controller();
    // Kept apart from scriptCalled, so that a flee still ends in StopRunaway after death has
    // cleared that flag.
    if (isrunAway) {
        head_for(navmash, runawayDestination);
        if (eng::distance(transform().position(), runawayDestination) <= 0.5f) StopRunaway();
    }
}

void Runner_general::movement_controller() {
    measure_distance();
    AlignPlayerWithTerrain(false);
    if (dis < looktowardrange && looktowardbool)
        direction_manager(static_cast<float>(lookToward - lookToward / 2));
    if (dis <= static_cast<float>(Radius)) {
        check = false;
        // Stops the animal from turning back to the player while it flees. It is set again only
        // beyond radiusBack.
        looktowardbool = false;
        set_flag("run", true);
        if (!isChasing) {
            isrunAway = true;
            isChasing = true;
            runawayDestination = GetRandomRunawayDestination();
            // The run flag is already set at this point, so the call makes one turning step toward
            // the goal and returns before the tilt.
            AlignPlayerWithTerrain(true);
        }
    }
    if (dis >= static_cast<float>(radiusBack) && !check) {
        // A flee under way goes on to its point.
        isChasing = false;
        looktowardbool = true;
        set_flag("attack", false);
    }
}

void Runner_general::direction_manager(float speed) {
    turn_toward(flat_to_player(), eng::Time::delta() * speed);
}

void Runner_general::AlignPlayerWithTerrain(bool call) {
    if (call) turn_toward(runawayDestination - transform().position(), 2 * eng::Time::delta());
    if (flag("run") || flag("attack")) return;
    tilt_to_ground(game_object(), terrain, array_offset, 300);
}

eng::Vec3 Runner_general::GetRandomRunawayDestination() {
    return random_point_on_mesh(transform().position(), runawayDistance);
}

void Runner_general::StopRunaway() {
    // Allows a new flee in the next frame if the player is still within Radius.
    isChasing = false;
    isrunAway = false;
    if (auto* agent = navmash.get()) agent->reset_path();
    set_flag("run", false);
}

void Runner_general::on_killed() {
    // The next frame's arrival test ends any flee.
    runawayDestination = transform().position();
    // Lays the body along the slope. This works because die clears the run flag before it calls
    // on_killed; with the flag set, the call would return early.
    AlignPlayerWithTerrain(false);
}
