#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/prefs.hpp"

namespace {

// One end-of-frame save of a store the size of a full game's progress keys, fsyncs included.
void BM_PreferencesFlush100Keys(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "cheetah-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    auto prefs = eng::Preferences::open(std::filesystem::path(dir) / "prefs.json");
    for (int i = 0; i < 100; ++i) {
        if (i % 2)
            prefs.set_int("key" + std::to_string(i), i * 1000);
        else
            prefs.set_string("key" + std::to_string(i), "some text value " + std::to_string(i));
    }
    int n = 0;
    for (auto _ : state) {
        prefs.set_int("Coins", ++n);  // a frame that changed something
        if (!prefs.flush()) state.SkipWithError("flush failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PreferencesFlush100Keys)->Unit(benchmark::kMillisecond);

}  // namespace
