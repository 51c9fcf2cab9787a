#pragma once
// The loading panel's percentage: counts up from 01% while the panel is shown. It loads nothing;
// the scene switch runs on its own timer.
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class Loading : public eng::Behaviour {
  public:
    int t = 0;
    eng::Ref<eng::Text> loadingtext;

    void on_enable() override;
    void on_disable() override;

    eng::Routine loadtext();

    // Game seconds between two steps of the count.
    static constexpr double kStepSeconds = 0.06;
};
