// Whole-game costs a player waits through: entering the story scene (scene build, wake, the
// navigation mesh of the level shown and the first frame) on an engine set up as the executable
// sets it up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "engine/log.hpp"
#include "engine/nav_mesh_data.hpp"
#include "engine/navigation.hpp"
#include "scenes/scenes.hpp"

namespace {

std::unique_ptr<eng::Engine> game_engine(const std::filesystem::path& dir) {
    eng::log::set_echo(false);
    app::register_modules();
    app::Options o;
    o.headless = true;
    app::RunContext context{dir, true, 1, false};
    auto e = app::build_engine(o, context, nullptr, "");
    e->prefs().set_int("ConsentAd", 1);
    return e;
}

std::filesystem::path bench_dir() {
    auto dir =
        std::filesystem::temp_directory_path() / ("cheetah_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// A fresh engine each time, as a new run of the game: the scene load and its first frame, timed
// from the load to the end of that frame. Cold: the first entry of the process, which builds the
// level's navigation mesh from nothing; after another: a level entered after another level was
// played in the same process (the journey's way), whose mesh is built anew but finds its tiles
// kept from the other level's; cached: an entry after the level was played once.
enum class Entry { Cold, AfterAnother, Cached };
void story_startup(benchmark::State& state, Entry entry) {
    const auto dir = bench_dir();
    const int level = static_cast<int>(state.range(0));
    if (entry == Entry::AfterAnother) {
        auto e = game_engine(dir);
        e->prefs().set_int("nowlevel", level == 0 ? 1 : 0);
        e->load_scene_now(scenes::kStoryScene);
        e->step();
    }
    for (auto _ : state) {
        auto e = game_engine(dir);
        e->prefs().set_int("nowlevel", level);
        if (entry != Entry::Cached) eng::Navigation::clear_mesh_cache();
        if (entry == Entry::Cold) eng::NavMeshData::forget_kept_tiles();
        auto t0 = std::chrono::steady_clock::now();
        e->load_scene_now(scenes::kStoryScene);
        e->step();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::filesystem::remove_all(dir);
}
void BM_StoryStartupCold(benchmark::State& state) {
    story_startup(state, Entry::Cold);
}
void BM_StoryStartupAfterAnother(benchmark::State& state) {
    story_startup(state, Entry::AfterAnother);
}
void BM_StoryStartupCached(benchmark::State& state) {
    story_startup(state, Entry::Cached);
}
BENCHMARK(BM_StoryStartupCold)->Arg(0)->Arg(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoryStartupAfterAnother)->Arg(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoryStartupCached)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
