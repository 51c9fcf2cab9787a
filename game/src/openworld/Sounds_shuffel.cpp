#include "game/openworld/Sounds_shuffel.hpp"

#include "engine/game_object.hpp"
#include "engine/log.hpp"

void Sounds_shuffel::start() {
    au = get_component<eng::AudioSource>();
    if (!au) eng::log::warn("Sounds_shuffel on " + game_object().path() + " has no audio source.");
    if (clips.empty())
        eng::log::warn("Sounds_shuffel on " + game_object().path() + " has no clips to play.");
    Sounds();
}

void Sounds_shuffel::update() {
    if (au && !au->is_playing()) Sounds();
}

void Sounds_shuffel::Sounds() {
    // An empty list is a broken set-up: stay silent rather than take a position modulo zero.
    if (!au || clips.empty()) return;
    if (index >= clips.size()) index = 0;
    au->clip = clips[index];
    au->play();
    index = (index + 1) % clips.size();
}
