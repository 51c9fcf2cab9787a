/*
 * Checks the vector and rotation helpers and the seeded random generator. Forward is +Z, up is +Y
 * and right is +X. Rotations are mostly judged by where they take those axes, or by comparing
 * quaternions up to sign, so that equivalent results pass. Tables of cases cover the degenerate
 * inputs too: zero vectors, opposite directions, straight up and down, and empty or reversed
 * ranges.
 */
#include "engine/math.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace {

using eng::Quat;
using eng::Vec3;

constexpr float kTol = 1e-5f;

::testing::AssertionResult near(const Vec3& a, const Vec3& b, float tol = kTol) {
    if (glm::length(a - b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

// Euler triples compared angle by angle, 359.999 being next to 0.
::testing::AssertionResult angles_near(const Vec3& a, const Vec3& b, float tol) {
    for (int i = 0; i < 3; ++i) {
        // For 359.999 against 0 the raw difference is 359.999, and the smaller of that and 360
        // minus it is 0.001, which passes.
        const float d = std::fmod(std::fabs(a[i] - b[i]), 360.0f);
        if (std::min(d, 360.0f - d) > tol)
            return ::testing::AssertionFailure()
                   << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                   << ", " << b.z << ")";
    }
    return ::testing::AssertionSuccess();
}

// Two quaternions name the same rotation when they are equal up to sign.
bool same_rotation(const Quat& a, const Quat& b) {
    // The dot product of unit quaternions q and -q is -1, yet both turn a vector the same way,
    // hence the absolute value.
    return std::fabs(std::fabs(glm::dot(a, b)) - 1.0f) < kTol;
}

TEST(MathTest, MoveTowardsStopsOnTheTarget) {
    struct Case {
        float from, to, step, want;
    };
    // The step is capped at the target but not at zero: a step of -2 from 0 towards 10 moves away
    // and gives -2.
    for (const Case c : {Case{0, 10, 3, 3}, Case{0, 10, 20, 10}, Case{10, 0, 3, 7},
                         Case{5, 5, 1, 5}, Case{0, 10, 0, 0}, Case{0, 10, -2, -2}}) {
        EXPECT_EQ(eng::move_towards(c.from, c.to, c.step), c.want) << c.from << "->" << c.to;
    }
    struct VCase {
        Vec3 from, to;
        float step;
        Vec3 want;
    };
    // The distance is 5, so a step of 1 covers a fifth of it and gives (0.6, 0.8, 0). A step of
    // exactly 5 lands on the target, and starting on the target must not divide by a zero length.
    for (const VCase c :
         {VCase{{0, 0, 0}, {3, 4, 0}, 1, {0.6f, 0.8f, 0}},
          VCase{{0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}}, VCase{{0, 0, 0}, {3, 4, 0}, 100, {3, 4, 0}},
          VCase{{1, 2, 3}, {1, 2, 3}, 1, {1, 2, 3}}, VCase{{1, 2, 3}, {4, 2, 3}, 0, {1, 2, 3}}}) {
        EXPECT_TRUE(near(eng::move_towards(c.from, c.to, c.step), c.want));
    }
    // Landing is exact, not merely close, so "arrived" tests by equality work.
    EXPECT_EQ(eng::move_towards(Vec3(0.1f, 0.2f, 0.3f), Vec3(7, 8, 9), 100.0f), Vec3(7, 8, 9));
}

TEST(MathTest, LookRotationPointsForwardAlongTheDirection) {
    const Vec3 world_up(0, 1, 0);
    for (const Vec3 dir : {Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(-1, 0, 0),
                           Vec3(1, 2, 3), Vec3(0, -5, 1), Vec3(0, 1, 0), Vec3(0, -2, 0)}) {
        const Quat q = eng::look_rotation(dir);
        EXPECT_NEAR(glm::length(q), 1.0f, kTol);
        EXPECT_TRUE(near(eng::forward(q), glm::normalize(dir)))
            << "dir " << dir.x << dir.y << dir.z;
        // Looking straight up or down leaves the roll undetermined, so for those directions only
        // the forward axis and unit length are checked.
        const bool parallel = glm::length(glm::cross(dir, world_up)) < kTol;
        if (!parallel) {
            // Upright: no roll, and the local up leans towards the world's up.
            EXPECT_NEAR(glm::dot(eng::right(q), world_up), 0.0f, kTol);
            EXPECT_GT(glm::dot(eng::up(q), world_up), 0.0f);
        }
    }
    // A zero direction has nothing to face and yields no rotation.
    EXPECT_TRUE(same_rotation(eng::look_rotation(Vec3(0, 0, 0)), glm::identity<Quat>()));
    // Facing +X is a quarter turn to the right about +Y.
    EXPECT_TRUE(same_rotation(eng::look_rotation(Vec3(1, 0, 0)), eng::angle_axis(90, {0, 1, 0})));
    // A custom up is honoured.
    EXPECT_TRUE(near(eng::up(eng::look_rotation({0, 0, 1}, {1, 0, 0})), {1, 0, 0}));
}

TEST(MathTest, FromToRotationTakesOneDirectionToTheOther) {
    // Lengths are mixed on purpose, as only directions count. For opposite pairs the cross product
    // is zero and gives no axis, so these cases need an axis chosen another way.
    const std::vector<std::pair<Vec3, Vec3>> table = {
        {{0, 0, 1}, {1, 0, 0}},  {{1, 0, 0}, {0, 1, 0}},   {{0, 0, 2}, {0, 0, 5}},
        {{1, 2, 3}, {-3, 1, 2}}, {{0, 0, 1}, {0, 0, -1}},  {{1, 0, 0}, {-1, 0, 0}},
        {{0, 1, 0}, {0, -1, 0}}, {{1, 1, 0}, {-1, -1, 0}}, {{0.3f, -2, 7}, {-0.3f, 2, -7}},
    };
    for (const auto& [from, to] : table) {
        const Quat q = eng::from_to_rotation(from, to);
        EXPECT_NEAR(glm::length(q), 1.0f, kTol);
        EXPECT_TRUE(near(q * glm::normalize(from), glm::normalize(to), 1e-4f));
    }
    // Turning a horizontal direction around keeps the world's up.
    EXPECT_TRUE(near(eng::from_to_rotation({0, 0, 1}, {0, 0, -1}) * Vec3(0, 1, 0), {0, 1, 0}));
    EXPECT_TRUE(same_rotation(eng::from_to_rotation({0, 0, 0}, {1, 0, 0}), glm::identity<Quat>()));
}

TEST(MathTest, RotateAroundQuarterTurns) {
    Vec3 pos(3, 1, 0);
    Quat rot = glm::identity<Quat>();
    const Vec3 pivot(2, 0, 0);
    // The start lies at (1, 1, 0) from the pivot. A quarter turn about +Y makes that offset (0, 1,
    // -1), hence (2, 1, -1); the height never changes, and the fourth turn is back at the start.
    const Vec3 expected[] = {{2, 1, -1}, {1, 1, 0}, {2, 1, 1}, {3, 1, 0}};
    const Vec3 facing[] = {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        eng::rotate_around(pos, rot, pivot, {0, 1, 0}, 90);
        EXPECT_TRUE(near(pos, expected[i])) << "turn " << i + 1;
        EXPECT_TRUE(near(eng::forward(rot), facing[i])) << "turn " << i + 1;
    }
    // Negative degrees turn back; a pivot on the position leaves it in place.
    eng::rotate_around(pos, rot, pivot, {0, 1, 0}, -90);
    EXPECT_TRUE(near(pos, {2, 1, 1}));
    eng::rotate_around(pos, rot, pos, {1, 0, 0}, 45);
    EXPECT_TRUE(near(pos, {2, 1, 1}));
}

TEST(MathTest, EulerAnglesApplyRollThenPitchThenYaw) {
    // Each axis alone, and a pair whose result tells the order apart.
    EXPECT_TRUE(near(eng::forward(eng::from_euler_degrees({0, 90, 0})), {1, 0, 0}));
    EXPECT_TRUE(near(eng::forward(eng::from_euler_degrees({90, 0, 0})), {0, -1, 0}));
    EXPECT_TRUE(near(eng::right(eng::from_euler_degrees({0, 0, 90})), {0, 1, 0}));
    const Quat q = eng::from_euler_degrees({90, 90, 0});
    // Pitch first tips forward down to -Y, and yaw about Y leaves it there. With yaw first,
    // forward would go to +X and a pitch about the world's X would leave it at +X.
    EXPECT_TRUE(near(eng::forward(q), {0, -1, 0}));
    EXPECT_TRUE(near(eng::up(q), {1, 0, 0}));

    struct Case {
        Vec3 in, out;
    };
    // Angles come back wrapped into 0 to 360, so (-10, 370, -5) reads (350, 10, 355). At a pitch
    // of 90 or -90, yaw and roll turn about the same line, and the expected split puts it all in
    // the yaw.
    for (const Case c : {Case{{0, 0, 0}, {0, 0, 0}}, Case{{30, 45, 60}, {30, 45, 60}},
                         Case{{-10, 370, -5}, {350, 10, 355}}, Case{{0, 180, 0}, {0, 180, 0}},
                         Case{{89, 200, 300}, {89, 200, 300}}, Case{{90, 30, 0}, {90, 30, 0}},
                         Case{{-90, 30, 0}, {270, 30, 0}}}) {
        const Vec3 got = eng::euler_degrees(eng::from_euler_degrees(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(got[i], 0.0f);
            EXPECT_LT(got[i], 360.0f);
        }
        EXPECT_TRUE(angles_near(got, c.out, 2e-2f)) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_TRUE(same_rotation(eng::from_euler_degrees(got), eng::from_euler_degrees(c.in)));
    }
}

TEST(MathTest, SlerpClampsAndTakesTheShortArc) {
    const Quat a = eng::angle_axis(10, {0, 1, 0});
    const Quat b = eng::angle_axis(350, {0, 1, 0});  // 20 degrees away the short way
    // Halfway along the short arc lies 0 degrees; the long way round would give 180.
    EXPECT_TRUE(same_rotation(eng::slerp(a, b, 0.5f), glm::identity<Quat>()));
    EXPECT_TRUE(same_rotation(eng::slerp(a, b, -1.0f), a));
    EXPECT_TRUE(same_rotation(eng::slerp(a, b, 2.0f), b));
}

TEST(RandomTest, SameSeedSameSequenceOnEveryPlatform) {
    eng::Random r(42);
    // Pinned values: any change here changes every seeded replay.
    const float first[] = {r.value(), r.value(), r.value()};
    // These draws continue the sequence after the three floats, and a braced list is evaluated
    // left to right, so reordering or inserting a draw changes the pinned numbers.
    const int ints[] = {r.range(0, 100), r.range(0, 100), r.range(-5, 5)};
    EXPECT_FLOAT_EQ(first[0], 0.75515556f);
    EXPECT_FLOAT_EQ(first[1], 0.63903141f);
    EXPECT_FLOAT_EQ(first[2], 0.75214523f);
    EXPECT_EQ(ints[0], 62);
    EXPECT_EQ(ints[1], 81);
    EXPECT_EQ(ints[2], 3);

    eng::Random a(7), b(99);
    b.seed(7);
    // Mixing the kinds of draw also shows that both generators use up the same amount of the
    // sequence per call, or they would drift apart.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(a.range(-3.0f, 3.0f), b.range(-3.0f, 3.0f));
        ASSERT_EQ(a.range(0, 1000), b.range(0, 1000));
        ASSERT_EQ(a.inside_unit_sphere(), b.inside_unit_sphere());
    }
}

TEST(RandomTest, RangesAreRespected) {
    eng::Random r(1);
    std::set<int> seen;
    for (int i = 0; i < 10000; ++i) {
        const int n = r.range(3, 7);
        ASSERT_GE(n, 3);
        ASSERT_LT(n, 7);
        seen.insert(n);
        // The width of this range does not fit in an int, so computing it in signed arithmetic
        // would overflow.
        const int wide = r.range(INT_MIN, INT_MAX);
        ASSERT_LT(wide, INT_MAX);
        const float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        const float f = r.range(2.0f, 4.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 4.0f);
        const float g = r.range(4.0f, 2.0f);  // reversed bounds
        ASSERT_GE(g, 2.0f);
        ASSERT_LE(g, 4.0f);
        ASSERT_LE(glm::length(r.inside_unit_sphere()), 1.0f + 1e-6f);
        ASSERT_LE(glm::length(r.inside_unit_circle()), 1.0f + 1e-6f);
        ASSERT_NEAR(glm::length(r.on_unit_sphere()), 1.0f, 1e-5f);
    }
    // The upper bound is exclusive for integers, and every value below it has to turn up.
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    EXPECT_EQ(r.range(5, 5), 5);
    // An empty or reversed integer range returns its first argument, whereas reversed float bounds
    // above still give values between the two.
    EXPECT_EQ(r.range(5, 2), 5);
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
}

}  // namespace
