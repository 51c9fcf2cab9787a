// Frames of the open world played in a window of 1280x720, drawn by whatever OpenGL the display
// has (under Xvfb, Mesa's software renderer): the frames a second the window keeps up, and the
// front end's share of a frame (composing the UI and drawing the world, the panels and the ads,
// swap included) beside the game's own step. The player runs a wide circle through the herds, as
// in the open-world frame benchmark. Skipped without a display.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <SDL.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/frontend.hpp"
#include "app/hooks.hpp"
#include "app/window/window_frontend.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"

namespace {

double seconds_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One game and one window for every case: the open world keeps playing from one case to the
// next, and the process opens its window (and its sound) once, as the game does.
struct Session {
    std::filesystem::path dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<app::win::WindowFrontend> window;
    std::string error;  // why there is no window
    double angle = 0;

    Session(int w, int h) {
        eng::log::set_echo(false);
        app::register_modules();
        dir = std::filesystem::temp_directory_path() /
              ("cheetah-window-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        app::Options options;
        options.headless = true;  // the fixed clock: every frame steps the same game time
        // No ads: a full-screen ad would hide the world the benchmark is about.
        const nlohmann::json settings = {
            {"remote_config", {{"values", {{"adInitialization", false}}}}}};
        engine = app::build_engine(options, app::RunContext{dir, false, 1}, &settings, "bench");
        window = std::make_unique<app::win::WindowFrontend>(
            app::FrontendChoice{app::FrontendMode::Play, app::Screen::Window, w, h});
        try {
            window->open(*engine);
        } catch (const app::FrontendError& e) {
            error = e.what();
            window.reset();
            return;
        }
        engine->prefs().set_int("ConsentAd", 1);
        app::start_game(*engine);
        engine->step();
        engine->load_scene("Gameplay_cheetahopenworld");
        double step_s = 0, draw_s = 0;
        for (int i = 0; i < 120; ++i) frame(step_s, draw_s);  // the scene loaded and settled
    }
    ~Session() {
        if (window) window->close(*engine);
        window.reset();
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void frame(double& step_s, double& draw_s) {
        auto& in = eng::PlayerInput::of(*engine);
        angle += 0.27 / 60.0;
        in.run = true;
        in.move = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
        const double t0 = seconds_now();
        window->poll_input(*engine);
        engine->step();
        const double t1 = seconds_now();
        window->draw(*engine);
        const double t2 = seconds_now();
        step_s += t1 - t0;
        draw_s += t2 - t1;
    }
};

void BM_WindowOpenWorldFrame(benchmark::State& state) {
    if (!app::display_available()) {
        state.SkipWithError("no display: run it under xvfb-run or on a desktop");
        return;
    }
    static Session session(1280, 720);
    if (!session.window) {
        state.SkipWithError(session.error.c_str());
        return;
    }
    // With vsync a frame waits for the display's refresh (the window asks for it): the frames a
    // second the player sees, at most the refresh rate. Without it: what the renderer can draw.
    SDL_GL_SetSwapInterval(state.range(0) != 0 ? 1 : 0);
    double step_s = 0, draw_s = 0;
    for (auto _ : state) session.frame(step_s, draw_s);

    const double n = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["step_ms"] = step_s / n * 1e3;
    state.counters["draw_ms"] = draw_s / n * 1e3;
    state.counters["front_end_share"] = draw_s / std::max(1e-12, step_s + draw_s);
}
BENCHMARK(BM_WindowOpenWorldFrame)
    ->ArgName("vsync")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
