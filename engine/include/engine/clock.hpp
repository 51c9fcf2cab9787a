#pragma once
// The wall clock: the date and time of day, for anything that outlives a run (time stamps, daily
// rewards). It has nothing to do with game time, which the frame loop's own clock drives. Injected,
// so that tests and the headless runner can set and move it (`clock +S`).
#include <atomic>
#include <chrono>
#include <cstdint>

namespace eng {

class WallClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~WallClock() = default;
    virtual TimePoint utc_now() const = 0;
    // Local time is UTC shifted by a fixed offset, so it never depends on the machine's zone
    // database mid-run.
    TimePoint local_now() const { return utc_now() + utc_offset(); }
    std::chrono::minutes utc_offset() const {
        return std::chrono::minutes(offset_minutes_.load(std::memory_order_relaxed));
    }
    void set_utc_offset(std::chrono::minutes offset) {
        offset_minutes_.store(offset.count(), std::memory_order_relaxed);
    }

  private:
    // Atomic, like the manual clock's time: service threads may stamp events with it.
    std::atomic<std::int64_t> offset_minutes_{0};
};

// The machine's clock; its offset starts as the machine's zone offset at construction.
class SystemWallClock final : public WallClock {
  public:
    SystemWallClock();
    TimePoint utc_now() const override { return std::chrono::system_clock::now(); }
};

// Stands still until told to move.
class ManualWallClock final : public WallClock {
  public:
    explicit ManualWallClock(TimePoint start_utc, std::chrono::minutes offset = {});
    TimePoint utc_now() const override;
    // Negative steps are allowed: a player can set the device clock back.
    void advance(std::chrono::seconds step);
    void set_utc(TimePoint utc);

  private:
    std::atomic<TimePoint::rep> now_;
};

}  // namespace eng
