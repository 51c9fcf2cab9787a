/*
 * Measures the seconds between successive calls on a monotonic clock; the first call returns 0.
 */
#include "engine/time.hpp"

namespace eng {

double SteadyFrameClock::next_delta() {
    auto now = std::chrono::steady_clock::now();
    if (!started_) {
        started_ = true;
        last_ = now;
        return 0;
    }
    double d = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return d;
}

}  // namespace eng
