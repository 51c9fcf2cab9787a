#pragma once
// A diagnostic overlay of the frame time, smoothed over about ten frames, and the frame rate it
// makes; it also raises the application's frame-rate cap to 300 while it runs.
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class fpsDisplay : public eng::Behaviour {
  public:
    void update() override;
    void on_disable() override;
    void on_gui(eng::Gui& gui) override;

    static constexpr int kTargetFrameRate = 300;

  private:
    float deltaTime = 0;
    // The frame delta the last update read: at 0 (paused) there is no frame rate to show.
    float last_delta_ = 0;
    // The cap the game had before this overlay raised it, given back when the overlay stops.
    bool raised_ = false;
    int rate_before_ = -1;
};
