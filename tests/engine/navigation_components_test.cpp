/*
 * Loads small scenes made in code, steps the engine frame by frame and checks what the navigation
 * components make of them. Queries go through eng::NavMesh, agents are sent with set_destination
 * and judged by where their objects end up, and meshes are told apart by comparing the pointers
 * that eng::Navigation gives. The expected ground heights come from the same height function the
 * terrain is built from, so no second model of the ground is needed. Time is counted at 64 frames
 * a second, so a limit such as 64 * 3 stands for three seconds.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/math.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "nav_test_scene.hpp"
#include "support/engine_fixture.hpp"

using namespace test;
using eng::Scene;
using eng::Vec3;

namespace {

// The two pointers are written while the scene is being loaded and belong to that scene, so a test
// may use them only after build() and not once another scene has replaced it.
class NavigationTest : public EngineTest {
  protected:
    // The rolling ground with its wall, built from components: a Terrain and a solid box.
    void build(bool agent_active = true) {
        // agent_active is captured by value because the callback may run again after build() has
        // returned, when the parameter is gone.
        load([this, agent_active](Scene& s) {
            auto& t = s.create("Terrain");
            t.transform().set_position({-40, 0, -40});
            // 81 samples a unit apart span 80 units, and the origin at -40 centres them on the
            // world's origin. The height function gets terrain coordinates, 0 to 80, not world
            // ones.
            t.add_component<eng::Terrain>().data = std::make_shared<eng::HeightField>(
                eng::HeightField::from_function(81, 81, 1.0f, eng::test::rolling));
            t.add_component<eng::TerrainCollider>();
            auto& wall = s.create("Wall");
            wall.transform().set_position({0, 4, 0});
            // The size is the full extent: around (0, 4, 0) it spans x -1 to 1, y 0 to 8 and z -10
            // to 10. crosses_wall has the same 1 and 10 written into it, so the two must change
            // together.
            wall.add_component<eng::BoxCollider>().set_size({2, 8, 20});
            auto& trigger = s.create("Zone");  // triggers are no obstacles
            trigger.transform().set_position({-20, 3, -20});
            trigger.add_component<eng::BoxCollider>().set_size({6, 6, 6});
            trigger.get_component<eng::BoxCollider>()->set_trigger(true);
            animal = &s.create("Animal");
            animal->transform().set_position(on_ground(-8, 2));
            agent = &animal->add_component<eng::NavMeshAgent>();
            agent->speed = 5.0f;
            if (!agent_active) animal->set_active(false);
        });
    }
    // Adding 40 undoes the terrain's origin: on_ground(-8, 2) asks for rolling(32, 42). It has to
    // follow any change to the position set in build().
    Vec3 on_ground(float x, float z) const { return {x, eng::test::rolling(x + 40, z + 40), z}; }

    eng::GameObject* animal = nullptr;
    eng::NavMeshAgent* agent = nullptr;
};

}  // namespace

TEST_F(NavigationTest, SamplePositionOnTheSceneMesh) {
    build();
    struct Case {
        Vec3 point;
        float max_distance;
        bool found;
    };
    // The first two points differ only in height, 2 and 4 above the ground with a reach of 3, so
    // they test the limit itself. The trigger box spans heights 0 to 6 and the ground there is at
    // about 3.35, so a solid box would have blocked it. The last point is 50 beyond the terrain's
    // edge at x = 40, with a reach of 10.
    const Case cases[] = {
        {on_ground(10, 10) + Vec3(0, 2, 0), 3.0f, true},
        {on_ground(10, 10) + Vec3(0, 4, 0), 3.0f, false},
        {on_ground(0, 0), 1.0f, false},     // under the wall
        {on_ground(-20, -20), 0.5f, true},  // in the trigger zone: still walkable
        {{90, 0, 0}, 10.0f, false},
    };
    for (const auto& c : cases) {
        eng::NavMeshHit hit = eng::NavMesh::sample_position(c.point, c.max_distance);
        EXPECT_EQ(hit.hit, c.found) << c.point.x << "," << c.point.y << "," << c.point.z;
        if (hit.hit) {
            EXPECT_NEAR(hit.position.y,
                        eng::test::rolling(hit.position.x + 40, hit.position.z + 40), 1e-4f);
            EXPECT_NEAR(hit.distance, glm::distance(hit.position, c.point), 1e-5f);
        } else {
            // A miss hands the query point back, so callers must look at hit.hit and not at the
            // position.
            EXPECT_EQ(hit.position, c.point);
        }
    }
}

TEST_F(NavigationTest, AgentWalksAroundTheWallFacingItsWayAndStopsOnThePoint) {
    build();
    frames(1);
    Vec3 dest = on_ground(8, -3);
    ASSERT_TRUE(agent->set_destination(dest));
    agent->angular_speed = 720.0f;
    Vec3 last = animal->transform().position();
    Vec3 last_heading{0};
    int steady = 0, frames_walked = 0;
    // The limit of 20 seconds keeps an agent that is stuck from looping forever; the distance
    // check after the loop then fails.
    for (; frames_walked < 64 * 20; ++frames_walked) {
        frames(1);
        Vec3 now = animal->transform().position();
        EXPECT_FALSE(eng::test::crosses_wall(last, now, 0.4f)) << frames_walked;
        Vec3 v = agent->velocity();
        v.y = 0;
        // A quarter of a second after each turn of the path, the animal faces where it walks.
        Vec3 heading = glm::length(v) > 0.1f ? glm::normalize(v) : Vec3(0);
        steady = glm::dot(heading, last_heading) > 0.999f ? steady + 1 : 0;
        last_heading = heading;
        if (steady > 16) {
            EXPECT_GT(glm::dot(animal->transform().forward(), heading), 0.99f) << frames_walked;
        }
        last = now;
        // A zero distance counts as arrival only when no path is still pending.
        if (!agent->path_pending() && agent->remaining_distance() == 0.0f) break;
    }
    EXPECT_LT(glm::distance(animal->transform().position(), dest), 0.05f);
    // The straight line is about 16.8 long, some 215 frames at 5 a second, while the way round
    // takes about 320. More than 256 frames therefore rules out a walk through the wall.
    EXPECT_GT(frames_walked, 64 * 4);  // 16 straight, ~25 around the wall at 5 a second
    // Arriving does not drop the path; it stays until reset_path is called.
    EXPECT_TRUE(agent->has_path());
    agent->reset_path();
    EXPECT_FALSE(agent->has_path());
}

TEST_F(NavigationTest, PausedAgentsStandAndMovedAgentsGoOnFromWhereTheyWerePut) {
    build();
    frames(1);
    Vec3 dest = on_ground(-8, 30);
    ASSERT_TRUE(agent->set_destination(dest));
    frames(16);
    engine.set_time_scale(0.0f);
    Vec3 held = animal->transform().position();
    frames(32);
    EXPECT_EQ(animal->transform().position(), held);
    engine.set_time_scale(1.0f);
    // The destination is not set again, so the agent has to find a new way to the old one. From
    // (-20, 25) to (-8, 30) is 13 units, 2.6 seconds at speed 5, well inside the six allowed.
    animal->transform().set_position(on_ground(-20, 25));  // game code puts it elsewhere
    frames(64 * 6);
    EXPECT_LT(glm::distance(animal->transform().position(), dest), 0.05f);
}

TEST_F(NavigationTest, AnAgentOnAnInactiveObjectCannotBeSentUntilShown) {
    build(false);
    frames(1);
    EXPECT_FALSE(agent->set_destination(on_ground(-8, 10)));
    EXPECT_FALSE(agent->is_on_nav_mesh());
    // No frame runs between activation and the checks, so the agent must be placed on the mesh
    // within set_active itself or on the first question asked of it.
    animal->set_active(true);
    EXPECT_TRUE(agent->is_on_nav_mesh());
    EXPECT_TRUE(agent->set_destination(on_ground(-8, 10)));
    frames(64 * 3);
    EXPECT_LT(glm::distance(animal->transform().position(), on_ground(-8, 10)), 0.05f);
}

// Two levels side by side, both hidden at load, as the story scene lays them out: only the level
// shown has ground to walk, another shown later joins it, and hiding one keeps its ground.
TEST_F(NavigationTest, OnlyGroundThatWasShownHasAMesh) {
    eng::GameObject* levels[2] = {};
    eng::NavMeshAgent* walkers[2] = {};
    load([&](Scene& s) {
        for (int i = 0; i < 2; ++i) {
            auto& level = s.create("Level" + std::to_string(i));
            level.transform().set_position({100.0f * i, 0, 0});
            auto& g = s.create("Ground", &level);
            g.add_component<eng::Terrain>().data = std::make_shared<eng::HeightField>(
                eng::HeightField::from_function(41, 41, 1.0f, [](float, float) { return 2.0f; }));
            auto& w = s.create("Walker", &level);
            // The level's own offset is added here although the walker is its child, because
            // set_position takes world coordinates.
            w.transform().set_position({100.0f * i + 5, 2, 5});
            walkers[i] = &w.add_component<eng::NavMeshAgent>();
            level.set_active(false);
            levels[i] = &level;
        }
    });
    // With both levels hidden there is no mesh at all, and a query must then report a miss.
    EXPECT_EQ(eng::Navigation::of(engine).mesh(), nullptr);
    EXPECT_FALSE(eng::NavMesh::sample_position({20, 3, 20}, 2.0f).hit);
    frames(1);

    levels[0]->set_active(true);
    EXPECT_TRUE(eng::NavMesh::sample_position({20, 3, 20}, 2.0f).hit);
    EXPECT_FALSE(eng::NavMesh::sample_position({120, 3, 20}, 2.0f).hit);
    ASSERT_TRUE(walkers[0]->set_destination({30, 2, 30}));
    // The walker has about 35 units to go and covers at most 10.5 in these three seconds, so it is
    // still under way when the mesh is replaced below.
    frames(64 * 3);

    levels[1]->set_active(true);  // the mesh is built again over both; the walker walks on
    EXPECT_TRUE(eng::NavMesh::sample_position({120, 3, 20}, 2.0f).hit);
    ASSERT_TRUE(walkers[1]->set_destination({130, 2, 30}));
    const eng::NavMeshData* both = eng::Navigation::of(engine).mesh();
    frames(64 * 12);  // 35 units at 3.5 a second
    EXPECT_LT(glm::distance(walkers[0]->transform().position(), Vec3(30, 2, 30)), 0.05f);
    EXPECT_LT(glm::distance(walkers[1]->transform().position(), Vec3(130, 2, 30)), 0.05f);

    levels[0]->set_active(false);
    // The same pointer shows that hiding a level does not cause a new build.
    EXPECT_EQ(eng::Navigation::of(engine).mesh(), both);
    EXPECT_TRUE(eng::NavMesh::sample_position({20, 3, 20}, 2.0f).hit);
}

// Meshes are kept for the process, a few of them: scenes taken in turn each get theirs back, and
// the cache stays within its size however many scenes are loaded.
TEST_F(NavigationTest, BuiltMeshesAreKeptForLaterLoadsUpToTheCacheSize) {
    // The cache outlives a single test, so it is emptied first; otherwise the exact count of 2
    // below would depend on which tests ran before.
    eng::Navigation::clear_mesh_cache();
    auto flat = [this](float height) {
        load(
            [height](Scene& s) {
                s.create("Terrain").add_component<eng::Terrain>().data =
                    std::make_shared<eng::HeightField>(eng::HeightField::from_function(
                        21, 21, 1.0f, [height](float, float) { return height; }));
            },
            "flat" + std::to_string(height));
        return eng::Navigation::of(engine).mesh();
    };
    const eng::NavMeshData* one = flat(1);
    const eng::NavMeshData* two = flat(2);
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one, two);
    EXPECT_EQ(flat(1), one);  // kept in the cache, so the same mesh and no build
    EXPECT_EQ(flat(2), two);
    EXPECT_EQ(eng::Navigation::cached_mesh_count(), 2u);
    // Heights 3 to last are as many new meshes as the cache holds, on top of the two already
    // there. That is two more than fit, so some have to be dropped.
    const int last = 2 + static_cast<int>(eng::Navigation::kMeshCacheSize);
    for (int h = 3; h <= last; ++h) ASSERT_NE(flat(static_cast<float>(h)), nullptr);
    EXPECT_EQ(eng::Navigation::cached_mesh_count(), eng::Navigation::kMeshCacheSize);
    // The scene loaded last must still have a working mesh after others were dropped.
    EXPECT_TRUE(eng::NavMesh::sample_position({10, last + 0.5f, 10}, 1.0f).hit);
}

TEST_F(NavigationTest, ASceneLoadedAgainGetsItsMeshBackAndAChangedOneIsBuiltAnew) {
    build();
    const eng::NavMeshData* first = eng::Navigation::of(engine).mesh();
    ASSERT_NE(first, nullptr);
    // Loading by name runs the build callback again, which points animal and agent at the new
    // scene's objects for the calls below.
    engine.load_scene_now("test");
    EXPECT_EQ(eng::Navigation::of(engine).mesh(), first);
    animal->set_active(true);
    // The agent is given a path and no frames to walk it, so the next load takes the scene away
    // from an agent with a destination.
    ASSERT_TRUE(agent->set_destination(on_ground(-8, 20)));
    load(
        [](Scene& s) {
            auto& t = s.create("Terrain");
            t.add_component<eng::Terrain>().data = std::make_shared<eng::HeightField>(
                eng::HeightField::from_function(41, 41, 1.0f, [](float, float) { return 1.0f; }));
        },
        "other");
    EXPECT_NE(eng::Navigation::of(engine).mesh(), first);
    EXPECT_TRUE(eng::NavMesh::sample_position({20, 1, 20}, 0.5f).hit);
}

TEST_F(NavigationTest, ASceneWithoutGroundHasNoMesh) {
    load([](Scene& s) { s.create("Menu").add_component<eng::NavMeshAgent>(); });
    eng::NavMeshHit hit = eng::NavMesh::sample_position({0, 0, 0}, 100.0f);
    EXPECT_FALSE(hit.hit);
    EXPECT_FALSE(engine.find_path("Menu")->get_component<eng::NavMeshAgent>()->set_destination({}));
    // Stepping an agent that has no mesh must do no harm.
    frames(2);
}
