#pragma once
// A diagnostic overlay of the render statistics: batches, set-pass calls, draw calls and vertices
// of the last frame drawn, one line each for the counters the front end offers.
#include <string>

#include "engine/engine.hpp"
#include "engine/render_stats.hpp"
#include "engine/ui.hpp"

class GameStats : public eng::Behaviour {
  public:
    void on_enable() override;
    void on_disable() override;
    void update() override;
    void on_gui(eng::Gui& gui) override;

    // Where the text area stands, in screen pixels.
    static constexpr eng::Rect kArea{500, 30, 250, 100};

  private:
    std::string statsText;
    eng::StatRecorder setPassCallsRecorder;
    eng::StatRecorder drawCallsRecorder;
    eng::StatRecorder verticesRecorder;
    eng::StatRecorder batchCount;
};
