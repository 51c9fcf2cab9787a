// Frame-loop costs at the scale the game's scenes reach: thousands of behaviours, parked routines
// and pending delayed calls, large subtrees switched on at once and large scenes loaded.
#include <benchmark/benchmark.h>

#include <functional>

#include "engine/detail/scheduler.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"

namespace {

struct Ticker : eng::Behaviour {
    int n = 0;
    void update() override { ++n; }
};

struct Idle : eng::Behaviour {
    static inline int fired = 0;
    eng::Routine park(double s) {
        co_await eng::wait_seconds(s);
        ++fired;
    }
    eng::Routine each_frame() {
        for (;;) co_await eng::next_frame();
    }
    void noop() { ++fired; }
    const eng::MethodTable& methods() const override {
        static const auto t = eng::MethodTable::of<Idle>({{"noop", &Idle::noop}});
        return t;
    }
};

// Parked work is due a second of game time after it was parked, and the timed frames run with the
// game paused (as an opening panel holds it), so nothing is due while they run. Afterwards the
// game runs on for that second: all of it must fire, and nothing may be left.
constexpr double kDue = 1.0;
void expect_all_fire(benchmark::State& state, eng::Engine& e, std::size_t live_while_parked,
                     std::size_t parked, const std::function<std::size_t()>& live_now) {
    if (live_while_parked != parked) {
        state.SkipWithError("parked work went missing before it was due");
        return;
    }
    Idle::fired = 0;
    e.set_time_scale(1.0f);
    for (int i = 0; i <= 64; ++i) e.step();  // 65 frames of 1/64 s
    if (Idle::fired != static_cast<int>(parked) || live_now() != 0)
        state.SkipWithError("parked work did not all fire when due");
}

std::unique_ptr<eng::Engine> make_engine() {
    eng::log::set_echo(false);
    return std::make_unique<eng::Engine>(std::make_unique<eng::ManualFrameClock>(1.0 / 64.0));
}

template <class T>
std::vector<T*> flat_scene(eng::Engine& e, int count) {
    std::vector<T*> out;
    e.register_scene("bench", [&](eng::Scene& s) {
        for (int i = 0; i < count; ++i) out.push_back(&s.create("o").add_component<T>());
    });
    e.load_scene_now("bench");
    e.step();
    return out;
}

// N behaviours, each with a one-line update, one object each: the frame bench/compare/run.sh
// sets beside the peer engine's.
void BM_UpdateDispatch(benchmark::State& state) {
    auto e = make_engine();
    flat_scene<Ticker>(*e, static_cast<int>(state.range(0)));
    for (auto _ : state) e->step();
    state.counters["ns_per_update"] = benchmark::Counter(
        static_cast<double>(state.range(0)) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ParkedGameWaits10k(benchmark::State& state) {
    auto e = make_engine();
    auto idle = flat_scene<Idle>(*e, 100);
    e->set_time_scale(0.0f);
    for (int i = 0; i < 10000; ++i) idle[i % 100]->start_routine("park", idle[i % 100]->park(kDue));
    for (auto _ : state) e->step();
    expect_all_fire(state, *e, e->routines().live_count(), 10000,
                    [&] { return e->routines().live_count(); });
}
BENCHMARK(BM_ParkedGameWaits10k)->Unit(benchmark::kMicrosecond);

void BM_ResumeNextFrame10k(benchmark::State& state) {
    auto e = make_engine();
    auto idle = flat_scene<Idle>(*e, 100);
    for (int i = 0; i < 10000; ++i)
        idle[i % 100]->start_routine("each_frame", idle[i % 100]->each_frame());
    for (auto _ : state) e->step();
    if (e->routines().live_count() != 10000) state.SkipWithError("routines went missing");
}
BENCHMARK(BM_ResumeNextFrame10k)->Unit(benchmark::kMicrosecond);

void BM_PendingDelayedCalls10k(benchmark::State& state) {
    auto e = make_engine();
    auto idle = flat_scene<Idle>(*e, 100);
    e->set_time_scale(0.0f);
    for (int i = 0; i < 10000; ++i) idle[i % 100]->invoke("noop", kDue);
    for (auto _ : state) e->step();
    expect_all_fire(state, *e, e->invokes().pending_count(), 10000,
                    [&] { return e->invokes().pending_count(); });
}
BENCHMARK(BM_PendingDelayedCalls10k)->Unit(benchmark::kMicrosecond);

void BM_ActivateSubtree1000(benchmark::State& state) {
    auto e = make_engine();
    eng::GameObject* root = nullptr;
    e->register_scene("bench", [&](eng::Scene& s) {
        root = &s.create("root");
        for (int i = 0; i < 100; ++i) {
            auto& group = s.create("group", root);
            for (int j = 0; j < 9; ++j) s.create("leaf", &group).add_component<Idle>();
        }
        root->set_active(false);
    });
    e->load_scene_now("bench");
    e->step();
    for (auto _ : state) {
        root->set_active(true);
        state.PauseTiming();
        root->set_active(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ActivateSubtree1000)->Unit(benchmark::kMicrosecond);

void BM_LoadScene5000(benchmark::State& state) {
    auto e = make_engine();
    e->register_scene("big", [](eng::Scene& s) {
        for (int i = 0; i < 50; ++i) {
            auto& group = s.create("group");
            for (int j = 0; j < 99; ++j) s.create("leaf", &group).add_component<Idle>();
        }
    });
    for (auto _ : state) {
        e->load_scene("big");
        e->step();
    }
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

// 32,000 updating objects, 1,000 of them destroyed in one frame: the frame that carries the
// destroys out plus the next one, whose dispatch walks what is left. Compare with two frames of
// BM_Frame32000 for the destroys' own cost. The 1,000 are spawned again, untimed, in between.
void BM_Destroy1000Among32000(benchmark::State& state) {
    auto e = make_engine();
    flat_scene<Ticker>(*e, 31000);
    std::vector<eng::GameObject*> spawned;
    auto spawn = [&] {
        spawned.clear();
        for (int i = 0; i < 1000; ++i) {
            auto& o = e->create_object("spawned");
            o.add_component<Ticker>();
            spawned.push_back(&o);
        }
        e->step();
    };
    spawn();
    for (auto _ : state) {
        for (auto* o : spawned) e->destroy(*o);
        e->step();
        e->step();
        state.PauseTiming();
        spawn();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Destroy1000Among32000)->Unit(benchmark::kMicrosecond);

void BM_Frame32000(benchmark::State& state) {
    auto e = make_engine();
    flat_scene<Ticker>(*e, 32000);
    for (auto _ : state) e->step();
}
BENCHMARK(BM_Frame32000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// What the rigid-body reads and the character controller pay every frame to reach a module.
struct BenchModuleA : eng::EngineModule {};
struct BenchModuleB : eng::EngineModule {};
void BM_ModuleLookup(benchmark::State& state) {
    auto e = make_engine();
    e->add_module(std::make_unique<BenchModuleA>());
    e->add_module(std::make_unique<BenchModuleB>());
    for (auto _ : state) benchmark::DoNotOptimize(e->module<BenchModuleB>());
}
BENCHMARK(BM_ModuleLookup);

// The clock read every update makes.
void BM_TimeDelta(benchmark::State& state) {
    auto e = make_engine();
    e->step();
    for (auto _ : state) benchmark::DoNotOptimize(eng::Time::delta());
}
BENCHMARK(BM_TimeDelta);

}  // namespace
