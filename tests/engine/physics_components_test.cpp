/*
 * Checks triggers, raycasts and rigid bodies as game code meets them, through components on scene
 * objects. A test loads a scene, writes transforms or body settings, runs frames so that fixed
 * steps happen, and then reads positions, ray hits or the shared journal. Trigger callbacks add
 * their lines to that journal, which the tests clear between moves so that each check sees only
 * the events since the last clear.
 */
#include <gtest/gtest.h>

#include "engine/physics.hpp"
#include "support/engine_fixture.hpp"

using namespace test;
using eng::Scene;
using eng::Vec3;

namespace {

// Writes "<object>.enter <other object>" and "<object>.exit <other object>".
struct TriggerLog : eng::Behaviour {
    void on_trigger_enter(eng::Collider& other) override {
        // One line is added per call, so an object touching two colliders logs the same text
        // twice, and counting lines counts pairs. The name is that of the object holding the other
        // collider, which is why the zone logs Shape and not Mover.
        journal().add(game_object().name() + ".enter " + other.game_object().name());
    }
    void on_trigger_exit(eng::Collider& other) override {
        journal().add(game_object().name() + ".exit " + other.game_object().name());
    }
};

// The parameter is a plain function pointer, so only lambdas without captures fit. 65 samples a
// unit apart span 64 units, hence the terrains placed at -32 to centre them.
std::shared_ptr<eng::HeightField> ground(float (*h)(float, float)) {
    return std::make_shared<eng::HeightField>(eng::HeightField::from_function(65, 65, 1.0f, h));
}

class PhysicsComponentsTest : public EngineTest {
  protected:
    // A trigger volume at the origin and a kinematic mover (its collider on a child) far left.
    void build_volume_and_mover() {
        load([this](Scene& s) {
            auto& zone = s.create("Zone");
            zone.add_component<eng::BoxCollider>().set_trigger(true);
            zone.add_component<eng::BoxCollider>().set_size({2, 2, 2});
            // Index 1 is the second box added. Both boxes are triggers on one object, and tests
            // rely on their different sizes to enter them one at a time.
            zone.get_components<eng::BoxCollider>()[1]->set_trigger(true);
            zone.add_component<TriggerLog>();
            mover = &s.create("Mover");
            mover->transform().set_position({-10, 0, 0});
            // A kinematic body stays where its transform is written, so gravity does not disturb
            // the positions the tests choose.
            mover->add_component<eng::Rigidbody>().set_is_kinematic(true);
            mover->add_component<TriggerLog>();
            // The collider sits on a child while the body is on the parent. Both carry a log,
            // which shows that an event reaches the collider's object and the body's object alike.
            auto& shape = s.create("Shape", mover);
            shape.add_component<eng::SphereCollider>();
            shape.add_component<TriggerLog>();
        });
    }
    // Moves the mover by writing its transform, then runs frames until a fixed step has passed.
    void move_to(Vec3 p) {
        mover->transform().set_position(p);
        frames(2);
    }
    eng::GameObject* mover = nullptr;
};

}  // namespace

TEST_F(PhysicsComponentsTest, MoverThroughAVolumeEntersAndLeavesOncePerPair) {
    build_volume_and_mover();
    move_to({-3, 0, 0});
    EXPECT_TRUE(journal().lines.empty());
    // The zone has two trigger boxes (a unit one inside a 2x2x2 one): each pairs on its own.
    move_to({-1.2f, 0, 0});
    // The sphere's radius is 0.5, so at -1.2 it reaches -0.7: past the large box's face at -1,
    // short of the unit box's at -0.5. The whole list is compared, so the order counts too: zone,
    // then shape, then the body above it.
    EXPECT_EQ(journal().lines, (std::vector<std::string>{"Zone.enter Shape", "Shape.enter Zone",
                                                         "Mover.enter Zone"}));
    journal().clear();
    move_to({0, 0, 0});
    // Only the unit box is new here. The pair with the large box goes on and must not be reported
    // again.
    EXPECT_EQ(journal().count("Zone.enter Shape"), 1);
    journal().clear();
    // At 0.5 the sphere still overlaps both boxes, so the two exits counted below come from the
    // move to 5.
    move_to({0.5f, 0, 0});
    move_to({5, 0, 0});
    EXPECT_EQ(journal().count("Zone.exit Shape"), 2);
    EXPECT_EQ(journal().count("Shape.exit Zone"), 2);
    EXPECT_EQ(journal().count("Mover.exit Zone"), 2);
    journal().clear();
    move_to({6, 0, 0});
    EXPECT_TRUE(journal().lines.empty());
}

TEST_F(PhysicsComponentsTest, DeactivationEndsThePairAndReactivationStartsItAgain) {
    build_volume_and_mover();
    move_to({0, 0, 0});
    journal().clear();
    mover->set_active(false);
    frames(2);
    // The inactive side hears nothing; the zone hears each of its boxes' exits.
    EXPECT_EQ(journal().lines, (std::vector<std::string>{"Zone.exit Shape", "Zone.exit Shape"}));
    journal().clear();
    frames(4);
    // The exits are reported once, not again on later steps while the mover stays inactive.
    EXPECT_TRUE(journal().lines.empty());
    mover->set_active(true);
    frames(2);
    // The mover has not moved, yet both pairs start afresh, because deactivation had ended them.
    EXPECT_EQ(journal().count("Zone.enter Shape"), 2);
    EXPECT_EQ(journal().count("Shape.enter Zone"), 2);
    EXPECT_EQ(journal().count("Mover.enter Zone"), 2);
}

