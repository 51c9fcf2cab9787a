/*
 * Checks a physics scene from outside: small scenes are built from colliders and bodies, moved on
 * in fixed steps, and the trigger events, ray hits and body states are compared with values worked
 * out by hand or by testing every collider. Changes to colliders and bodies are made between
 * steps, and the events read after a step are those of that step. The larger scenes use seeded
 * random shapes and compare the scene's answers with plain loops over overlap() and raycast(), so
 * those shape functions are the reference there. Each test builds its own scenes, so nothing
 * carries over between tests.
 */
#include "engine/physics_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

namespace eng {
namespace {

// A power of two, so the step is exact in a float and 64 steps add up to exactly one second.
constexpr float kStep = 1.0f / 64.0f;

// Sets the position only; the rotation stays at the default of Pose.
Pose at(glm::vec3 p) {
    Pose pose;
    pose.position = p;
    return pose;
}

// Keeps the order of the events and of the two users in each, so comparing the text checks both. A
// step without events gives an empty string.
std::string describe(const std::vector<TriggerEvent>& events) {
    std::string s;
    for (const auto& e : events) {
        if (!s.empty()) s += " ";
        s += (e.kind == TriggerEvent::Kind::Enter ? "enter " : "exit ") + std::to_string(e.user_a) +
             "-" + std::to_string(e.user_b);
    }
    return s;
}

// 41 samples one unit apart span 40 units, which is why the tests place the corner at -20, -20 to
// centre the ground on the origin.
std::shared_ptr<const HeightField> flat_ground(float height, int samples = 41) {
    return std::make_shared<HeightField>(HeightField::from_function(
        samples, samples, 1.0f, [height](float, float) { return height; }));
}

// Scenes for the trigger table: a trigger box (user 1) at the origin and a kinematic sphere mover
// (user 2); each step applies one action, then the step's events are compared.
enum class Act { MoveTo, Disable, Enable, Remove, Readd, None };
// One row of a scene's script. The position is read by MoveTo alone, and the expected text is not
// compared when step is false.
struct StepAction {
    Act act;
    glm::vec3 where;
    std::string expected;
    bool step = true;  // false: the next action follows before any physics step
};
struct TriggerCase {
    std::string name;
    std::vector<StepAction> steps;
};

// The box reaches 1 from the origin and the mover has radius 0.5, so they overlap while the
// mover's x is within 1.5. At -1.2 it is inside, at -3 and 3 it is outside. Overlap is judged
// where a step ends, so a jump from -3 to 3 gives no event. Switching off and on between two steps
// still gives an exit and a fresh enter, in that order.
TEST(PhysicsTriggers, EnterAndExitOncePerPair) {
    const TriggerCase cases[] = {
        {"kinematic mover passes through",
         {{Act::MoveTo, {-3, 0, 0}, ""},
          {Act::MoveTo, {-1.2f, 0, 0}, "enter 1-2"},
          {Act::MoveTo, {0, 0, 0}, ""},
          {Act::MoveTo, {1.2f, 0, 0}, ""},
          {Act::MoveTo, {3, 0, 0}, "exit 1-2"},
          {Act::None, {}, ""}}},
        {"mover jumps over the volume in one step",
         {{Act::MoveTo, {-3, 0, 0}, ""}, {Act::MoveTo, {3, 0, 0}, ""}}},
        {"deactivated inside, exit once",
         {{Act::MoveTo, {0, 0, 0}, "enter 1-2"},
          {Act::Disable, {}, "exit 1-2"},
          {Act::None, {}, ""}}},
        {"re-activated while overlapping, fresh enter",
         {{Act::MoveTo, {0, 0, 0}, "enter 1-2"},
          {Act::Disable, {}, "exit 1-2"},
          {Act::Enable, {}, "enter 1-2"},
          {Act::None, {}, ""}}},
        {"removed inside, exit once",
         {{Act::MoveTo, {0, 0, 0}, "enter 1-2"},
          {Act::Remove, {}, "exit 1-2"},
          {Act::None, {}, ""}}},
        {"added back inside",
         {{Act::MoveTo, {0, 0, 0}, "enter 1-2"},
          {Act::Remove, {}, "exit 1-2"},
          {Act::Readd, {}, "enter 1-2"}}},
        {"deactivated and re-activated between two steps",
         {{Act::MoveTo, {0, 0, 0}, "enter 1-2"},
          {Act::Disable, {}, "", false},
          {Act::Enable, {}, "exit 1-2 enter 1-2"},
          {Act::None, {}, ""}}},
    };
    for (const auto& c : cases) {
        PhysicsScene scene;
        ColliderId trigger = scene.add_collider(ShapeDesc::box({2, 2, 2}), at({0, 0, 0}), true, 1);
        (void)trigger;
        // A kinematic body stays where the script puts it, so gravity cannot disturb the overlaps.
        // It starts at x -10, well clear of the trigger.
        BodyState kin;
        kin.kinematic = true;
        kin.position = {-10, 0, 0};
        BodyId body = scene.add_body(kin);
        // The mover's group 99 is not given to the trigger, so the rule that one group never pairs
        // does not apply here.
        ColliderId mover =
            scene.add_collider(ShapeDesc::sphere(0.5f), at(kin.position), false, 2, 99);
        scene.attach(mover, body);
        // Remembers the mover's place so that a collider added back starts where its body stands.
        glm::vec3 last = kin.position;
        std::vector<std::string> got, want;
        for (const StepAction& s : c.steps) {
            switch (s.act) {
                case Act::MoveTo:
                    // The body is moved, not the collider; the next step has to carry the attached
                    // collider along before it looks for pairs.
                    scene.body(body).position = s.where;
                    last = s.where;
                    break;
                case Act::Disable:
                    scene.set_enabled(mover, false);
                    break;
                case Act::Enable:
                    scene.set_enabled(mover, true);
                    break;
                case Act::Remove:
                    scene.remove_collider(mover);
                    break;
                case Act::Readd:
                    // The removed collider's id is finished with, so the new id replaces it and
                    // must be attached to the same body again.
                    mover = scene.add_collider(ShapeDesc::sphere(0.5f), at(last), false, 2, 99);
                    scene.attach(mover, body);
                    break;
                case Act::None:
                    break;
            }
            // Neither list gets an entry here, so the changes pile up and the next row's expected
            // text covers them together.
            if (!s.step) continue;
            scene.step(kStep);
            got.push_back(describe(scene.events()));
            want.push_back(s.expected);
        }
        // Comparing whole lists shows the full run of events when a row fails, not just the first
        // wrong step.
        EXPECT_EQ(got, want) << c.name;
    }
}

// All ten pairs of these five colliders overlap, so a pair missing from the events is missing
// because of a rule and not because of distance. Three pairs are solid with solid (1-2, 1-4, 2-4)
// and one shares a group (3-4), which leaves six. Two triggers do pair with each other (3-5).
TEST(PhysicsTriggers, WhichPairsCount) {
    PhysicsScene scene;
    scene.add_collider(ShapeDesc::sphere(1), at({0, 0, 0}), false, 1);  // solid
    scene.add_collider(ShapeDesc::sphere(1), at({1, 0, 0}), false, 2);  // solid, touching 1
    scene.add_collider(ShapeDesc::box({1, 1, 1}), at({0.5f, 0, 0}), true, 3,
                       7);  // trigger, group 7
    scene.add_collider(ShapeDesc::capsule(0.3f, 2), at({0.5f, 0.5f, 0}), false, 4,
                       7);                                                    // same group
    scene.add_collider(ShapeDesc::sphere(0.5f), at({-0.2f, 0, 0}), true, 5);  // trigger
    scene.step(kStep);
    // Two solids never pair (1-2), nor do colliders of one group (3-4); triggers pair with the
    // rest.
    EXPECT_EQ(describe(scene.events()),
              "enter 1-3 enter 1-5 enter 2-3 enter 2-5 enter 3-5 enter 4-5");
}

// The trigger's lowest point is at 2.5 at first, clear of the ground at 1. Moved to y 1.4 it
// reaches down to 0.9 and enters; after that an unchanged overlap must give no further events.
TEST(PhysicsTriggers, TriggerTouchingTerrainAndSteadyPairsStaySilent) {
    PhysicsScene scene;
    scene.add_collider(ShapeDesc::height_field(flat_ground(1.0f)), at({-20, 0, -20}), false, 1);
    ColliderId t = scene.add_collider(ShapeDesc::sphere(0.5f), at({0, 3, 0}), true, 2);
    scene.step(kStep);
    EXPECT_EQ(describe(scene.events()), "");
    // This collider has no body, so its own pose is set directly.
    scene.set_pose(t, at({0, 1.4f, 0}));
    scene.step(kStep);
    EXPECT_EQ(describe(scene.events()), "enter 1-2");
    for (int i = 0; i < 3; ++i) {
        scene.step(kStep);
        EXPECT_EQ(describe(scene.events()), "");
    }
}

// A mixed pair answers the same whichever shape comes first, just short of touching and just past.
TEST(PhysicsShapes, MixedPairsOverlapTheSameEitherWayRound) {
    // Reach is the distance from centre to surface along x. The capsule's axis is 1, which stands
    // it upright, so its reach is the radius 0.5 and not half its height.
    struct Kind {
        const char* name;
        ShapeDesc shape;
        float reach;  // along x from its centre
    };
    const Kind kinds[] = {
        {"sphere", ShapeDesc::sphere(1.0f), 1.0f},
        {"box", ShapeDesc::box(glm::vec3(2.0f)), 1.0f},
        {"capsule", ShapeDesc::capsule(0.5f, 3.0f, 1), 0.5f},
    };
    // Nine ordered pairs with two gaps each, and overlap() is asked both ways round for every one.
    for (const Kind& a : kinds)
        for (const Kind& b : kinds)
            for (float gap : {-0.1f, 0.1f}) {
                const WorldShape wa = place(a.shape, at({0, 0, 0}));
                // Puts the two surfaces exactly gap apart. For sphere and box the centres are 1.9
                // apart at gap -0.1, which overlaps, and 2.1 apart at gap 0.1, which does not.
                const WorldShape wb = place(b.shape, at({a.reach + b.reach + gap, 0, 0}));
                const bool want = gap < 0;
                EXPECT_EQ(overlap(wa, wb), want) << a.name << "-" << b.name << " gap " << gap;
                EXPECT_EQ(overlap(wb, wa), want) << b.name << "-" << a.name << " gap " << gap;
            }
}

// The broadphase must find exactly the pairs a test of every collider against every other finds,
// whatever the sizes (including colliders far larger than a grid cell) and wherever they stand.
TEST(PhysicsTriggers, BroadphaseFindsTheSamePairsAsTestingAll) {
    // The fixed seed gives the same number sequence on each run. It is drawn from across the
    // rounds, so the three rounds hold different scenes.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-60.0f, 60.0f), small(0.2f, 2.0f), unit(0.0f, 1.0f);
    for (int round = 0; round < 3; ++round) {
        PhysicsScene scene;
        // The three lists after this one are the reference copy, indexed by i, which is also the
        // user value given to the scene.
        std::vector<ColliderId> ids;
        std::vector<ShapeDesc> shapes;
        std::vector<Pose> poses;
        std::vector<bool> trigger;
        for (int i = 0; i < 400; ++i) {
            ShapeDesc d;
            float k = unit(rng);
            // Hits i = 0, 97, 194, 291 and 388. A size drawn from 0.2 to 2 becomes 8 to 80 there.
            float scale = i % 97 == 0 ? 40.0f : 1.0f;  // a few huge volumes
            if (k < 0.4f)
                d = ShapeDesc::sphere(small(rng) * scale);
            else if (k < 0.7f)
                d = ShapeDesc::box(glm::vec3(small(rng), small(rng), small(rng)) * scale);
            else
                d = ShapeDesc::capsule(small(rng) * 0.5f * scale, small(rng) * 3 * scale, i % 3);
            // Heights are squeezed to within 6 of zero so that enough colliders meet to make the
            // comparison worthwhile.
            Pose p = at({pos(rng), pos(rng) * 0.1f, pos(rng)});
            // The 0.1 keeps the axis from being the zero vector, which cannot be normalized.
            p.rotation =
                glm::angleAxis(unit(rng) * 6.28f,
                               glm::normalize(glm::vec3(unit(rng) + 0.1f, unit(rng), unit(rng))));
            bool trig = unit(rng) < 0.3f;
            ids.push_back(scene.add_collider(d, p, trig, static_cast<std::uint64_t>(i)));
            shapes.push_back(d);
            poses.push_back(p);
            trigger.push_back(trig);
        }
        // One step of a fresh scene: every overlap is new, so the events should name the complete
        // set of pairs.
        scene.step(kStep);
        std::set<std::pair<int, int>> got, want;
        // The kind of event is not looked at, and a set would hide a pair reported twice; this
        // test is about which pairs are found.
        for (const auto& e : scene.events())
            got.insert({static_cast<int>(e.user_a), static_cast<int>(e.user_b)});
        // With i below j each pair is built once, lower number first, so an event must also name
        // the lower user first to match.
        for (int i = 0; i < 400; ++i)
            for (int j = i + 1; j < 400; ++j)
                if ((trigger[i] || trigger[j]) &&
                    overlap(place(shapes[i], poses[i]), place(shapes[j], poses[j])))
                    want.insert({i, j});
        EXPECT_EQ(got, want) << "round " << round;
        // Guards against a random scene so sparse that two nearly empty sets agree.
        EXPECT_GT(want.size(), 20u);
    }
}

// The broadphase keeps its lists from step to step: over many steps of colliders drifting, jumping
// far away and back, switching off and on, leaving and coming back, and turning into triggers and
// back, the pairs and the nearest ray hits stay those found by testing everything.
TEST(PhysicsTriggers, PairsAndRaysStayRightAsCollidersMoveAndChange) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> pos(-30.0f, 30.0f), size(0.3f, 2.5f), unit(0.0f, 1.0f),
        step(-0.6f, 0.6f);
    PhysicsScene scene;
    // The test's own record of what the scene should hold. Each change made to the scene is made
    // here too, and the expected pairs and hits are worked out from it.
    struct Item {
        ColliderId id = kNoId;
        ShapeDesc shape;
        Pose pose;
        bool trigger = false;
        bool enabled = true;
    };
    std::vector<Item> items(250);
    // Every call brings a new id, and a new collider starts enabled, so the record is set back to
    // match even if the old one was switched off.
    auto add = [&](Item& it) {
        it.id = scene.add_collider(it.shape, it.pose, it.trigger);
        it.enabled = true;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        float k = unit(rng);
        it.shape = k < 0.4f   ? ShapeDesc::sphere(size(rng))
                   : k < 0.7f ? ShapeDesc::box({size(rng), size(rng), size(rng)})
                              : ShapeDesc::capsule(0.5f * size(rng), 2.0f * size(rng));
        // Five of the 250 items become bars 60 units long.
        if (i % 50 == 0) it.shape = ShapeDesc::box(glm::vec3(60.0f, 1.0f, 2.0f));  // spans cells
        it.pose = at({pos(rng), 0.2f * pos(rng), pos(rng)});
        it.trigger = unit(rng) < 0.25f;
        add(it);
    }
    // The running set of overlapping pairs, built up from enter and exit events alone and never
    // read from the scene directly.
    std::set<std::pair<ColliderId, ColliderId>> got;
    // Drops the pairs of a collider that leaves or is switched off. An exit event naming such a
    // pair afterwards erases nothing, which a set allows. erase() returns the next position, since
    // the erased one can no longer be advanced.
    auto forget = [&](ColliderId id) {
        for (auto p = got.begin(); p != got.end();)
            p = (p->first == id || p->second == id) ? got.erase(p) : std::next(p);
    };
    int pairs_seen = 0, hits = 0;
    for (int s = 0; s < 80; ++s) {
        for (Item& it : items) {
            // One draw decides everything for an item this step: below 0.01 it is replaced, below
            // 0.02 switched on or off, below 0.03 its trigger flag flips, above 0.995 it jumps
            // away. An item already far out returns when the draw is above 0.5, so with 0.7 one at
            // x 4010 goes back to 10.
            float r = unit(rng);
            if (r < 0.01f) {  // leaves and comes back elsewhere
                scene.remove_collider(it.id);
                forget(it.id);
                it.pose.position = {pos(rng), 0.0f, pos(rng)};
                add(it);
                // It was just added at its new pose, so it neither drifts nor needs set_pose()
                // this step.
                continue;
            }
            if (r < 0.02f) {
                it.enabled = !it.enabled;
                scene.set_enabled(it.id, it.enabled);
                if (!it.enabled) forget(it.id);
            } else if (r < 0.03f) {
                // No forget() here: a pair that loses its only trigger has to leave the running
                // set through an exit event from the scene.
                it.trigger = !it.trigger;
                scene.set_trigger(it.id, it.trigger);
            }
            // Most drift; a few jump far out and back, so the grid is laid out again.
            if (r > 0.995f)
                it.pose.position.x += 4000.0f;
            else if (it.pose.position.x > 1000.0f && r > 0.5f)
                it.pose.position.x -= 4000.0f;
            else
                it.pose.position += glm::vec3(step(rng), 0.0f, step(rng));
            // Done for disabled items as well, so one that is switched on again appears at its
            // current place.
            scene.set_pose(it.id, it.pose);
        }
        scene.step(kStep);
        // Applied in the order given. The pairs are stored as a then b, so events must name the
        // lower id first to match the set built below.
        for (const auto& e : scene.events()) {
            if (e.kind == TriggerEvent::Kind::Enter)
                got.insert({e.a, e.b});
            else
                got.erase({e.a, e.b});
        }
        std::set<std::pair<ColliderId, ColliderId>> want;
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::size_t j = 0; j < items.size(); ++j) {
                const Item &a = items[i], &b = items[j];
                // Comparing ids rather than indices takes each pair once with the lower id first.
                // Index order would not do, because an item added back has a new id.
                if (a.id >= b.id || !a.enabled || !b.enabled || !(a.trigger || b.trigger)) continue;
                if (overlap(scene.world_shape(a.id), scene.world_shape(b.id)))
                    want.insert({a.id, b.id});
            }
        // Stops at the first wrong step, because an error in the running set would spoil all later
        // steps too.
        ASSERT_EQ(got, want) << "step " << s;
        pairs_seen += static_cast<int>(want.size());
        for (int k = 0; k < 10; ++k) {
            glm::vec3 o{pos(rng), 0.2f * pos(rng), pos(rng)};
            // The vertical part is cut to 0.3 so that rays run mostly level, through the layer
            // where the items are.
            glm::vec3 d = glm::normalize(glm::vec3(step(rng), 0.3f * step(rng), step(rng)));
            float best = 1e9f;
            ColliderId want_hit = kNoId;
            for (const Item& it : items) {
                RayHit h;
                // The same filter the scene's raycast has to apply: disabled colliders and
                // triggers do not stop a ray.
                if (!it.enabled || it.trigger) continue;
                // At equal distance the lower id wins, which makes the expected collider the same
                // whatever order the items are tried in.
                if (raycast(o, d, 50.0f, scene.world_shape(it.id), h) &&
                    (h.distance < best || (h.distance == best && it.id < want_hit))) {
                    best = h.distance;
                    want_hit = it.id;
                }
            }
            RaycastResult res;
            bool hit = scene.raycast(o, d, 50.0f, res);
            ASSERT_EQ(hit, want_hit != kNoId) << "step " << s << " ray " << k;
            // Both sides agree on a miss, so there is no collider to compare.
            if (!hit) continue;
            ++hits;
            EXPECT_EQ(res.collider, want_hit) << "step " << s << " ray " << k;
        }
    }
    // The run proves little if few pairs or hits occurred, so both totals need a minimum.
    EXPECT_GT(pairs_seen, 500);
    EXPECT_GT(hits, 100);
}

