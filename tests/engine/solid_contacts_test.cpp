// Moving bodies against solids: pushed out of what they run into, sliding along it, sharing the
// push with another moving body by mass, and never pushing what cannot move.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics_scene.hpp"

namespace eng {
namespace {

constexpr float kStep = 0.02f;
constexpr float kSlop = 0.005f;  // the overlap a resting contact keeps

Pose at(glm::vec3 p) {
    Pose pose;
    pose.position = p;
    return pose;
}

// A body without gravity at `p` moving at `v`, carrying `shape`.
BodyId mover(PhysicsScene& s, const ShapeDesc& shape, glm::vec3 p, glm::vec3 v, float mass = 1,
             std::uint64_t user = 0) {
    BodyState b;
    b.position = p;
    b.velocity = v;
    b.use_gravity = false;
    b.mass = mass;
    BodyId id = s.add_body(b);
    s.attach(s.add_collider(shape, at(p), false, user, 1000 + id), id);
    return id;
}

float depth_between(PhysicsScene& s, ColliderId a, ColliderId b) {
    glm::vec3 n;
    float d = 0;
    return penetration(s.world_shape(a), s.world_shape(b), n, d) ? d : 0.0f;
}

}  // namespace

TEST(SolidContacts, EveryKindOfBodyStopsAtAWallOfEveryKindAndSlidesAlongIt) {
    struct Shape {
        const char* name;
        ShapeDesc desc;
    };
    const Shape bodies[] = {{"sphere", ShapeDesc::sphere(0.5f)},
                            {"capsule", ShapeDesc::capsule(0.5f, 2.0f, 2)},
                            {"box", ShapeDesc::box({1, 1, 1})}};
    const Shape walls[] = {{"box wall", ShapeDesc::box({1, 4, 20})},
                           {"capsule post", ShapeDesc::capsule(2.0f, 20.0f, 2)},
                           {"sphere rock", ShapeDesc::sphere(3.0f)}};
    for (const Shape& body : bodies)
        for (const Shape& wall : walls) {
            SCOPED_TRACE(std::string(body.name) + " against " + wall.name);
            PhysicsScene s;
            ColliderId w = s.add_collider(wall.desc, at({5, 0, 0}), false, 1);
            BodyId b = mover(s, body.desc, {0, 0, 0}, {6, 0, 1});
            ColliderId bc = s.collider_count() - 1;  // the body's own, added last
            for (int i = 0; i < 100; ++i) {
                s.step(kStep);
                EXPECT_LE(depth_between(s, bc, w), kSlop + 1e-3f) << "step " << i;
            }
            const BodyState& st = s.body(b);
            EXPECT_GT(st.position.z, 1.0f);  // slides on along the wall
            if (&wall == &walls[0]) {
                // A flat face: stopped at it, nothing left of the run into it.
                EXPECT_LT(st.position.x, 5.0f - 0.5f);
                EXPECT_LT(st.velocity.x, 1e-3f);
            }
        }
}

TEST(SolidContacts, OverlappingBodiesArePartedInOneStepSharedByTheirMasses) {
    struct Case {
        const char* name;
        float mass_b;
        bool b_kinematic, b_frozen, b_trigger;
        float a_share;  // of the push, the rest going to b
    };
    const Case cases[] = {
        {"equal masses share it", 1, false, false, false, 0.5f},
        {"a body three times as heavy takes a quarter", 3, false, false, false, 0.75f},
        {"a kinematic body does not give way", 1, true, false, false, 1},
        {"a body with frozen position does not give way", 1, false, true, false, 1},
        {"a trigger pushes nothing", 1, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        BodyId a = mover(s, ShapeDesc::sphere(0.5f), {0, 0, 0}, {0, 0, 0});
        BodyState bs;
        bs.position = {0.5f, 0, 0};  // half a unit into a
        bs.use_gravity = false;
        bs.mass = c.mass_b;
        bs.kinematic = c.b_kinematic;
        if (c.b_frozen) bs.constraints = kFreezePosition;
        BodyId b = s.add_body(bs);
        s.attach(s.add_collider(ShapeDesc::sphere(0.5f), at(bs.position), c.b_trigger, 2, 9), b);
        s.step(kStep);
        const float push = 0.5f - kSlop;
        EXPECT_NEAR(s.body(a).position.x, -push * c.a_share, 1e-5f);
        EXPECT_NEAR(s.body(b).position.x, 0.5f + push * (c.b_trigger ? 0 : 1 - c.a_share), 1e-5f);
    }
}

TEST(SolidContacts, ABodyDrivenIntoAnotherPushesItAlongWithoutPassingThrough) {
    PhysicsScene s;
    BodyId a = mover(s, ShapeDesc::capsule(0.5f, 2.0f, 2), {0, 0, 0}, {0, 0, 0}, 60);
    BodyId b = mover(s, ShapeDesc::capsule(0.5f, 2.0f, 2), {0, 0, 3}, {0, 0, 0}, 40);
    for (int i = 0; i < 150; ++i) {
        s.body(a).velocity = {0, 0, 5};  // the player's controller drives it each step
        s.step(kStep);
        ASSERT_GE(s.body(b).position.z - s.body(a).position.z, 2.0f - kSlop - 1e-3f) << i;
    }
    EXPECT_GT(s.body(b).position.z, 10.0f);
}

}  // namespace eng
