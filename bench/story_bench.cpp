// One frame of the busiest story level: the jungle hunt, with its sheep, horse and wild horse
// running their paths, the cattle watching the player, and the whole story scene (HUD, clock,
// minimap, panels) around them.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/story/cutscenemanager_gamemanager.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "game/story/story_prey.hpp"
#include "scenes/scenes.hpp"

namespace {

constexpr int kJungleHunt = 7;
constexpr int kFramesPerRun = 60;  // 1 s: the runners are still close enough together

struct Hunt {
    std::unique_ptr<eng::Engine> engine;
    eng::GameObject* player = nullptr;
    std::vector<eng::Ref<story_runner>> runners;

    Hunt() {
        eng::log::set_echo(false);
        engine = std::make_unique<eng::Engine>(std::make_unique<eng::ManualFrameClock>(1.0 / 60));
        scenes::register_all(*engine);
        engine->prefs().set_int("nowlevel", kJungleHunt);
    }

    // The level from its start, past its panels and intro, the player among the runners.
    void restart() {
        engine->load_scene_now(scenes::kStoryScene);
        engine->step();
        gamemanager_porani::instance->OK_Objective();
        cutscenemanager_gamemanager::instance->Skip_Button();
        player = engine->find_with_tag("Animal");
        runners.clear();
        for (auto* r : engine->find_objects_of_type<story_runner>()) runners.emplace_back(r);
        follow();
        engine->step();
    }

    // The player keeps among the runners, so all of them keep running.
    void follow() {
        eng::Vec3 centre(0);
        for (const auto& r : runners) centre += r->transform().position();
        centre /= static_cast<float>(runners.size());
        player->transform().set_position(centre + eng::Vec3(0, 0.5f, 0));
    }
};

void BM_StoryFrameJungleHunt(benchmark::State& state) {
    Hunt hunt;
    hunt.restart();
    int frame = 0;
    long moving = 0, frames = 0;
    for (auto _ : state) {
        if (++frame == kFramesPerRun) {
            state.PauseTiming();
            hunt.restart();
            frame = 0;
            state.ResumeTiming();
        }
        hunt.follow();
        hunt.engine->step();
        for (const auto& r : hunt.runners) moving += r && r->moveSpeed > 0;
        ++frames;
    }
    state.counters["runners_moving"] = static_cast<double>(moving) / static_cast<double>(frames);
}
BENCHMARK(BM_StoryFrameJungleHunt)->Unit(benchmark::kMicrosecond);

}  // namespace