// Everything is stacked on the y axis: trigger box from 4 to 6, sphere of group 42 from 2.5 to
// 3.5, capsule from 0 to 2, ground at 0. A ray down from 10 passes the trigger and, with group 42
// ignored, first meets the capsule's top at 2, 8 units away.
TEST(PhysicsRaycast, NearestSolidSkippingTriggersTheIgnoredGroupAndTheCastersInside) {
    PhysicsScene scene;
    scene.add_collider(ShapeDesc::height_field(flat_ground(0.0f)), at({-20, 0, -20}), false, 1);
    scene.add_collider(ShapeDesc::box({2, 2, 2}), at({0, 5, 0}), true, 2);     // trigger: skipped
    scene.add_collider(ShapeDesc::sphere(0.5f), at({0, 3, 0}), false, 3, 42);  // ignored group
    scene.add_collider(ShapeDesc::capsule(0.5f, 2), at({0, 1, 0}), false, 4);  // hit
    RaycastResult r;
    ASSERT_TRUE(scene.raycast({0, 10, 0}, {0, -1, 0}, 100, r, 42));
    EXPECT_EQ(r.user, 4u);
    EXPECT_FLOAT_EQ(r.hit.distance, 8.0f);
    // No group is ignored this time, so the sphere at 3 is the nearest solid.
    ASSERT_TRUE(scene.raycast({0, 10, 0}, {0, -2, 0}, 100, r));  // direction need not be unit
    EXPECT_EQ(r.user, 3u);
    // From inside the capsule, the capsule is skipped and the ground found.
    ASSERT_TRUE(scene.raycast({0, 1, 0}, {0, -1, 0}, 100, r));
    EXPECT_EQ(r.user, 1u);
    EXPECT_FLOAT_EQ(r.hit.distance, 1.0f);
    // The sphere would be met at exactly 6.5, but its group is ignored and the capsule is 8 away,
    // beyond the limit.
    EXPECT_FALSE(scene.raycast({0, 10, 0}, {0, -1, 0}, 6.5f, r, 42));
    // All colliders lie below the start, so an upward ray finds nothing.
    EXPECT_FALSE(scene.raycast({0, 10, 0}, {0, 1, 0}, 100, r));
}