TEST_F(PhysicsComponentsTest, DisabledBehavioursHearNothingAndAPauseHoldsEvents) {
    build_volume_and_mover();
    engine.find_path("Zone")->get_component<TriggerLog>()->set_enabled(false);
    engine.set_time_scale(0.0f);
    move_to({0, 0, 0});
    EXPECT_TRUE(journal().lines.empty());  // no fixed step while paused
    engine.set_time_scale(1.0f);
    frames(2);
    // Disabling the zone's log silences that side only; the shape still hears both boxes, once the
    // first step after the pause finds the overlap.
    EXPECT_EQ(journal().count("Zone.enter Shape"), 0);
    EXPECT_EQ(journal().count("Shape.enter Zone"), 2);
}

TEST_F(PhysicsComponentsTest, RaysFindTheTerrainAndItsNormalAndSkipWhatTheyShould) {
    eng::GameObject *terrain = nullptr, *crate = nullptr, *hidden = nullptr;
    load([&](Scene& s) {
        terrain = &s.create("Terrain");
        terrain->transform().set_position({-32, 0, -32});
        // The slope gives checkable numbers: world x = 0 is 32 along the terrain, so the height
        // there is 8, the ray from 50 travels 42, and the normal leans along (-0.25, 1, 0).
        terrain->add_component<eng::Terrain>().data =
            ground([](float x, float) { return 0.25f * x; });
        terrain->add_component<eng::TerrainCollider>();
        crate = &s.create("Crate");
        crate->transform().set_position({5, 20, 5});
        crate->add_component<eng::BoxCollider>();
        hidden = &s.create("Hidden");
        hidden->transform().set_position({5, 25, 5});
        hidden->layer = eng::Physics::kIgnoreRaycastLayer;
        hidden->add_component<eng::SphereCollider>();
    });
    frames(1);
    eng::RaycastHit hit;
    ASSERT_TRUE(eng::Physics::raycast({0, 50, 0}, {0, -1, 0}, hit, 300));
    EXPECT_EQ(hit.game_object(), terrain);
    EXPECT_NEAR(hit.point.y, 0.25f * 32, 1e-4f);
    EXPECT_NEAR(glm::length(hit.normal - glm::normalize(Vec3(-0.25f, 1, 0))), 0.0f, 1e-5f);
    EXPECT_NEAR(hit.distance, 50 - 8, 1e-4f);
    ASSERT_TRUE(eng::Physics::raycast({5, 50, 5}, {0, -1, 0}, hit, 300));
    EXPECT_EQ(hit.game_object(), crate);  // the hidden sphere above it is on the ignored layer
    // A mask of ~0u takes in every layer, the ignored one too, so the sphere at 25 is now hit
    // before the crate at 20.
    ASSERT_TRUE(eng::Physics::raycast({5, 50, 5}, {0, -1, 0}, hit, 300, ~0u));
    EXPECT_EQ(hit.game_object(), hidden);
    // The ray starts at the crate's centre, and the last argument leaves that object out, so the
    // ray goes on to the terrain below.
    ASSERT_TRUE(eng::Physics::raycast({5, 20, 5}, {0, -1, 0}, hit, 300, ~0u, crate));
    EXPECT_EQ(hit.game_object(), terrain);
    // Ten units down from 50 ends at 40, above everything in the scene.
    EXPECT_FALSE(eng::Physics::raycast({5, 50, 5}, {0, -1, 0}, hit, 10));
    // A moved object is found where it now is.
    crate->transform().set_position({-5, 20, -5});
    frames(1);
    ASSERT_TRUE(eng::Physics::raycast({-5, 50, -5}, {0, -1, 0}, hit, 300));
    EXPECT_EQ(hit.game_object(), crate);
}

TEST_F(PhysicsComponentsTest, BodiesFallRestAndHoldStillWhenFrozen) {
    eng::Rigidbody *ball = nullptr, *held = nullptr;
    load([&](Scene& s) {
        auto& t = s.create("Terrain");
        t.transform().set_position({-32, 0, -32});
        t.add_component<eng::Terrain>().data = ground([](float, float) { return 1.0f; });
        t.add_component<eng::TerrainCollider>();
        auto& b = s.create("Ball");
        b.transform().set_position({0, 6, 0});
        ball = &b.add_component<eng::Rigidbody>();
        b.add_component<eng::SphereCollider>().set_radius(0.5f);
        auto& h = s.create("Held");
        h.transform().set_position({3, 6, 0});
        held = &h.add_component<eng::Rigidbody>();
        held->set_constraints(eng::kFreezeAll);
        h.add_component<eng::SphereCollider>();
    });
    frames(64 * 3);
    // The ground is at 1 and the radius is 0.5, so a resting ball has its centre at 1.5.
    EXPECT_NEAR(ball->transform().position().y, 1.5f, 0.01f);
    EXPECT_TRUE(ball->grounded());
    EXPECT_EQ(held->transform().position(), Vec3(3, 6, 0));
    // Unfrozen, 16 frames at this speed would move it about a unit along each axis, so an
    // unchanged position shows that the constraints override a velocity set by hand.
    held->set_velocity({4, 4, 4});
    frames(16);
    EXPECT_EQ(held->transform().position(), Vec3(3, 6, 0));
    // Freeing the position axes, as a whole, lets it fall; rotation stays frozen.
    held->set_constraints(held->constraints() & ~eng::kFreezePosition);
    EXPECT_EQ(held->constraints(), eng::kFreezeRotation);
    frames(64 * 3);
    EXPECT_NEAR(held->transform().position().y, 1.5f, 0.01f);
    // A body moved by writing its transform goes on from there.
    ball->transform().set_position({-10, 4, -10});
    frames(64 * 2);
    // x is checked as well as height: the ball must fall straight down from its new place and not
    // be pulled back to the old one.
    EXPECT_NEAR(ball->transform().position().x, -10.0f, 1e-4f);
    EXPECT_NEAR(ball->transform().position().y, 1.5f, 0.01f);
}
