#pragma once
// A plain frame-rate label: 1 / the frame delta, unsmoothed, every frame.
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class frameRates : public eng::Behaviour {
  public:
    eng::Ref<eng::Text> fpsText;

    void update() override;
};