TEST(PhysicsRaycast, RayOntoSlopedTerrainGivesItsNormal) {
    struct Case {
        float dx_dz[2];  // slope along x and z
        glm::vec3 origin;
    };
    const Case cases[] = {
        {{0.5f, 0.0f}, {3, 50, 4}}, {{-0.3f, 0.8f}, {7.3f, 50, 2.1f}}, {{0.0f, 0.0f}, {1, 50, 1}}};
    for (const auto& c : cases) {
        auto field = std::make_shared<HeightField>(HeightField::from_function(
            17, 17, 1.0f,
            [&](float x, float z) { return 10.0f + c.dx_dz[0] * x + c.dx_dz[1] * z; }));
        PhysicsScene scene;
        // Shifts the field in all three axes, so a mistake between its own coordinates and the
        // world's shows in the results.
        glm::vec3 corner{-5, 1, -5};
        scene.add_collider(ShapeDesc::height_field(field), at(corner), false, 1);
        RaycastResult r;
        ASSERT_TRUE(scene.raycast(c.origin, {0, -1, 0}, 100, r));
        // A surface y = h(x, z) has the upward normal (-dh/dx, 1, -dh/dz) before normalizing.
        glm::vec3 n = glm::normalize(glm::vec3(-c.dx_dz[0], 1, -c.dx_dz[1]));
        EXPECT_NEAR(glm::length(r.hit.normal - n), 0.0f, 1e-5f);
        // The height function takes coordinates counted from the field's corner. In the first case
        // x 3 becomes 8, so the ground is at 1 + 10 + 0.5 * 8 = 15 and the ray from 50 travels 35.
        float lx = c.origin.x - corner.x, lz = c.origin.z - corner.z;
        float ground = corner.y + 10.0f + c.dx_dz[0] * lx + c.dx_dz[1] * lz;
        EXPECT_NEAR(r.hit.point.y, ground, 1e-4f);
        EXPECT_NEAR(r.hit.distance, c.origin.y - ground, 1e-4f);
    }
}

