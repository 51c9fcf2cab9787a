/*
 * Shows the splash particles and plays a clip when the object enters a trigger tagged "water",
 * then hides the particles through a delayed call by name.
 */
#include "game/openworld/waterParticles.hpp"

#include "engine/game_object.hpp"
#include "game/show.hpp"

const eng::MethodTable& waterParticles::methods() const {
    static const auto t = eng::MethodTable::of<waterParticles>({
        {"ofwaterParticles", &waterParticles::ofwaterParticles},
    });
    return t;
}

void waterParticles::start() {
    au = get_component<eng::AudioSource>();
}

void waterParticles::on_trigger_enter(eng::Collider& other) {
    if (!other.game_object().compare_tag("water")) return;
    if (au) au->play_one_shot(waterClip);
    for (const auto& p : wParticles) show(p, true);
    // The name must stay the same here, in the method table and in the cancel call.
    invoke("ofwaterParticles", 0.1);
}

void waterParticles::ofwaterParticles() {
    for (const auto& p : wParticles) show(p, false);
    // The first hide ends the splash: later entries' hides are dropped.
    cancel_invoke("ofwaterParticles");
}
