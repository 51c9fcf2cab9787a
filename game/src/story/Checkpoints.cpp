/*
 * Runs the story's checkpoints: a pickup that pays once and then removes itself, an endless spin,
 * and a size that swings between two limits. A pickup passes from the trigger to the manager's
 * particles and counter, then to the sound and the coin, and last to a delayed destroy.
 */
#include "game/story/Checkpoints.hpp"

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/time.hpp"
#include "game/coins.hpp"
#include "game/story/gamemanager_porani.hpp"

void Checkpoints::on_trigger_enter(eng::Collider& other) {
    if (!other.game_object().compare_tag("Animal")) return;
    if (picked_up_) {
        eng::log::info("Checkpoint " + game_object().name() + " is already picked up.");
        return;
    }
    // The object stays for another 0.2 seconds, so without this flag a second entry would count
    // and pay again.
    picked_up_ = true;
    if (auto gm = gamemanager_porani::instance) {
        gm->CheckPointsParticlesON();
        ++gm->checkpoints_count;
    }
    if (auto* sound = get_component<eng::AudioSource>()) sound->play();
    add_coins(1);
    invoke("destroy", 0.2);
}

void Checkpoints::destroy() {
    eng::destroy(game_object());
}

const eng::MethodTable& Checkpoints::methods() const {
    static const auto t = eng::MethodTable::of<Checkpoints>({
        {"destroy", &Checkpoints::destroy},
    });
    return t;
}

void rotaionCheckpoints::start() {
    spin_ = start_routine("RotateObjectCoroutine", RotateObjectCoroutine());
}

// The spin is not started again when the component comes back on.
void rotaionCheckpoints::on_disable() {
    stop_routine(spin_);
}

eng::Routine rotaionCheckpoints::RotateObjectCoroutine() {
    for (;;) {
        transform().rotate({0, 0, rotationSpeed * eng::Time::delta()});
        co_await eng::next_frame();
    }
}

void arrow_size::ChangeSize() {
    const float step = sizeChangeSpeed * eng::Time::delta();
    float size = transform().local_scale().x + (increasingSize ? step : -step);
    // The size is set to the limit before turning back: with a maximum of 1.5 and a step of 0.1,
    // 1.45 becomes 1.5 and the next call gives 1.4.
    if (size >= maxSize) {
        size = maxSize;
        increasingSize = false;
    } else if (size <= minSize) {
        size = minSize;
        increasingSize = true;
    }
    transform().set_local_scale({size, size, size});
}
