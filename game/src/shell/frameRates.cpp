#include "game/shell/frameRates.hpp"

#include "engine/format.hpp"

void frameRates::update() {
    if (!fpsText) return;
    // A paused frame has a delta of 0: it reads as 0 frames a second, not as a division by zero.
    const float delta = eng::Engine::current().delta();
    const double fps = delta > 0 ? 1.0 / static_cast<double>(delta) : 0.0;
    fpsText->text = "FPS: " + eng::format_0(fps) + " ";
}
