// Navigation costs on a 500 x 500 terrain with 50 obstacles: building the mesh, finding the
// nearest mesh point, and 200 agents that get a new destination every second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "engine/nav_agents.hpp"
#include "engine/nav_mesh_data.hpp"

namespace {

eng::NavBuildInput big_terrain() {
    eng::NavBuildInput in;
    auto field = std::make_shared<eng::HeightField>(
        eng::HeightField::from_function(501, 501, 1.0f, [](float x, float z) {
            return 4.0f * std::sin(x * 0.02f) * std::cos(z * 0.015f) +
                   0.5f * std::sin(x * 0.2f + z * 0.1f);
        }));
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> pos(20.0f, 480.0f), size(1.0f, 6.0f), turn(0.0f, 3.14f);
    for (int i = 0; i < 50; ++i) {
        float x = pos(rng), z = pos(rng);
        float h = field->height_at(x, z);
        in.obstacles.push_back(eng::Box{{x, h + 2.0f, z},
                                        {size(rng), 3.0f, size(rng)},
                                        glm::angleAxis(turn(rng), glm::vec3(0, 1, 0))});
    }
    in.terrains.push_back({field});
    return in;
}

const eng::NavBuildInput& terrain() {
    static const eng::NavBuildInput in = big_terrain();
    return in;
}

const eng::NavMeshData& mesh() {
    static const std::unique_ptr<eng::NavMeshData> m = eng::NavMeshData::build(terrain(), {});
    return *m;
}

void BM_NavMeshBuild500(benchmark::State& state) {
    eng::NavBuildSettings s;
    s.threads = static_cast<int>(state.range(0));
    int polys = 0;
    for (auto _ : state) {
        auto m = eng::NavMeshData::build(terrain(), s);
        polys = m ? m->polygon_count() : -1;
    }
    state.counters["polygons"] = polys;
}
// 0: the cores available (at most 8), as the executable builds; 1: one thread, the default.
// Real time: the workers' time is not the main thread's.
BENCHMARK(BM_NavMeshBuild500)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Points near the ground (as game code samples around an animal), searched within 5.
void BM_SamplePositionNear(benchmark::State& state) {
    const auto& m = mesh();
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> pos(10.0f, 490.0f), up(-1.0f, 2.0f);
    std::vector<glm::vec3> pts;
    for (int i = 0; i < 4096; ++i) {
        float x = pos(rng), z = pos(rng);
        pts.push_back({x, terrain().terrains[0].field->height_at(x, z) + up(rng), z});
    }
    std::size_t i = 0, found = 0;
    glm::vec3 out;
    for (auto _ : state) found += m.sample_position(pts[i++ & 4095], 5.0f, out);
    state.counters["found"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SamplePositionNear)->Unit(benchmark::kMicrosecond);

// A random point in a sphere of 50 around an animal, searched within 50 (the flee-point rule).
void BM_SamplePositionFleePoint(benchmark::State& state) {
    const auto& m = mesh();
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> pos(60.0f, 440.0f), unit(-1.0f, 1.0f);
    std::vector<glm::vec3> pts;
    while (pts.size() < 4096) {
        glm::vec3 d{unit(rng), unit(rng), unit(rng)};
        if (glm::dot(d, d) > 1.0f) continue;
        float x = pos(rng), z = pos(rng);
        pts.push_back(glm::vec3(x, terrain().terrains[0].field->height_at(x, z), z) + d * 50.0f);
    }
    std::size_t i = 0;
    glm::vec3 out;
    for (auto _ : state) benchmark::DoNotOptimize(m.sample_position(pts[i++ & 4095], 50.0f, out));
}
BENCHMARK(BM_SamplePositionFleePoint)->Unit(benchmark::kMicrosecond);

// 200 agents, each sent to a new point within 50 of it once a second; with Arg 1 all of them are
// sent in the same frame (the burst), with Arg 0 the sends are spread over the second. The time
// reported is the mean frame; the counters give the median and the 99th percentile of the frames
// that sent agents somewhere, which a single worst frame (at the mercy of the machine's load)
// cannot.
void BM_Agents200Retargeted(benchmark::State& state) {
    const auto& m = mesh();
    eng::NavAgents agents(m);
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> pos(60.0f, 440.0f), unit(-1.0f, 1.0f);
    std::vector<eng::AgentId> ids;
    for (int i = 0; i < 200; ++i) {
        float x = pos(rng), z = pos(rng);
        eng::NavAgentParams p;
        p.speed = 6.0f;
        ids.push_back(agents.add({x, terrain().terrains[0].field->height_at(x, z), z}, p));
    }
    const bool burst = state.range(0) == 1;
    std::vector<std::pair<eng::AgentId, glm::vec3>> sends;
    auto pick = [&](eng::AgentId id) {
        glm::vec3 p = agents.position(id);
        glm::vec3 target{p.x + 50.0f * unit(rng), p.y, p.z + 50.0f * unit(rng)};
        glm::vec3 on;
        if (m.sample_position(target, 50.0f, on)) sends.push_back({id, on});
    };
    const float frame = 1.0f / 60.0f;
    int tick = 0;
    std::vector<double> retarget_us;
    for (auto _ : state) {
        sends.clear();
        if (burst) {
            if (tick % 60 == 0)
                for (auto id : ids) pick(id);
        } else {
            for (std::size_t k = static_cast<std::size_t>(tick % 60); k < ids.size(); k += 60)
                pick(ids[k]);
        }
        // The frame's navigation work: the new destinations and the agents' update.
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& [id, dest] : sends) agents.set_destination(id, dest);
        agents.update(frame);
        ++tick;
        if (!sends.empty())
            retarget_us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                    .count());
    }
    auto quantile = [&](double q) {
        if (retarget_us.empty()) return 0.0;
        auto at = retarget_us.begin() +
                  static_cast<std::ptrdiff_t>(q * static_cast<double>(retarget_us.size() - 1));
        std::nth_element(retarget_us.begin(), at, retarget_us.end());
        return *at;
    };
    state.counters["retarget_median_us"] = quantile(0.5);
    state.counters["retarget_p99_us"] = quantile(0.99);
    state.counters["retarget_frames"] = static_cast<double>(retarget_us.size());
}
BENCHMARK(BM_Agents200Retargeted)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One story level's ground, a flat plain of 240 x 420 on 4-unit cells, built on one thread.
void BM_NavMeshBuildPlainLevel(benchmark::State& state) {
    eng::NavBuildInput in;
    in.terrains.push_back({std::make_shared<eng::HeightField>(eng::HeightField::from_function(
                               61, 106, 4.0f, [](float, float) { return 0.0f; })),
                           {880, 0, -40}});
    eng::NavBuildSettings s;
    s.threads = 1;
    int tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        eng::NavMeshData::forget_kept_tiles();  // a first build each time
        state.ResumeTiming();
        auto m = eng::NavMeshData::build(in, s);
        tiles = m ? m->tile_count() : -1;
    }
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_NavMeshBuildPlainLevel)->Unit(benchmark::kMillisecond);

}  // namespace
