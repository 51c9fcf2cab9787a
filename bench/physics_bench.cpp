// Physics step cost: a scene of 2,000 colliders, 200 of them trigger volumes, every one moving.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/physics_scene.hpp"

namespace {

// Fills a square of hilly ground with drifting solid and trigger bodies, then times the physics
// scene on that crowd. Each benchmark builds its own crowd from the same fixed seed and takes at
// least one step outside or inside its timed loop. One lets velocities carry the bodies and turns
// them at the edges before each step, one overwrites their positions instead, and one casts rays
// down through a crowd that stays still.
struct MovingScene {
    eng::PhysicsScene scene;
    std::vector<eng::BodyId> bodies;
    float area;

    // Keeps the crowd inside the area, so the density (and the overlaps) stay the same.
    void bounce() {
        for (eng::BodyId id : bodies) {
            eng::BodyState& b = scene.body(id);
            // A body turns only while it is outside and still heading outwards. One at x = -0.05
            // with velocity -4 gets +4, and if the next step leaves it below 0 it keeps +4;
            // testing the position alone would flip it back and trap it at the edge.
            if ((b.position.x < 0.0f && b.velocity.x < 0.0f) ||
                (b.position.x > area && b.velocity.x > 0.0f))
                b.velocity.x = -b.velocity.x;
            if ((b.position.z < 0.0f && b.velocity.z < 0.0f) ||
                (b.position.z > area && b.velocity.z > 0.0f))
                b.velocity.z = -b.velocity.z;
        }
    }

    MovingScene(int colliders, int triggers, float area_) : area(area_) {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> pos(0.0f, area), unit(0.0f, 1.0f), dir(-1.0f, 1.0f);
        // 257 samples a side make 256 cells, so the ground spans exactly the area: 250 / 256 is
        // about 0.98 units a cell. Its height stays between -2 and 2.
        auto field = std::make_shared<eng::HeightField>(eng::HeightField::from_function(
            257, 257, area / 256.0f,
            [](float x, float z) { return std::sin(x * 0.05f) + std::cos(z * 0.04f); }));
        scene.add_collider(eng::ShapeDesc::height_field(field), {}, false, 0);
        for (int i = 0; i < colliders; ++i) {
            // The first indices are the triggers, 2 to 8 units in scale against 0.5 to 2 for the
            // solids. Shapes go by i % 3, so both groups get a mix of all three.
            bool trigger = i < triggers;
            float s = trigger ? 2.0f + 6.0f * unit(rng) : 0.5f + 1.5f * unit(rng);
            eng::ShapeDesc d = i % 3 == 0   ? eng::ShapeDesc::sphere(0.5f * s)
                               : i % 3 == 1 ? eng::ShapeDesc::box(glm::vec3(s, 0.8f * s, 1.2f * s))
                                            : eng::ShapeDesc::capsule(0.3f * s, s);
            eng::BodyState b;
            b.position = {pos(rng), 3.0f + 2.0f * unit(rng), pos(rng)};
            // Without gravity and with no vertical velocity, the bodies start out drifting level
            // instead of falling to the ground.
            b.use_gravity = false;
            b.kinematic = false;
            b.velocity = glm::vec3(dir(rng), 0.0f, dir(rng)) * 4.0f;
            eng::BodyId id = scene.add_body(b);
            eng::Pose p;
            p.position = b.position;
            scene.attach(scene.add_collider(d, p, trigger, static_cast<std::uint64_t>(i), i + 1),
                         id);
            bodies.push_back(id);
        }
    }
};

void BM_PhysicsStep2000Moving(benchmark::State& state) {
    MovingScene m(2000, 200, 250.0f);
    for (int i = 0; i < 10; ++i) m.scene.step(0.02f);
    std::size_t events = 0;
    for (auto _ : state) {
        m.bounce();
        m.scene.step(0.02f);
        // Read after every step, so the counter is a mean over the timed steps, while the pairs
        // counter shows only the state after the last one.
        events += m.scene.events().size();
    }
    state.counters["pairs"] = static_cast<double>(m.scene.touching_pairs());
    state.counters["events/step"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStep2000Moving)->Unit(benchmark::kMicrosecond);

// The same crowd moved by writing poses (as objects moved by their transforms are), then stepped.
void BM_PhysicsStep2000Teleported(benchmark::State& state) {
    MovingScene m(2000, 200, 250.0f);
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.02f;
        for (std::size_t i = 0; i < m.bodies.size(); ++i) {
            eng::BodyState& b = m.scene.body(m.bodies[i]);
            b.kinematic = true;
            // The index shifts the phase, so neighbours move in different directions. These writes
            // alone carry a body 0.05 units a step round a circle of radius about 2.5, so it stays
            // near its start without bounce().
            b.position.x += 0.05f * std::sin(t + static_cast<float>(i));
            b.position.z += 0.05f * std::cos(t + static_cast<float>(i));
        }
        m.scene.step(0.02f);
    }
}
BENCHMARK(BM_PhysicsStep2000Teleported)->Unit(benchmark::kMicrosecond);

void BM_RaycastDown(benchmark::State& state) {
    MovingScene m(2000, 200, 250.0f);
    m.scene.step(0.02f);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> pos(0.0f, 250.0f);
    eng::RaycastResult r;
    for (auto _ : state) {
        // The ray starts above the highest ground and is long enough to reach the lowest. Drawing
        // its two coordinates is part of the measured time.
        glm::vec3 o{pos(rng), 20.0f, pos(rng)};
        benchmark::DoNotOptimize(m.scene.raycast(o, {0, -1, 0}, 300.0f, r));
    }
}
BENCHMARK(BM_RaycastDown)->Unit(benchmark::kNanosecond);

}  // namespace
