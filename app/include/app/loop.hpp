#pragma once
// One checked frame at a time, for every kind of run: steps the engine, catches what escapes it,
// checks the invariants every frame must keep, and notices a quit, the --max-seconds limit and a
// stop signal.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine.hpp"

namespace app {

enum class FrameStatus {
    Ran,      // the frame ran and the checks held
    Quit,     // the frame ran and the game asked to quit
    TimeUp,   // not run: --max-seconds is reached
    Stopped,  // not run: SIGINT or SIGTERM arrived
    Broken,   // an exception escaped the frame or an invariant broke: see problem()
};

class FrameLoop {
  public:
    // `step` is the real seconds each frame takes (the frame clock's fixed step, or the target
    // frame time in real time).
    FrameLoop(eng::Engine& engine, double step, std::optional<double> max_seconds);

    FrameStatus step();
    // Checks the engine's state between frames (after a script line ran game code, say).
    FrameStatus check();

    const std::string& problem() const { return problem_; }
    std::uint64_t frames() const { return frames_; }
    double seconds() const { return static_cast<double>(frames_) * step_; }
    double frame_seconds() const { return step_; }

  private:
    FrameStatus broken(std::string what);

    eng::Engine& engine_;
    double step_;
    std::optional<double> max_seconds_;
    std::uint64_t frames_ = 0;
    double last_time_ = 0;
    std::string problem_;
};

// SIGINT and SIGTERM end the run at the next frame boundary, with the preferences saved.
void install_stop_signals();
int stop_signal();  // 0 while none arrived

}  // namespace app
