#pragma once
#include <chrono>
#include <cstdint>

namespace eng {

// Where a frame's real delta comes from: a fixed step for tests and headless runs, the steady
// clock for interactive play.
class FrameClock {
  public:
    virtual ~FrameClock() = default;
    virtual double next_delta() = 0;
};

class ManualFrameClock : public FrameClock {
  public:
    explicit ManualFrameClock(double step) : step_(step) {}
    double next_delta() override { return step_; }
    void set_step(double step) { step_ = step; }
    double step() const { return step_; }

  private:
    double step_;
};

class SteadyFrameClock : public FrameClock {
  public:
    double next_delta() override;

  private:
    std::chrono::steady_clock::time_point last_{};
    bool started_ = false;
};

// The game's view of time, as a mature engine's static Time class gives it. Reads the current
// engine; all values are those of the frame being run.
struct Time {
    static float delta();
    static float unscaled_delta();
    static double time();
    static double unscaled_time();
    static float fixed_delta();
    static float time_scale();
    static void set_time_scale(float scale);
    static std::uint64_t frame_count();
};

}  // namespace eng
