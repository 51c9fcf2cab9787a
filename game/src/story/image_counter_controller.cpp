/*
 * Plays four pictures with their sounds as one routine begun in start, pairing the two lists by
 * index. A missing component or a short list skips that half of a step without changing the
 * timing.
 */
#include "game/story/image_counter_controller.hpp"

#include "engine/game_object.hpp"

void image_counter_controller::start() {
    source = get_component<eng::Image>();
    soundfx = get_component<eng::AudioSource>();
    start_routine("imageslider", imageslider());
}

eng::Routine image_counter_controller::imageslider() {
    show_picture(0);
    co_await eng::wait_seconds(0.2);
    play_sound(0);
    // Counted from start, these steps fall at 1.2, 2.2 and 3.2 game seconds.
    for (int i = 1; i < 4; ++i) {
        co_await eng::wait_seconds(1);
        show_picture(i);
        play_sound(i);
    }
}

void image_counter_controller::show_picture(int i) {
    if (source && static_cast<std::size_t>(i) < images.size()) source->sprite = images[i];
}

// One-shots, so a sound never cuts off the one before it.
void image_counter_controller::play_sound(int i) {
    if (soundfx && static_cast<std::size_t>(i) < sounds.size() && sounds[i])
        soundfx->play_one_shot(sounds[i]);
}
