// One frame of the open world as the game plays it, without the front end: the game's components,
// physics and navigation, with the player running a wide circle through the herds so that prey
// flee, wanderers run and attackers follow. The shipped population, and the same herds scaled to
// about 1,000 animals, whose cost per animal should stay that of the shipped one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "scenes/scenes.hpp"

namespace {

void BM_OpenWorldFrame(benchmark::State& state) {
    eng::log::set_echo(false);
    const int animals = static_cast<int>(state.range(0));
    eng::Engine e(std::make_unique<eng::ManualFrameClock>(1.0 / 60.0));
    e.register_scene("openworld", [animals](eng::Scene& s) {
        scenes::build_openworld_with_population(s, animals);
    });
    e.load_scene_now("openworld");
    auto& in = eng::PlayerInput::of(e);
    in.run = true;
    double angle = 0;
    auto steer = [&] {
        // A circle of about 40 units a lap around the start, a lap every 23 s.
        angle += 0.27 / 60.0;
        in.move = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    };
    for (int i = 0; i < 120; ++i) {
        steer();
        e.step();
    }
    eng::GameObject* herds = e.find_path("Animals");
    const std::size_t count = herds ? herds->children().size() : 0;
    for (auto _ : state) {
        steer();
        e.step();
        // Attackers' blows raise warnings that pause the game; the measured game keeps running.
        if (e.time_scale() == 0) e.set_time_scale(1);
    }
    state.counters["animals"] = static_cast<double>(count);
    state.counters["us_per_animal"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(count ? count : 1),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenWorldFrame)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