// Against a brute-force cast over every collider, with a grid that rays cross along and across.
TEST(PhysicsRaycast, GridWalkFindsTheSameHitAsTestingAll) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-40.0f, 40.0f), size(0.3f, 3.0f), unit(-1.0f, 1.0f);
    PhysicsScene scene;
    // Placed copies in the order of the user values, so an index found by the loop can be compared
    // with the user of a hit.
    std::vector<WorldShape> shapes;
    for (int i = 0; i < 300; ++i) {
        ShapeDesc d = i % 2 ? ShapeDesc::sphere(size(rng))
                            : ShapeDesc::box({size(rng), size(rng), size(rng)});
        Pose p = at({pos(rng), pos(rng) * 0.2f, pos(rng)});
        scene.add_collider(d, p, false, static_cast<std::uint64_t>(i));
        shapes.push_back(place(d, p));
    }
    int hits = 0;
    for (int k = 0; k < 200; ++k) {
        glm::vec3 o{pos(rng), pos(rng) * 0.2f, pos(rng)};
        glm::vec3 d = glm::normalize(glm::vec3(unit(rng), unit(rng) * 0.2f, unit(rng)));
        float best = 1e9f;
        int want = -1;
        for (int i = 0; i < 300; ++i) {
            RayHit h;
            // Starts beyond any possible hit and keeps the nearest; the range of 80 must be the
            // same as in the scene's raycast below.
            if (raycast(o, d, 80.0f, shapes[i], h) && h.distance < best) {
                best = h.distance;
                want = i;
            }
        }
        RaycastResult r;
        bool got = scene.raycast(o, d, 80.0f, r);
        ASSERT_EQ(got, want >= 0) << k;
        if (!got) continue;
        ++hits;
        EXPECT_EQ(static_cast<int>(r.user), want) << k;
        EXPECT_NEAR(r.hit.distance, best, 1e-4f);
    }
    // Makes sure a fair share of the 200 rays hit something, so that agreement does not come from
    // misses alone.
    EXPECT_GT(hits, 50);
}

