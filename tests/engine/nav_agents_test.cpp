/*
 * Checks agents walking over a navigation mesh built from terrain with a wall in it. Each test
 * creates its own NavAgents on the shared mesh, sets destinations, and advances time by calling
 * update in steps of 1/64 s. A destination first waits for its path search, after which the agent
 * moves along the path until it arrives or is reset.
 */
#include "engine/nav_agents.hpp"

#include <gtest/gtest.h>

#include <string>

#include "nav_test_scene.hpp"

namespace eng {
namespace {

constexpr float kFrame = 1.0f / 64.0f;

class NavAgentsTest : public ::testing::Test {
  protected:
    // The mesh is built once and shared, since the tests only read it. The statics own raw
    // pointers, so release() hands the mesh over and TearDownTestSuite has to delete it.
    static void SetUpTestSuite() {
        input_ = new NavBuildInput(test::walled_terrain());
        mesh_ = NavMeshData::build(*input_, {}).release();
        ASSERT_NE(mesh_, nullptr);
    }
    static void TearDownTestSuite() {
        delete mesh_;
        delete input_;
    }
    // Takes the height from the terrain, so that points given as x and z lie on the surface.
    glm::vec3 on_ground(float x, float z) const { return {x, test::ground(*input_, x, z), z}; }

    static NavBuildInput* input_;
    static NavMeshData* mesh_;
};

NavBuildInput* NavAgentsTest::input_ = nullptr;
NavMeshData* NavAgentsTest::mesh_ = nullptr;

TEST_F(NavAgentsTest, AgentsReachTheirPointsAroundTheWallAndStop) {
    struct Case {
        std::string name;
        glm::vec2 from, to;
        float stopping_distance;
    };
    const Case cases[] = {
        {"straight, open ground", {-20, -20}, {-5, -25}, 0.0f},
        {"behind the wall", {-6, 0}, {6, 1}, 0.0f},
        {"behind the wall, other end", {5, -4}, {-5, 6}, 0.0f},
        {"along the slope", {10, 20}, {30, -30}, 0.0f},
        {"stopping short", {-6, 2}, {6, 2}, 1.5f},
        {"within the same polygon", {-20, -20}, {-20.5f, -20.2f}, 0.0f},
    };
    for (const auto& c : cases) {
        NavAgents agents(*mesh_);
        NavAgentParams p;
        p.speed = 6.0f;
        p.stopping_distance = c.stopping_distance;
        AgentId a = agents.add(on_ground(c.from.x, c.from.y), p);
        glm::vec3 dest = on_ground(c.to.x, c.to.y);
        ASSERT_TRUE(agents.set_destination(a, dest)) << c.name;
        glm::vec3 last = agents.position(a);
        int frames = 0;
        // A queued search counts as not finished even though the agent isn't moving yet. The limit
        // of 64 * 30 frames, 30 s, turns an agent that never arrives into a failure instead of an
        // endless loop.
        for (; frames < 64 * 30 && (agents.moving(a) || agents.path_pending(a)); ++frames) {
            agents.update(kFrame);
            glm::vec3 now = agents.position(a);
            // Each step is tested as a segment, so an agent can't skip through the wall between
            // two frames.
            EXPECT_FALSE(test::crosses_wall(last, now, 0.4f)) << c.name << " frame " << frames;
            // At speed 6 a frame allows 6 / 64 = 0.09375 units, plus a little for rounding.
            EXPECT_LE(glm::length(now - last), p.speed * kFrame + 1e-3f) << c.name;
            EXPECT_NEAR(now.y, test::ground(*input_, now.x, now.z), 1e-4f) << c.name;
            last = now;
        }
        ASSERT_FALSE(agents.moving(a)) << c.name << ": still walking";
        float off = glm::length(agents.position(a) - dest);
        if (c.stopping_distance > 0.0f) {
            // The straight-line distance may be slightly shorter than the path that is left, hence
            // the 0.1 of slack here, while the remaining distance is held to the limit itself.
            EXPECT_GT(off, c.stopping_distance - 0.1f) << c.name;
            EXPECT_LE(agents.remaining_distance(a), c.stopping_distance + 1e-3f) << c.name;
        } else {
            EXPECT_LT(off, 0.05f) << c.name;
        }
        // At rest it stays put.
        agents.update(kFrame);
        EXPECT_EQ(agents.velocity(a), glm::vec3(0.0f));
        // Arriving does not drop the path; reset_path does, as the next test shows.
        EXPECT_TRUE(agents.has_path(a));
    }
}

TEST_F(NavAgentsTest, RetargetResetAndUnreachableDestinations) {
    NavAgents agents(*mesh_);
    AgentId a = agents.add(on_ground(-20, 0));
    ASSERT_TRUE(agents.on_mesh(a));
    EXPECT_FALSE(agents.set_destination(a, {70, 3, 0}));  // beside the terrain
    // A refused destination leaves no path behind.
    EXPECT_FALSE(agents.has_path(a));

    ASSERT_TRUE(agents.set_destination(a, on_ground(-20, 20)));
    for (int i = 0; i < 64; ++i) agents.update(kFrame);
    EXPECT_GT(agents.position(a).z, 1.0f);
    // A new destination replaces the old one at once.
    glm::vec3 back = on_ground(-25, -5);
    ASSERT_TRUE(agents.set_destination(a, back));
    for (int i = 0; i < 64 * 10; ++i) agents.update(kFrame);
    EXPECT_LT(glm::length(agents.position(a) - back), 0.05f);

    ASSERT_TRUE(agents.set_destination(a, on_ground(-20, 20)));
    agents.update(kFrame);
    glm::vec3 stopped = agents.position(a);
    agents.reset_path(a);
    for (int i = 0; i < 32; ++i) agents.update(kFrame);
    // Compared exactly: after a reset the agent must not coast on, even slightly.
    EXPECT_EQ(agents.position(a), stopped);
    EXPECT_FALSE(agents.has_path(a));
    EXPECT_EQ(agents.remaining_distance(a), 0.0f);

    // An agent placed where there is no mesh cannot be sent anywhere.
    AgentId lost = agents.add({90, 0, 90});
    EXPECT_FALSE(agents.on_mesh(lost));
    EXPECT_FALSE(agents.set_destination(lost, on_ground(0, -30)));
}

TEST_F(NavAgentsTest, WarpKeepsTheDestination) {
    NavAgents agents(*mesh_);
    AgentId a = agents.add(on_ground(-20, -20));
    glm::vec3 dest = on_ground(-20, 20);
    ASSERT_TRUE(agents.set_destination(a, dest));
    agents.update(kFrame);
    ASSERT_TRUE(agents.warp(a, on_ground(20, 20)));
    EXPECT_NEAR(agents.position(a).x, 20.0f, 1e-3f);
    // No new set_destination call follows the warp, so the agent has to find its way back to (-20,
    // 20) from the other side by itself.
    for (int i = 0; i < 64 * 20; ++i) agents.update(kFrame);
    EXPECT_LT(glm::length(agents.position(a) - dest), 0.05f);
}

// Many agents sent off in one frame share the search budget: the searches take a few frames,
// and then every one of them walks and arrives.
TEST_F(NavAgentsTest, SearchesOfManyAgentsAreSpreadOverFrames) {
    // The second argument keeps the budget small enough that one update can't finish 40 searches,
    // which the check after the first update relies on.
    NavAgents agents(*mesh_, 64);
    std::vector<AgentId> ids;
    std::vector<glm::vec3> dests;
    for (int i = 0; i < 40; ++i) {
        float t = i / 40.0f;
        ids.push_back(agents.add(on_ground(-30 + 5 * t, -30 + 60 * t)));
        // Each destination is the start mirrored through the origin, for example (-30, -30) to
        // (30, 30), so the routes are long and cross near the middle.
        dests.push_back(on_ground(30 - 5 * t, 30 - 60 * t));
        ASSERT_TRUE(agents.set_destination(ids.back(), dests.back()));
    }
    agents.update(kFrame);
    EXPECT_GT(agents.queued_searches(), 0u);
    // 40 s of walking, enough for the queue to empty and for the agents served last to arrive as
    // well.
    for (int i = 0; i < 64 * 40; ++i) agents.update(kFrame);
    EXPECT_EQ(agents.queued_searches(), 0u);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_LT(glm::length(agents.position(ids[i]) - dests[i]), 0.05f) << i;
}

}  // namespace
}  // namespace eng
