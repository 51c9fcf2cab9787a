#include "engine/nav_mesh_data.hpp"

#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "nav_test_scene.hpp"

namespace eng {
namespace {

class NavMeshTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        input_ = new NavBuildInput(test::walled_terrain());
        std::string error;
        mesh_ = NavMeshData::build(*input_, {}, &error).release();
        ASSERT_NE(mesh_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete mesh_;
        delete input_;
    }
    static NavBuildInput* input_;
    static NavMeshData* mesh_;
};

NavBuildInput* NavMeshTest::input_ = nullptr;
NavMeshData* NavMeshTest::mesh_ = nullptr;

TEST_F(NavMeshTest, SamplePositionFindsTheNearestPointWithinTheDistance) {
    const NavBuildInput& in = *input_;
    float g = test::ground(in, 20, 5);
    struct Case {
        std::string name;
        glm::vec3 point;
        float max_distance;
        bool found;
        glm::vec3 expected;  // checked when found
        float tolerance;
    };
    const Case cases[] = {
        {"on the ground", {20, g, 5}, 1.0f, true, {20, g, 5}, 1e-4f},
        // The ground rolls, so the nearest point lies a little aside of the one straight below.
        {"above the ground, in reach", {20, g + 3, 5}, 5.0f, true, {20, g, 5}, 0.5f},
        {"above the ground, out of reach", {20, g + 3, 5}, 2.5f, false, {}, 0},
        {"far above, large radius", {20, g + 40, 5}, 50.0f, true, {20, g, 5}, 6.0f},
        // Inside the wall the nearest walkable point is beside it, an agent radius off its face.
        {"inside the wall",
         {0.2f, test::ground(in, 0.2f, 3) + 1, 3},
         5.0f,
         true,
         {1.5f, test::ground(in, 1.5f, 3), 3},
         0.35f},
        {"beyond the terrain", {70, 3, 0}, 5.0f, false, {}, 0},
        {"zero distance off the mesh", {20, g + 1, 5}, 0.0f, false, {}, 0},
        {"negative distance", {20, g, 5}, -1.0f, false, {}, 0},
    };
    for (const auto& c : cases) {
        glm::vec3 out{123.0f};
        bool found = mesh_->sample_position(c.point, c.max_distance, out);
        ASSERT_EQ(found, c.found) << c.name;
        if (found) {
            EXPECT_NEAR(glm::length(out - c.expected), 0.0f, c.tolerance) << c.name;
            EXPECT_LE(glm::length(out - c.point), c.max_distance) << c.name;
            // On the ground, and no farther than the ground straight below.
            EXPECT_NEAR(out.y, test::ground(in, out.x, out.z), 1e-4f) << c.name;
            float below = c.point.y - test::ground(in, c.point.x, c.point.z);
            if (std::abs(c.point.x) > 2.0f) {  // open ground: the point below is on the mesh
                EXPECT_LE(glm::length(out - c.point), below + 1e-3f) << c.name;
            }
        } else {
            EXPECT_EQ(out, c.point) << c.name;  // not found: the point comes back unchanged
        }
    }
}

TEST_F(NavMeshTest, PathsGoAroundTheWallAndFollowTheGround) {
    const NavBuildInput& in = *input_;
    glm::vec3 from{-8, test::ground(in, -8, 2), 2}, to{8, test::ground(in, 8, -3), -3};
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(mesh_->find_path(from, to, corners));
    ASSERT_GE(corners.size(), 3u);  // it has to turn at the wall's end
    EXPECT_NEAR(glm::length(corners.front() - from), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(corners.back() - to), 0.0f, 1e-3f);
    for (std::size_t i = 0; i + 1 < corners.size(); ++i)
        EXPECT_FALSE(test::crosses_wall(corners[i], corners[i + 1], 0.45f)) << i;
    for (const auto& c : corners) EXPECT_NEAR(c.y, test::ground(in, c.x, c.z), 1e-4f);
    EXPECT_FALSE(mesh_->find_path(from, {70, 3, 0}, corners));
}

TEST(NavMeshBuild, RefusesWhatItCannotBuild) {
    std::string error;
    NavBuildInput none;
    EXPECT_EQ(NavMeshData::build(none, {}, &error), nullptr);
    EXPECT_EQ(error, "no terrain to build on");
    NavBuildInput in = test::walled_terrain();
    NavBuildSettings bad;
    bad.cell_size = 0.0f;
    EXPECT_EQ(NavMeshData::build(in, bad, &error), nullptr);
    EXPECT_EQ(error, "invalid navigation build settings");
}

TEST(NavMeshBuild, TooSteepGroundIsNotWalkable) {
    NavBuildInput in;
    in.terrains.push_back({std::make_shared<HeightField>(HeightField::from_function(
        41, 41, 1.0f, [](float x, float) { return x < 20.0f ? 0.0f : 2.0f * (x - 20.0f); }))});
    auto mesh = NavMeshData::build(in, {});
    ASSERT_NE(mesh, nullptr);
    glm::vec3 out;
    EXPECT_TRUE(mesh->sample_position({10, 0, 20}, 0.5f, out));
    EXPECT_FALSE(mesh->sample_position({30, 20, 20}, 0.5f, out));
}

TEST(NavMeshBuild, TerrainsFarApartEachGetTheirMesh) {
    auto flat = [](float h) {
        return std::make_shared<HeightField>(
            HeightField::from_function(31, 31, 1.0f, [h](float, float) { return h; }));
    };
    NavBuildInput in;
    in.terrains.push_back({flat(0.0f), {0, 0, 0}});
    in.terrains.push_back({flat(5.0f), {1000, 0, 0}});
    auto mesh = NavMeshData::build(in, {});
    ASSERT_NE(mesh, nullptr);
    EXPECT_LT(mesh->tile_count(), 16);  // none of the empty tiles between them
    glm::vec3 out;
    ASSERT_TRUE(mesh->sample_position({15, 1, 15}, 2.0f, out));
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    ASSERT_TRUE(mesh->sample_position({1015, 6, 15}, 2.0f, out));
    EXPECT_FLOAT_EQ(out.y, 5.0f);
    EXPECT_FALSE(mesh->sample_position({500, 1, 15}, 20.0f, out));
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(mesh->find_path({15, 0, 15}, {1015, 5, 15}, corners));
    EXPECT_LT(corners.back().x, 40.0f);  // the way ends at the edge of the first one
}

// A flat plain 200 across at height 2 with one block on it: most of its tiles are alike and built
// once, the others on their own.
NavBuildInput plain_with_block() {
    NavBuildInput in;
    in.terrains.push_back({std::make_shared<HeightField>(HeightField::from_function(
                               51, 51, 4.0f, [](float, float) { return 2.0f; })),
                           {-100.0f, 0.0f, -100.0f}});
    in.obstacles.push_back(Box{{30.0f, 4.0f, 30.0f}, {2.0f, 2.0f, 2.0f}, {}});
    return in;
}

// Tiles built on worker threads give the same mesh as one thread does, whichever worker built a
// tile that others share.
TEST(NavMeshBuildThreadTest, ParallelBuildMatchesSerialBuild) {
    for (const NavBuildInput& in : {test::walled_terrain(), plain_with_block()}) {
        NavBuildSettings serial, parallel;
        serial.threads = 1;
        parallel.threads = 4;
        serial.tile_size = parallel.tile_size = 32;
        // Each build from nothing, so the parallel one cannot take the serial one's tiles.
        NavMeshData::forget_kept_tiles();
        auto a = NavMeshData::build(in, serial);
        NavMeshData::forget_kept_tiles();
        auto b = NavMeshData::build(in, parallel);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_GT(a->tile_count(), 16);
        EXPECT_EQ(a->tile_count(), b->tile_count());
        EXPECT_EQ(a->polygon_count(), b->polygon_count());
        for (float x = -35; x < 35; x += 7.3f) {
            glm::vec3 pa, pb;
            glm::vec3 p{x, 10.0f, x * 0.5f};
            ASSERT_EQ(a->sample_position(p, 20, pa), b->sample_position(p, 20, pb));
            EXPECT_EQ(pa, pb);
        }
    }
}

// Tiles made from one built like them stand where they belong and join their neighbours: the
// whole plain is walkable at its height, a path crosses it, and the block is not shared out.
TEST(NavMeshBuild, AlikeTilesAreWalkableWhereTheyStandAndJoinUp) {
    NavBuildSettings s;
    s.tile_size = 32;
    auto mesh = NavMeshData::build(plain_with_block(), s);
    ASSERT_NE(mesh, nullptr);
    glm::vec3 out;
    for (float x = -90; x <= 90; x += 9.1f)
        for (float z = -90; z <= 90; z += 9.1f) {
            if (std::abs(x - 30) < 4 && std::abs(z - 30) < 4) continue;
            ASSERT_TRUE(mesh->sample_position({x, 2.5f, z}, 1.0f, out)) << x << "," << z;
            EXPECT_FLOAT_EQ(out.y, 2.0f);
            EXPECT_NEAR(out.x, x, 1e-3f);
            EXPECT_NEAR(out.z, z, 1e-3f);
        }
    EXPECT_FALSE(mesh->sample_position({30, 2.5f, 30}, 1.0f, out));  // under the block
    std::vector<glm::vec3> corners;
    ASSERT_TRUE(mesh->find_path({-90, 2, 30}, {90, 2, 30}, corners));
    EXPECT_NEAR(corners.back().x, 90.0f, 1e-3f);
    EXPECT_GT(corners.size(), 2u);  // round the block

    // Level ground at two heights: the middles of both are alike within each, not across.
    NavBuildInput two;
    for (float h : {2.0f, 7.0f})
        two.terrains.push_back({std::make_shared<HeightField>(HeightField::from_function(
                                    41, 41, 4.0f, [h](float, float) { return h; })),
                                {h * 100.0f, 0.0f, 0.0f}});
    auto both = NavMeshData::build(two, s);
    ASSERT_NE(both, nullptr);
    for (float h : {2.0f, 7.0f}) {
        ASSERT_TRUE(both->sample_position({h * 100.0f + 80, h + 0.5f, 80}, 1.0f, out)) << h;
        EXPECT_FALSE(both->sample_position({h * 100.0f + 80, h + 2.5f, 80}, 1.5f, out)) << h;
    }
}

// Every tile's bytes, in the mesh's tile order.
std::vector<std::vector<unsigned char>> tile_bytes(const NavMeshData& mesh) {
    std::vector<std::vector<unsigned char>> out;
    const dtNavMesh& m = *mesh.detour_mesh();
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header)
            out.emplace_back(t->data, t->data + t->dataSize);
    return out;
}

