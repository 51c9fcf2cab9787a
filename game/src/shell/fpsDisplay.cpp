#include "game/shell/fpsDisplay.hpp"

#include "engine/format.hpp"

void fpsDisplay::update() {
    eng::Engine& e = eng::Engine::current();
    last_delta_ = e.delta();
    deltaTime += (last_delta_ - deltaTime) * 0.1f;
    eng::Device& device = e.device();
    if (!raised_) {
        rate_before_ = device.target_frame_rate();
        raised_ = true;
    }
    device.set_target_frame_rate(kTargetFrameRate);
}

void fpsDisplay::on_disable() {
    // The cap is a setting of the whole application and outlives scenes, so an overlay that is
    // hidden or unloaded with its scene gives back the cap it found; a diagnostic must not leave
    // the game pacing at 300 frames a second. A cap set by someone else meanwhile is left alone.
    if (!raised_) return;
    raised_ = false;
    eng::Device& device = eng::Engine::current().device();
    if (device.target_frame_rate() == kTargetFrameRate) device.set_target_frame_rate(rate_before_);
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
              eng::format_0_0(deltaTime * 1000.0) + " ms (" + eng::format_0(fps) + " fps)", style);
}
