/*
 * Tests a height field as a surface to sample, to cast rays at and to overlap with shapes. A
 * sloping plane serves for sampling and rays, since its height and normal are known in closed form
 * at any point. Level ground serves for the shapes, so that contact depends on their height alone.
 * Fields built from bad input are empty and answer queries with no contact.
 */
#include "engine/height_field.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace eng {
namespace {

// A plane rising 0.5 per unit along x and 0.25 along z, 2 above the corner.
HeightField slope() {
    // 21 samples at a spacing of 1 cover 0 to 20 on both axes, so the tests at 20 read the very
    // edge of the field.
    return HeightField::from_function(21, 21, 1.0f,
                                      [](float x, float z) { return 2.0f + 0.5f * x + 0.25f * z; });
}

// The upward normal of a height function is (-dh/dx, 1, -dh/dz), normalised.
const glm::vec3 kSlopeNormal = glm::normalize(glm::vec3(-0.5f, 1.0f, -0.25f));

TEST(HeightFieldTest, HeightAndNormalOfAPlaneAreExactEverywhere) {
    HeightField hf = slope();
    for (float x : {0.0f, 0.3f, 7.5f, 13.25f, 20.0f})
        for (float z : {0.0f, 0.7f, 9.5f, 20.0f}) {
            EXPECT_NEAR(hf.height_at(x, z), 2.0f + 0.5f * x + 0.25f * z, 1e-4f) << x << "," << z;
            EXPECT_NEAR(glm::length(hf.normal_at(x, z) - kSlopeNormal), 0.0f, 1e-5f);
        }
}

TEST(HeightFieldTest, BadInputGivesAnEmptyField) {
    // Three ways to be invalid: a single sample along one axis, which makes no cell, a spacing of
    // zero, and 8 heights for a 3 by 3 grid.
    EXPECT_TRUE(HeightField(1, 5, 1.0f, std::vector<float>(5)).empty());
    EXPECT_TRUE(HeightField(3, 3, 0.0f, std::vector<float>(9)).empty());
    EXPECT_TRUE(HeightField(3, 3, 1.0f, std::vector<float>(8)).empty());
    HeightField empty;
    RayHit hit;
    EXPECT_FALSE(empty.raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_FALSE(empty.overlaps(Sphere{{0, 0, 0}, 1}));
}

TEST(HeightFieldTest, RaysHitTheSurfaceFromAboveOnly) {
    HeightField hf = slope();
    struct Case {
        glm::vec3 origin, direction;
        float max_distance;
        bool hits;
    };
    const glm::vec3 oblique = glm::normalize(glm::vec3(1.0f, -1.0f, 0.5f));
    // At (5.5, 4.5) the ground is 2 + 2.75 + 1.125 = 5.875 high. From 30 the ray needs 24.125, so
    // a limit of 10 is too short, and an origin at 0 is underground. The last ray, at height 12,
    // passes over the edge, where the ground is 4.5, and hits at x = 15.
    const Case cases[] = {
        {{5.5f, 30, 4.5f}, {0, -1, 0}, 100, true},
        {{5.5f, 30, 4.5f}, {0, -1, 0}, 10, false},    // too short
        {{5.5f, 0, 4.5f}, {0, -1, 0}, 100, false},    // starts under the ground
        {{5.5f, 0, 4.5f}, {0, 1, 0}, 100, false},     // from below, going up
        {{25.0f, 30, 4.5f}, {0, -1, 0}, 100, false},  // beside the field
        {{1.0f, 20, 1.0f}, oblique, 100, true},       // crosses several cells
        {{-10.0f, 12, 10.0f}, {1, 0, 0}, 100, true},  // enters from the side
    };
    for (const auto& c : cases) {
        RayHit hit;
        ASSERT_EQ(hf.raycast(c.origin, c.direction, c.max_distance, hit), c.hits)
            << c.origin.x << "," << c.origin.y << "," << c.origin.z;
        if (!c.hits) continue;
        EXPECT_NEAR(hit.point.y, hf.height_at(hit.point.x, hit.point.z), 1e-3f);
        EXPECT_NEAR(glm::length(hit.normal - kSlopeNormal), 0.0f, 1e-5f);
        // Checks that distance and point agree, as they are separate fields of the hit.
        EXPECT_NEAR(glm::length(c.origin + c.direction * hit.distance - hit.point), 0.0f, 1e-3f);
    }
}

TEST(HeightFieldTest, ShapesTouchTheGroundWhenTheyReachOrSinkIntoIt) {
    // Level ground at height 1 over 0 to 10. Below the surface it counts as solid to any depth
    // tested here, so the sphere at -20 still overlaps, while one at x = 15 is past the edge.
    HeightField hf = HeightField::from_function(11, 11, 1.0f, [](float, float) { return 1.0f; });
    EXPECT_TRUE(hf.overlaps(Sphere{{5, 1.5f, 5}, 0.5f}));
    EXPECT_FALSE(hf.overlaps(Sphere{{5, 1.6f, 5}, 0.5f}));
    EXPECT_TRUE(hf.overlaps(Sphere{{5, -20.0f, 5}, 0.5f}));  // buried
    EXPECT_FALSE(hf.overlaps(Sphere{{15, 1.0f, 5}, 0.5f}));  // beside the field
    EXPECT_TRUE(hf.overlaps(Capsule{{5, 1.4f, 5}, {5, 3, 5}, 0.5f}));
    EXPECT_FALSE(hf.overlaps(Capsule{{5, 1.6f, 5}, {5, 3, 5}, 0.5f}));
    EXPECT_TRUE(hf.overlaps(Box{{5, 1.4f, 5}, {0.5f, 0.5f, 0.5f}, {}}));
    EXPECT_FALSE(hf.overlaps(Box{{5, 1.6f, 5}, {0.5f, 0.5f, 0.5f}, {}}));
}

}  // namespace
}  // namespace eng
