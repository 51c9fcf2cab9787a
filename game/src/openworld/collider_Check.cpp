/*
 * Reacts to a trigger tagged "Stone" by making the topmost ancestor's body kinematic, while this
 * object's own body loses gravity and is held at its height.
 */
#include "game/openworld/collider_Check.hpp"

#include "engine/game_object.hpp"

namespace {
eng::GameObject& root_of(eng::GameObject& o) {
    eng::GameObject* g = &o;
    while (g->parent()) g = g->parent();
    return *g;
}
}  // namespace

void collider_Check::on_trigger_enter(eng::Collider& other) {
    if (!other.game_object().compare_tag("Stone")) return;
    // The root can be this object itself, and then both changes land on one body.
    if (auto* root_body = root_of(game_object()).get_component<eng::Rigidbody>())
        root_body->set_is_kinematic(true);
    if (auto* body = get_component<eng::Rigidbody>()) {
        body->set_use_gravity(false);
        body->set_constraints(eng::kFreezePositionY);
    }
}
