/*
 * Runs an engine one frame at a time and tells the caller whether to go on. The signal handler
 * leaves a number in one atomic, which step() reads before each frame. After the frame, step()
 * compares the engine's counter and clocks with what it kept from before, and a mismatch goes
 * through broken(), which stores the message for the caller. Without install_stop_signals(),
 * SIGINT and SIGTERM do not reach that atomic.
 */
#include "app/loop.hpp"

#include <atomic>
#include <cmath>
#include <csignal>
#include <exception>

namespace app {
namespace {

std::atomic<int> g_signal{0};

// Only stores the number, since little else is allowed inside a signal handler; the stopping
// itself waits for the next step().
extern "C" void on_stop_signal(int sig) {
    g_signal.store(sig);
}

}  // namespace

void install_stop_signals() {
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
}

int stop_signal() {
    return g_signal.load();
}

FrameLoop::FrameLoop(eng::Engine& engine, double step, std::optional<double> max_seconds)
    : engine_(engine), step_(step), max_seconds_(max_seconds), last_time_(engine.time()) {}

FrameStatus FrameLoop::broken(std::string what) {
    problem_ = "internal check failed at frame " + std::to_string(engine_.frame_count()) + ": " +
               std::move(what);
    return FrameStatus::Broken;
}

// The stop and time tests come before the frame, so Stopped and TimeUp leave the engine as it was.
FrameStatus FrameLoop::step() {
    if (stop_signal()) return FrameStatus::Stopped;
    // Counted in whole frames so that the limit falls on the same frame in every run.
    if (max_seconds_ && seconds() >= *max_seconds_ - 1e-9) return FrameStatus::TimeUp;
    const std::uint64_t before = engine_.frame_count();
    try {
        engine_.step();
    } catch (const std::exception& e) {
        return broken(std::string("an exception escaped the frame: ") + e.what());
    } catch (...) {
        return broken("an exception of unknown type escaped the frame");
    }
    ++frames_;
    if (engine_.frame_count() != before + 1)
        return broken("the frame count went from " + std::to_string(before) + " to " +
                      std::to_string(engine_.frame_count()));
    // NaN compares false with 0, so the finite test is needed beside the sign test.
    if (!std::isfinite(engine_.unscaled_delta()) || engine_.unscaled_delta() < 0)
        return broken("the real frame time is " + std::to_string(engine_.unscaled_delta()));
    if (!std::isfinite(engine_.delta()) || engine_.delta() < 0)
        return broken("the game frame time is " + std::to_string(engine_.delta()));
    if (!std::isfinite(engine_.time()) || engine_.time() < last_time_)
        return broken("game time went from " + std::to_string(last_time_) + " to " +
                      std::to_string(engine_.time()));
    last_time_ = engine_.time();
    if (auto s = check(); s != FrameStatus::Ran) return s;
    // Quit is told only after the frame has run and passed its checks, so callers may count that
    // frame.
    return engine_.device().quit_requested() ? FrameStatus::Quit : FrameStatus::Ran;
}

FrameStatus FrameLoop::check() {
    const float scale = engine_.time_scale();
    if (!std::isfinite(scale) || scale < 0)
        return broken("the time scale is " + std::to_string(scale));
    if (!engine_.build_list().empty() && engine_.frame_count() > 0 && !engine_.active_scene())
        return broken("no scene is active");
    return FrameStatus::Ran;
}

}  // namespace app
