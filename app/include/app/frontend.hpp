#pragma once
// The seam for what the player sees and touches in an interactive run. The loop asks it for input
// between frames and lets it draw at the end of every frame (Engine::on_frame_end); headless runs
// have none.
#include <memory>

#include "engine/engine.hpp"

namespace app {

class Frontend {
  public:
    virtual ~Frontend() = default;
    // Before the first frame, once the engine and its first scene are set up.
    virtual void open(eng::Engine&) {}
    // Between frames: hand the player's input in (Engine::queue_input, eng::PlayerInput). Returns
    // false when the player asked to leave.
    virtual bool poll_input(eng::Engine&) = 0;
    // At the end of every frame.
    virtual void draw(eng::Engine&) = 0;
    // After the last frame, before the engine goes away.
    virtual void close(eng::Engine&) {}
};

// Draws nothing and reads nothing: the interactive loop until a real front end lands.
class NullFrontend final : public Frontend {
  public:
    bool poll_input(eng::Engine&) override { return true; }
    void draw(eng::Engine&) override {}
};

// The front end an interactive run uses.
std::unique_ptr<Frontend> make_frontend();

}  // namespace app
