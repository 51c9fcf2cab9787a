/*
 * Moves an animal from one random mesh point to the next for as long as scriptCalled is set. The
 * player's distance does not change the route, only the pace: it runs when the player is close and
 * walks again when the player is far. Blows and death come from HuntedAnimal, whose die calls
 * on_killed to halt the agent.
 */
#include "game/openworld/Random_Runner_General.hpp"

#include "engine/engine.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"
#include "game/story/gamemanager_porani.hpp"

const eng::MethodTable& Random_Runner_General::methods() const {
    static const auto t = eng::MethodTable::of<Random_Runner_General>({
        {"DamageApply", &Random_Runner_General::DamageApply},
    });
    return t;
}

void Random_Runner_General::awake() {
    animator = get_component<eng::Animator>();
}

void Random_Runner_General::start() {
    find_player();
    if (!familyScene) take_coin_image();
    agent = get_component<eng::NavMeshAgent>();
    rb = get_component<eng::Rigidbody>();
    au = get_component<eng::AudioSource>();
    fill_health();
    // Comes last because it needs the agent fetched above.
    MovingtheObjectRandomly();
}

void Random_Runner_General::update() {
    if (!scriptCalled) return;
    measure_distance();
    // When no mesh point was found the destination is the animal's own position, so this test
    // passes in the next frame and another point is tried.
    if (eng::distance(transform().position(), runawayDestination) < 0.5f) {
        MovingtheObjectRandomly();
        return;
    }
    // With ranges of 10 and 15, an animal at 12 keeps its present pace, which stops it from
    // switching back and forth at one border.
    if (dis <= static_cast<float>(animalRange)) {
        set_flag("run", true);
        if (auto* a = agent.get()) a->speed = runSpeed;
    } else if (dis > static_cast<float>(animalRangeBack)) {
        set_flag("run", false);
        if (auto* a = agent.get()) a->speed = walkSpeed;
    }
}

void Random_Runner_General::MovingtheObjectRandomly() {
    runawayDestination = randomNavmeshPoints();
    if (auto* a = agent.get()) a->set_destination(runawayDestination);
    direction_manager(runawayDestination);
}

eng::Vec3 Random_Runner_General::randomNavmeshPoints() {
    return random_point_on_mesh(transform().position(), runawayDistance);
}

void Random_Runner_General::direction_manager(eng::Vec3 whereTolook) {
    eng::Vec3 d = whereTolook - transform().position();
    turn_toward({d.x, 0, d.z}, lookingSpeed * eng::Time::delta());
}

void Random_Runner_General::on_killed() {
    if (auto* a = agent.get()) a->reset_path();
    // The animal now stands on its destination, but update does not take that for an arrival,
    // since die has already cleared scriptCalled.
    runawayDestination = transform().position();
}

void Random_Runner_General::on_destroy() {
    // Also when the story scene is left: the manager then reads as gone and is not asked.
    if (!familyScene) return;
    if (auto* gm = gamemanager_porani::instance.get()) gm->AnimalForAttacks();
}
