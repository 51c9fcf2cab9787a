// The window's audio callback: one 1024-sample block (about 21 ms at 48 kHz) mixed from a number
// of playing voices, each frame's hand-over included. The callback must stay far below its block's
// length however many sources a scene plays at once.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/window/mixer.hpp"

namespace {

using namespace app::win;

void BM_MixOneCallbackBlock(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    Mixer mixer(48000);
    const ClipKind kinds[] = {ClipKind::Wind, ClipKind::Birds, ClipKind::Attack, ClipKind::Coin};
    std::vector<SoundRef> sounds;
    for (auto k : kinds) sounds.push_back(synthesise(k, 48000));
    MixState s;
    for (int v = 0; v < voices; ++v)
        s.voices.push_back({static_cast<std::uint64_t>(v + 1), sounds[v % 4], 0, 60, 0.5f, true});
    std::vector<float> out(1024);
    for (auto _ : state) {
        mixer.hand_over(s);
        mixer.render(out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixOneCallbackBlock)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
