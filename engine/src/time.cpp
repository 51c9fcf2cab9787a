#include "engine/time.hpp"

#include "engine/engine.hpp"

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

float Time::delta() {
    return Engine::current().delta();
}
float Time::unscaled_delta() {
    return Engine::current().unscaled_delta();
}
double Time::time() {
    return Engine::current().time();
}
double Time::unscaled_time() {
    return Engine::current().unscaled_time();
}
float Time::fixed_delta() {
    return Engine::kFixedDelta;
}
float Time::time_scale() {
    return Engine::current().time_scale();
}
void Time::set_time_scale(float scale) {
    Engine::current().set_time_scale(scale);
}
std::uint64_t Time::frame_count() {
    return Engine::current().frame_count();
}

}  // namespace eng