// A build that finds tiles kept from earlier builds gives the mesh a first build gives, byte for
// byte, and never takes a kept tile its settings or height range would have made otherwise.
TEST(NavMeshBuild, TilesKeptFromEarlierBuildsGiveTheMeshAFirstBuildGives) {
    auto plain = [](glm::vec3 origin, float height) {
        NavBuildInput in;
        in.terrains.push_back({std::make_shared<HeightField>(HeightField::from_function(
                                   41, 61, 4.0f, [height](float, float) { return height; })),
                               origin});
        return in;
    };
    NavBuildSettings usual, wider, finer;
    wider.agent_radius = 1.5f;
    finer.cell_height = 0.1f;
    NavBuildInput blocked = plain_with_block();
    for (Box& b : blocked.obstacles) b.center.x += 400.0f;
    for (auto& t : blocked.terrains) t.origin.x += 400.0f;
    const struct {
        const char* what;
        NavBuildInput in;
        NavBuildSettings settings;
    } cases[] = {
        {"the same plain elsewhere", plain({880, 0, -40}, 0.0f), usual},
        {"the same plain raised", plain({0, 3, 0}, 0.0f), usual},
        {"a plain at another height", plain({0, 0, 0}, 2.5f), usual},
        {"a wider agent", plain({0, 0, 0}, 0.0f), wider},
        {"finer voxels", plain({0, 0, 0}, 0.0f), finer},
        {"a plain with a block", blocked, usual},
    };
    const NavBuildInput first = plain({-120, 0, -40}, 0.0f);
    for (const auto& c : cases) {
        NavMeshData::forget_kept_tiles();
        ASSERT_NE(NavMeshData::build(first, usual), nullptr);
        auto warm = NavMeshData::build(c.in, c.settings);
        NavMeshData::forget_kept_tiles();
        auto cold = NavMeshData::build(c.in, c.settings);
        ASSERT_NE(warm, nullptr) << c.what;
        ASSERT_NE(cold, nullptr) << c.what;
        EXPECT_EQ(warm->tile_count(), cold->tile_count()) << c.what;
        EXPECT_TRUE(tile_bytes(*warm) == tile_bytes(*cold)) << c.what;
    }
}

// A cached mesh serves engines on several threads at once: each searches it for paths and points.
TEST(NavMeshSharedThreadTest, OneMeshSearchedFromSeveralThreads) {
    NavBuildInput in = test::walled_terrain();
    auto mesh = NavMeshData::build(in, {});
    ASSERT_NE(mesh, nullptr);
    std::vector<glm::vec3> expected;
    ASSERT_TRUE(mesh->find_path({-8, 3, 2}, {8, 3, -3}, expected));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            std::vector<glm::vec3> corners;
            glm::vec3 out;
            for (int i = 0; i < 50; ++i) {
                if (!mesh->find_path({-8, 3, 2}, {8, 3, -3}, corners) || corners != expected)
                    ++wrong;
                if (!mesh->sample_position({10, 10, 10}, 20.0f, out)) ++wrong;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace eng
