// Composing one terminal frame for a large scene: the front end reads the whole scene at up to 30
// frames a second, so this is what a drawn frame costs on top of the game's own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/terminal/terminal_ui.hpp"
#include "engine/animation.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"

namespace {

// A player on terrain among `animals` animated animals and as many rocks, and a canvas of ten
// panels of eight buttons each.
std::unique_ptr<eng::Engine> big_scene(int animals) {
    eng::log::set_echo(false);
    auto e = std::make_unique<eng::Engine>(std::make_unique<eng::ManualFrameClock>(1.0 / 64.0));
    e->register_scene("bench", [animals](eng::Scene& s) {
        s.create("Terrain").set_tag("Stone");
        eng::GameObject& player = s.create("Player");
        player.set_tag("Animal");
        s.create("MainCamera").add_component<eng::Camera>();
        eng::GameObject& herd = s.create("Animals");
        eng::GameObject& rocks = s.create("Rocks");
        for (int i = 0; i < animals; ++i) {
            const float x = static_cast<float>((i * 37) % 400 - 200);
            const float z = static_cast<float>((i * 91) % 400 - 200);
            eng::GameObject& a = s.create("Animal" + std::to_string(i % 40), &herd);
            a.add_component<eng::Animator>();
            a.transform().set_position({x, 0, z});
            s.create("Rock" + std::to_string(i), &rocks).transform().set_position({z, 0, x});
        }
        eng::GameObject& canvas = s.create("Canvas");
        for (int p = 0; p < 10; ++p) {
            eng::GameObject& panel = s.create("Panel" + std::to_string(p), &canvas);
            for (int b = 0; b < 8; ++b) {
                eng::GameObject& o = s.create("Button" + std::to_string(b), &panel);
                o.add_component<eng::Text>().text = "Button " + std::to_string(b);
                o.add_component<eng::Button>();
            }
        }
    });
    e->load_scene_now("bench");
    e->step();
    return e;
}

void BM_ComposeFrame(benchmark::State& state) {
    auto e = big_scene(static_cast<int>(state.range(0)));
    app::term::TerminalUi ui;
    const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
    double now = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui.compose(*e, w, h, now));
        now += 1.0 / 30;
    }
}
BENCHMARK(BM_ComposeFrame)
    ->Args({100, 80, 24})
    ->Args({2000, 80, 24})
    ->Args({2000, 200, 60})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
