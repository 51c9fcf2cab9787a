#include "game/story/agecutscene_sound.hpp"

#include "engine/game_object.hpp"

void agecutscene_sound::start() {
    au = get_component<eng::AudioSource>();
    start_routine("sound", sound());
}

eng::Routine agecutscene_sound::sound() {
    // Bursts begin 0.5 s, 5.5 s and 6.65 s after the start; each play starts the clip over.
    const double pattern[][2] = {{0.5, 1}, {4, 1}, {0.15, 1}};
    for (const auto& [before, length] : pattern) {
        co_await eng::wait_real_seconds(before);
        if (au) au->play();
        co_await eng::wait_real_seconds(length);
        if (au) au->stop();
    }
}
