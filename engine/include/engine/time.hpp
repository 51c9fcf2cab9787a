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
// engine; all values are those of the frame being run. Defined inline in engine.hpp, which this
// header brings in.
struct Time {
    static inline float delta();
    static inline float unscaled_delta();
    static inline double time();
    static inline double unscaled_time();
    static inline float fixed_delta();
    static inline float time_scale();
    static inline void set_time_scale(float scale);
    static inline std::uint64_t frame_count();
};

}  // namespace eng

// Last, so that a file including only this header gets the definitions as well.
#include "engine/engine.hpp"
