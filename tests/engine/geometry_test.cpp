/*
 * Checks overlap and raycast on spheres, capsules, boxes and triangles against results worked out
 * by hand. The solid shapes are held in one variant, so a single table can mix kinds, and
 * std::visit picks the matching overload for each row. Shapes that just touch count as
 * overlapping. A ray that starts inside a solid, or meets a triangle from behind, reports no hit.
 */
#include "engine/geometry.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <string>
#include <variant>

namespace eng {
namespace {

using Shape = std::variant<Sphere, Capsule, Box>;

// Puts the two shapes in the order Sphere, Capsule, Box before calling overlap, swapping them
// where needed. A Capsule and a Sphere are swapped, as is a Box with anything but a Box; the
// remaining pairs go through as they are.
bool overlap_any(const Shape& a, const Shape& b) {
    return std::visit(
        [](const auto& x, const auto& y) -> bool {
            using X = std::decay_t<decltype(x)>;
            using Y = std::decay_t<decltype(y)>;
            // std::visit compiles this lambda for all nine pairs of kinds. With if constexpr the
            // branches not taken are discarded, so a pair needs an overload in one order only.
            if constexpr (std::is_same_v<X, Capsule> && std::is_same_v<Y, Sphere>) {
                return overlap(y, x);
            } else if constexpr (std::is_same_v<X, Box> && !std::is_same_v<Y, Box>) {
                return overlap(y, x);
            } else {
                return overlap(x, y);
            }
        },
        a, b);
}

glm::quat yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}
glm::quat pitch(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0));
}
glm::quat roll(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

struct OverlapCase {
    std::string name;
    Shape a, b;
    bool expected;
};

TEST(GeometryOverlap, EveryPairOfKinds) {
    const Box unit{{0, 0, 0}, {1, 1, 1}, {}};
    const Box turned{{0, 0, 0}, {1, 1, 1}, yaw(45)};
    // Turned by 45 degrees, the unit box reaches sqrt(2) = 1.414 along x. A sphere at 1.6 touches
    // it with radius 0.2 (down to 1.4) but not with 0.15 (1.45). A turned box at 2.3 reaches in to
    // 0.886, inside the face at 1; at 2.5 it stops at 1.086. The crossed edges meet at a centre
    // distance of 2.828, so the last two rows lie 0.1 to either side of it.
    const OverlapCase cases[] = {
        {"spheres touching", Sphere{{0, 0, 0}, 1}, Sphere{{2, 0, 0}, 1}, true},
        {"spheres apart", Sphere{{0, 0, 0}, 1}, Sphere{{2.01f, 0, 0}, 1}, false},
        {"sphere at capsule side", Sphere{{1.4f, 1, 0}, 0.5f}, Capsule{{0, 0, 0}, {0, 2, 0}, 1},
         true},
        {"sphere beyond capsule cap", Sphere{{0, 3.6f, 0}, 0.5f}, Capsule{{0, 0, 0}, {0, 2, 0}, 1},
         false},
        {"sphere near box face", Sphere{{1.9f, 0, 0}, 1}, unit, true},
        {"sphere off box corner", Sphere{{1.8f, 1.8f, 1.8f}, 1}, unit, false},
        {"sphere at turned box corner", Sphere{{1.6f, 0, 0}, 0.2f}, turned, true},
        {"sphere clear of turned box", Sphere{{1.6f, 0, 0}, 0.15f}, turned, false},
        {"capsules crossing", Capsule{{-2, 0, 0}, {2, 0, 0}, 0.1f},
         Capsule{{0, -2, 0.15f}, {0, 2, 0.15f}, 0.1f}, true},
        {"capsules skew apart", Capsule{{-2, 0, 0}, {2, 0, 0}, 0.1f},
         Capsule{{0, -2, 0.25f}, {0, 2, 0.25f}, 0.1f}, false},
        {"capsule through box", Capsule{{-5, 0, 0}, {5, 0, 0}, 0.1f}, unit, true},
        {"capsule along box edge", Capsule{{-5, 1.2f, 1.2f}, {5, 1.2f, 1.2f}, 0.3f}, unit, true},
        {"capsule past box edge", Capsule{{-5, 1.25f, 1.25f}, {5, 1.25f, 1.25f}, 0.3f}, unit,
         false},
        {"capsule end near box", Capsule{{3, 0, 0}, {1.5f, 0, 0}, 0.49f}, unit, false},
        {"boxes face to face", unit, Box{{2, 0, 0}, {1, 1, 1}, {}}, true},
        {"boxes apart", unit, Box{{2.01f, 0, 0}, {1, 1, 1}, {}}, false},
        {"turned box corner into box", unit, Box{{2.3f, 0, 0}, {1, 1, 1}, yaw(45)}, true},
        {"turned box corner clear", unit, Box{{2.5f, 0, 0}, {1, 1, 1}, yaw(45)}, false},
        // Crossed edges: only the cross product of the two edges separates these.
        {"crossed edges apart", Box{{0, 0, 0}, {1, 1, 1}, roll(45)},
         Box{{0, 2.9284f, 0}, {1, 1, 1}, pitch(45)}, false},
        {"crossed edges touching", Box{{0, 0, 0}, {1, 1, 1}, roll(45)},
         Box{{0, 2.7284f, 0}, {1, 1, 1}, pitch(45)}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(overlap_any(c.a, c.b), c.expected) << c.name;
        // The swapped call takes the other branch of overlap_any for mixed pairs, and for equal
        // kinds it checks that the result is symmetric.
        EXPECT_EQ(overlap_any(c.b, c.a), c.expected) << c.name << " (swapped)";
    }
}

TEST(GeometryOverlap, ShapesAgainstATriangle) {
    // Lies in the plane y = 0 with its right angle at the origin; the long edge is the line x + z
    // = 4. The point (3, 0, 3) is 2 / sqrt(2) = 1.414 beyond that edge, out of reach for the
    // sphere and the box placed there.
    const Triangle t{{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
    // The sphere's lowest point is exactly on the plane, and that counts as contact; raised by 0.1
    // it no longer does.
    EXPECT_TRUE(overlap(Sphere{{1, 0.5f, 1}, 0.5f}, t));
    EXPECT_FALSE(overlap(Sphere{{1, 0.6f, 1}, 0.5f}, t));
    EXPECT_FALSE(overlap(Sphere{{3, 0, 3}, 0.5f}, t));               // beyond the long edge
    EXPECT_TRUE(overlap(Capsule{{1, -1, 1}, {1, 1, 1}, 0.01f}, t));  // pierces it
    EXPECT_FALSE(overlap(Capsule{{1, 0.3f, 1}, {2, 0.3f, 1}, 0.25f}, t));
    EXPECT_TRUE(overlap(Box{{1, 0.5f, 1}, {0.5f, 0.5f, 0.5f}, {}}, t));
    EXPECT_FALSE(overlap(Box{{1, 0.6f, 1}, {0.5f, 0.5f, 0.5f}, {}}, t));
    EXPECT_FALSE(overlap(Box{{3, 0, 3}, {0.5f, 0.5f, 0.5f}, yaw(45)}, t));
}

// One ray against one shape. The distance and normal are compared only when hits is true, so rows
// that miss leave them at zero.
struct RayCase {
    std::string name;
    Shape shape;
    glm::vec3 origin, direction;
    float max_distance;
    bool hits;
    float distance;
    glm::vec3 normal;
};

TEST(GeometryRaycast, DistancePointAndNormalPerKind) {
    // The component of a unit vector along a diagonal, used for the ray that meets the turned box.
    const float s = glm::sqrt(0.5f);
    // Distances run from the origin to the surface: the capsule from above has its top at 4 + 1 =
    // 5, so a ray from 10 travels 5. The turned box shows a face to the diagonal ray, whose origin
    // is sqrt(50) = 7.07 from the centre; the face is 1 from the centre, which leaves 6.07.
    const RayCase cases[] = {
        {"sphere head on", Sphere{{0, 0, 0}, 1}, {-5, 0, 0}, {1, 0, 0}, 10, true, 4, {-1, 0, 0}},
        {"sphere out of reach", Sphere{{0, 0, 0}, 1}, {-5, 0, 0}, {1, 0, 0}, 3.9f, false, 0, {}},
        {"sphere from inside", Sphere{{0, 0, 0}, 1}, {0.5f, 0, 0}, {1, 0, 0}, 10, false, 0, {}},
        {"sphere pointing away", Sphere{{0, 0, 0}, 1}, {-5, 0, 0}, {-1, 0, 0}, 10, false, 0, {}},
        {"capsule side",
         Capsule{{0, 0, 0}, {0, 4, 0}, 1},
         {-5, 2, 0},
         {1, 0, 0},
         10,
         true,
         4,
         {-1, 0, 0}},
        {"capsule cap from above",
         Capsule{{0, 0, 0}, {0, 4, 0}, 1},
         {0, 10, 0},
         {0, -1, 0},
         10,
         true,
         5,
         {0, 1, 0}},
        {"capsule from inside",
         Capsule{{0, 0, 0}, {0, 4, 0}, 1},
         {0, 2, 0},
         {0, -1, 0},
         10,
         false,
         0,
         {}},
        {"box face", Box{{0, 0, 0}, {1, 2, 3}, {}}, {0, 10, 0}, {0, -1, 0}, 20, true, 8, {0, 1, 0}},
        {"turned box edge on",
         Box{{0, 0, 0}, {1, 1, 1}, yaw(45)},
         {5, 0, 5},
         {-s, 0, -s},
         20,
         true,
         glm::sqrt(50.0f) - 1.0f,
         {s, 0, s}},
        {"box from inside", Box{{0, 0, 0}, {1, 1, 1}, {}}, {0, 0, 0}, {1, 0, 0}, 20, false, 0, {}},
        {"box missed", Box{{0, 0, 0}, {1, 1, 1}, {}}, {0, 1.5f, -5}, {0, 0, 1}, 20, false, 0, {}},
    };
    for (const auto& c : cases) {
        RayHit hit;
        bool got = std::visit(
            [&](const auto& shape) {
                return raycast(c.origin, c.direction, c.max_distance, shape, hit);
            },
            c.shape);
        // ASSERT ends the test on a wrong answer, so the checks below do not read a hit that was
        // not filled in.
        ASSERT_EQ(got, c.hits) << c.name;
        if (!got) continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.name;
        // The directions in the table have unit length, so the distance can be used directly as
        // the ray parameter.
        glm::vec3 expected_point = c.origin + c.direction * c.distance;
        EXPECT_NEAR(glm::length(hit.point - expected_point), 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(glm::length(hit.normal - c.normal), 0.0f, 1e-4f) << c.name;
    }
}

TEST(GeometryRaycast, TriangleIsOneSided) {
    // The order of the corners sets the facing side: (0, 0, 4) x (4, 0, 0) = (0, 16, 0), which
    // points up. The ray from below travels along the normal and passes through.
    const Triangle t{{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};  // normal up
    RayHit hit;
    ASSERT_TRUE(raycast({1, 3, 1}, {0, -1, 0}, 10, t, hit));
    EXPECT_FLOAT_EQ(hit.distance, 3.0f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-6f);
    EXPECT_FALSE(raycast({1, -3, 1}, {0, 1, 0}, 10, t, hit));
}

}  // namespace
}  // namespace eng