TEST(PhysicsBodies, FallUnderGravityAndRestOnTheTerrain) {
    PhysicsScene scene;
    scene.add_collider(ShapeDesc::height_field(flat_ground(2.0f)), at({-20, 0, -20}), false, 1);
    struct Case {
        ShapeDesc shape;
        float rest_height;  // of the body's origin
    };
    // The ground is at 2. The sphere's centre rests its radius above it, at 2.5, and the capsule's
    // half its height above, at 3. The box is shifted up by 0.5 within its shape, so its underside
    // is level with the body's origin, at 2.
    const Case cases[] = {{ShapeDesc::sphere(0.5f), 2.5f},
                          {ShapeDesc::capsule(0.5f, 2.0f), 3.0f},
                          {ShapeDesc::box({1, 1, 1}, {0, 0.5f, 0}), 2.0f}};
    for (const auto& c : cases) {
        BodyState s;
        s.position = {0, 10, 0};
        BodyId b = scene.add_body(s);
        ColliderId col = scene.add_collider(c.shape, at(s.position), false, 2);
        scene.attach(col, b);
        // Free fall first: v = g t after t seconds.
        for (int i = 0; i < 32; ++i) scene.step(kStep);
        // 32 steps are half a second, so the speed is 4.905. A body started at 10 has then fallen
        // little more than a unit and has not reached the ground.
        EXPECT_NEAR(scene.body(b).velocity.y, -9.81f * 0.5f, 1e-3f);
        // Four more seconds, ample time to land and settle.
        for (int i = 0; i < 256; ++i) scene.step(kStep);
        EXPECT_NEAR(scene.body(b).position.y, c.rest_height, 0.01f);
        EXPECT_TRUE(scene.body(b).grounded);
        EXPECT_NEAR(scene.body(b).velocity.y, 0.0f, 1e-4f);
        // Clears the spot, since the next case drops its body at the same place and must meet only
        // the terrain.
        scene.remove_collider(col);
        scene.remove_body(b);
    }
}

