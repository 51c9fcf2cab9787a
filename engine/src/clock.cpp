/*
 * Supplies wall-clock time: one clock takes its UTC offset from the system's local zone once, when
 * built, and the other keeps an atomic tick count that advance() and set_utc() move.
 */
#include "engine/clock.hpp"

#include <ctime>

namespace eng {

SystemWallClock::SystemWallClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_gmtoff is in seconds and is cut to whole minutes, so 19800 becomes 330. If localtime_r
    // fails, no offset is set here.
    if (::localtime_r(&now, &local))
        set_utc_offset(std::chrono::duration_cast<std::chrono::minutes>(
            std::chrono::seconds(local.tm_gmtoff)));
}

ManualWallClock::ManualWallClock(TimePoint start_utc, std::chrono::minutes offset)
    : now_(start_utc.time_since_epoch().count()) {
    set_utc_offset(offset);
}

WallClock::TimePoint ManualWallClock::utc_now() const {
    return TimePoint(TimePoint::duration(now_.load(std::memory_order_relaxed)));
}

void ManualWallClock::advance(std::chrono::seconds step) {
    now_.fetch_add(std::chrono::duration_cast<TimePoint::duration>(step).count(),
                   std::memory_order_relaxed);
}

void ManualWallClock::set_utc(TimePoint utc) {
    now_.store(utc.time_since_epoch().count(), std::memory_order_relaxed);
}

}  // namespace eng
