/*
 * Drives the animals and props of the family story: one that rests by distance, a cub that follows
 * the player, props set out by level, and the meat of the hunt. The meat object watches three
 * prey, moves to one that has gone inactive and counts it. At a count of three it hands over to
 * final_trigger's level_8, which plays the ending.
 */
#include "game/story/family.hpp"

#include <string>

#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"
#include "game/show.hpp"
#include "game/story/final_trigger.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "services/minimap.hpp"

namespace {

// The gap between the two limits stops the pose from flickering: going from 14 to 17 keeps the
// animal idle, 21 wakes it, and coming back to 17 leaves it awake until it is under 15.
constexpr float kRestWithin = 15, kWakeBeyond = 20;
constexpr float kPressDown = 100;
constexpr int kEatingLevel = 0, kRestingLevel = 1;
constexpr float kLieDownAfter = 15;

// An empty reference is not gone: a prey that was never set is not counted, and the hunt then
// cannot reach three.
bool gone(const eng::Ref<eng::GameObject>& o) {
    return o && !o->active_in_hierarchy();
}

}  // namespace

void family6_controller::start() {
    player = eng::find_tagged("Animal");
    animator = get_component<eng::Animator>();
}

void family6_controller::update() {
    if (!player || !animator) return;
    const float d = eng::distance(player->transform().position(), transform().position());
    if (d < kRestWithin)
        animator->set_bool("idle", true);
    else if (d > kWakeBeyond)
        animator->set_bool("idle", false);
}

void family7_child_controller::start() {
    rb = get_component<eng::Rigidbody>();
    animator = get_component<eng::Animator>();
    if (auto ground = eng::find_tagged("Stone")) terrain = ground->get_component<eng::Terrain>();
}

// Casts down from 100 above, so the slope is found even if the position is slightly below the
// surface. Straight up is the answer when nothing is hit or when something not tagged "Stone" is
// hit first.
eng::Vec3 family7_child_controller::GetTerrainNormal(eng::Vec3 position) const {
    eng::RaycastHit hit;
    if (eng::Physics::raycast(position + eng::Vec3(0, 100, 0), {0, -1, 0}, hit) && hit.collider &&
        hit.collider->game_object().compare_tag("Stone"))
        return hit.normal;
    return {0, 1, 0};
}

// The cub ends every step upright and facing the player: it does not lean with the slope, as the
// look-at that follows the ground alignment sets the rotation again with world up.
void family7_child_controller::fixed_update() {
    if (!player) return;
    const eng::Vec3 target = player->transform().position();
    if (animator) animator->set_bool("run", eng::distance(target, transform().position()) > run);
    if (terrain) {
        const eng::Vec3 normal = GetTerrainNormal(transform().position());
        transform().set_rotation(eng::from_to_rotation({0, 1, 0}, normal));
    }
    // Moves at most followSpeed times the step and stops at the target: a speed of 5 and a step of
    // 0.02 give 0.1 at most.
    transform().set_position(eng::move_towards(transform().position(), target + offset,
                                               followSpeed * eng::Time::delta()));
    if (rb) rb->add_force({0, -kPressDown, 0});
    transform().look_at(target);
}

void propsManagers::start() {
    switch (eng::prefs().get_int("nowlevel", 0)) {
        case kRestingLevel:
            show(cheetahIdle, true);
            invoke("cheetahIdleOn", kLieDownAfter);
            break;
        case kEatingLevel:
            // Placed before it is shown, so it does not appear at its old spot first. Without a
            // usable first position it shows where it stands.
            if (cheetahEating && !eatingPositions.empty() && eatingPositions.front()) {
                cheetahEating->transform().set_position(
                    eatingPositions.front()->transform().position());
                cheetahEating->transform().set_rotation(
                    eatingPositions.front()->transform().rotation());
            }
            show(cheetahEating, true);
            break;
        default:
            break;
    }
}

void propsManagers::cheetahIdleOn() {
    cancel_invoke("cheetahIdleOn");
    // The animation is taken from the first child, not from cheetahIdle itself.
    if (!cheetahIdle || cheetahIdle->children().empty()) return;
    if (auto* animation = cheetahIdle->children().front()->get_component<eng::Animation>()) {
        if (auto clip = animation->get_clip("Lie Down")) animation->clip = clip;
        animation->play("Lie Down");
    }
}

const eng::MethodTable& propsManagers::methods() const {
    static const auto t = eng::MethodTable::of<propsManagers>({
        {"cheetahIdleOn", &propsManagers::cheetahIdleOn},
    });
    return t;
}

void meat_collection::update() {
    // Tested before the prey are, so the ending starts on the update after the third one is
    // counted. The flag is set even without a goal, which keeps the warning to a single line.
    if (count == 3 && !win) {
        win = true;
        if (auto goal = final_trigger::instance)
            goal->level_8();
        else
            eng::log::warn("The jungle hunt has no goal to end it; the eating ending is skipped.");
    }
    // Holds references, so clearing not_yet changes the member flag and the prey is not counted
    // again.
    struct Prey {
        eng::Ref<eng::GameObject>& object;
        bool& not_yet;
    };
    for (Prey p :
         {Prey{sheap, isSheapActive}, Prey{horse, isHorseActive}, Prey{cattel, isCattelActive}}) {
        if (!p.not_yet || !gone(p.object)) continue;
        // A prey whose marker went with it needs none taken away; the meat goes down all the same.
        if (auto* marker = p.object->get_component<svc::MinimapMarker>())
            marker->set_enabled(false);
        setposition(p.object);
        p.not_yet = false;
        count += 1;
        eng::log::info(std::to_string(static_cast<int>(count)));
        // One prey is handled per update. If two vanish together, the second is counted on the
        // next update and the meat moves on to it.
        return;
    }
}

// The prey must not be null here; update makes sure of that through gone().
void meat_collection::setposition(const eng::Ref<eng::GameObject>& prey) {
    eng::log::info("This is called");
    transform().set_position(prey->transform().position());
    if (skin) skin->set_enabled(true);
    show(but, true);
}

// Hides only the skin, since the object must stay active for update to keep watching the other
// prey.
void meat_collection::function_button() {
    if (skin) skin->set_enabled(false);
}

const eng::MethodTable& meat_collection::methods() const {
    static const auto t = eng::MethodTable::of<meat_collection>({
        {"function_button", &meat_collection::function_button},
    });
    return t;
}
