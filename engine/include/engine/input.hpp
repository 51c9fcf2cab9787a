#pragma once
// The player's controls as the front end, the runner's script and the random player hand them in.
// The character controller reads them; nothing else in the game does. Kept as plain state on an
// engine module so every source of input drives the player the same way.
#include <optional>

#include <glm/glm.hpp>

#include "engine/engine.hpp"

namespace eng {

class PlayerInput : public EngineModule {
  public:
    // Movement in world X/Z, each in -1..1; `run` picks the run speed.
    glm::vec2 move{0, 0};
    bool run = false;
    // Steer towards a world point with the controller's own movement (the runner's `goto`): set,
    // the controller turns and walks there and clears it on arrival.
    std::optional<glm::vec2> goto_target;
    // Edge-triggered presses, consumed by the controller in the frame they are seen.
    bool jump_pressed = false;
    bool attack_held = false;

    static PlayerInput& of(Engine& e) {
        if (auto* m = e.module<PlayerInput>()) return *m;
        return e.add_module(std::make_unique<PlayerInput>());
    }
};

}  // namespace eng
