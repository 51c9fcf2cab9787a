#include "game/shell/fpsDisplay.hpp"

#include "fixed.hpp"

void fpsDisplay::update() {
    eng::Engine& e = eng::Engine::current();
    last_delta_ = e.delta();
    deltaTime += (last_delta_ - deltaTime) * 0.1f;
    e.device().set_target_frame_rate(kTargetFrameRate);
}

void fpsDisplay::on_gui(eng::Gui& gui) {
    const eng::Device& device = eng::Engine::current().device();
    const int w = device.screen_width();
    const int h = device.screen_height();
    eng::GuiStyle style;
    style.color = {1, 1, 1, 1};
    style.font_size = h / 10;
    // While paused the frame delta is 0 and the smoothed time only sinks towards it: the rate is
    // shown as 0 then (and before the first frame), never as a division by zero.
    const bool running = last_delta_ > 0 && deltaTime > 0;
    const double fps = running ? 1.0 / static_cast<double>(deltaTime) : 0.0;
    gui.label({0, 0, static_cast<float>(w), static_cast<float>(h / 50)},
              fixed(deltaTime * 1000.0, 1) + " ms (" + fixed(fps, 0) + " fps)", style);
}