TEST(PhysicsBodies, ConstraintsKinematicAndForces) {
    PhysicsScene scene;
    scene.add_collider(ShapeDesc::height_field(flat_ground(0.0f)), at({-20, 0, -20}), false, 1);
    // Gives each body a sphere at its own position. The bodies start at least 5 apart, so they do
    // not touch and each can be judged alone.
    auto make = [&](BodyState s) {
        BodyId b = scene.add_body(s);
        scene.attach(scene.add_collider(ShapeDesc::sphere(0.5f), at(s.position), false, 2), b);
        return b;
    };
    BodyState frozen;
    frozen.position = {0, 5, 0};
    frozen.velocity = {3, 0, -2};
    frozen.constraints = kFreezePosition;
    BodyId held = make(frozen);

    // Copies the velocity too, so the two bodies differ only in place and constraints: one must
    // ignore its velocity, the other follows it in x and z.
    BodyState y_only = frozen;
    y_only.position = {5, 5, 0};
    y_only.constraints = kFreezePositionY;
    BodyId glide = make(y_only);

    BodyState kin;
    kin.position = {-5, 5, 0};
    kin.kinematic = true;
    BodyId still = make(kin);

    BodyState pushed;
    pushed.position = {10, 5, 10};
    pushed.use_gravity = false;
    pushed.mass = 2.0f;
    BodyId push = make(pushed);

    // The force gives 4 / 2 * 1/64 = 0.03125 m/s along z and the impulse 2 / 2 = 1 m/s along x.
    // The velocity change ignores the mass and adds 1 m/s along y.
    scene.add_force(push, {0, 0, 4}, ForceMode::Force);    // 4 N on 2 kg for one step
    scene.add_force(push, {2, 0, 0}, ForceMode::Impulse);  // +1 m/s
    scene.add_force(push, {0, 1, 0}, ForceMode::VelocityChange);
    // One second in all. The force must act in the first step only; if it were kept, the z speed
    // would reach 2.
    for (int i = 0; i < 64; ++i) scene.step(kStep);

    EXPECT_EQ(scene.body(held).position, glm::vec3(0, 5, 0));
    EXPECT_FLOAT_EQ(scene.body(glide).position.y, 5.0f);
    // Starting at x 5 and z 0, a second at 3 and -2 m/s ends at 8 and -2.
    EXPECT_NEAR(scene.body(glide).position.x, 8.0f, 1e-4f);
    EXPECT_NEAR(scene.body(glide).position.z, -2.0f, 1e-4f);
    EXPECT_EQ(scene.body(still).position, glm::vec3(-5, 5, 0));
    EXPECT_NEAR(scene.body(push).velocity.x, 1.0f, 1e-5f);
    EXPECT_NEAR(scene.body(push).velocity.y, 1.0f, 1e-5f);
    EXPECT_NEAR(scene.body(push).velocity.z, 2.0f * kStep, 1e-5f);

    // Constraints are set as a whole: freeing the position lets gravity act again.
    scene.body(held).constraints = kFreezeRotation;
    scene.step(kStep);
    EXPECT_LT(scene.body(held).position.y, 5.0f);
}

TEST(PhysicsBodies, FrictionHoldsABodyOnAGentleSlopeNotOnASteepOne) {
    for (auto [slope, slides] : {std::pair{0.3f, false}, std::pair{1.2f, true}}) {
        // The slope is copied into s because a structured binding cannot be captured by name
        // before C++20.
        auto field = std::make_shared<HeightField>(HeightField::from_function(
            41, 41, 1.0f, [s = slope](float x, float) { return s * x; }));
        PhysicsScene scene;
        scene.add_collider(ShapeDesc::height_field(field), at({0, 0, 0}), false, 1);
        BodyState st;
        // Starts over the middle of the field, its centre 0.6 above the ground straight below: at
        // y 6.6 for slope 0.3.
        st.position = {20, 20 * slope + 0.6f, 20};
        BodyId b = scene.add_body(st);
        scene.attach(scene.add_collider(ShapeDesc::sphere(0.5f), at(st.position), false, 2), b);
        for (int i = 0; i < 128; ++i) scene.step(kStep);
        // Sideways travel only, after two seconds, so a small drop onto the slope does not count
        // as sliding.
        float moved = std::abs(scene.body(b).position.x - 20.0f);
        if (slides)
            EXPECT_GT(moved, 1.0f) << slope;
        else
            EXPECT_LT(moved, 0.05f) << slope;
    }
}

}  // namespace
}  // namespace eng
