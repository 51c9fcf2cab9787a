/*
 * Moves an animal through the shared player input and through direct calls, then reads the outcome
 * from its transform, its animator's integers and a hit counter. The fixture's build has to run
 * first, as the pointers are null until it has made the scene, and each further call replaces
 * them. Frames last 1/64 s, so 64 of them are one second, and the expected distances and times
 * follow from that. Two tests use the plain engine fixture instead, one for animals without a body
 * and one for the minimap's markers.
 */
#include "services/animal_controller.hpp"

#include <gtest/gtest.h>

#include "engine/input.hpp"
#include "engine/physics.hpp"
#include "services/minimap.hpp"
#include "support/engine_fixture.hpp"

using namespace test;
using eng::Scene;
using eng::Vec3;

namespace {

// Counts how often an animation event reaches the object. The clip names its event by text, so hit
// must be listed in the method table to be found; the static table is built once and shared by all
// instances.
struct Hits : eng::Behaviour {
    int hits = 0;
    void hit() { ++hits; }
    const eng::MethodTable& methods() const override {
        static const auto t = eng::MethodTable::of<Hits>({{"hit", &Hits::hit}});
        return t;
    }
};

class AnimalControllerTest : public EngineTest {
  protected:
    // A player with a body, a capsule and an animator on a terrain that rises 0.25 per unit
    // along z, and a camera that follows it.
    void build(float slope = 0.0f) {
        load([this, slope](Scene& s) {
            auto& t = s.create("Terrain");
            // 65 samples one unit apart span 64 units, so this offset puts the origin in the
            // middle of the terrain.
            t.transform().set_position({-32, 0, -32});
            t.add_component<eng::Terrain>().data =
                std::make_shared<eng::HeightField>(eng::HeightField::from_function(
                    65, 65, 1.0f, [slope](float, float z) { return slope * z; }));
            t.add_component<eng::TerrainCollider>();
            player = &s.create("Player");
            player->set_tag("Animal");
            player->transform().set_position({0, ground(0) + 0.5f, 0});
            body = &player->add_component<eng::Rigidbody>();
            // Physics must not tip the body over; turning is left to the controller.
            body->set_constraints(eng::kFreezeRotation);
            auto& capsule = player->add_component<eng::CapsuleCollider>();
            capsule.set_center({0, 1, 0});
            animator = &player->add_component<eng::Animator>();
            hits = &player->add_component<Hits>();
            controller = &player->add_component<svc::AnimalController>();
            // 0.75 s are 48 frames, with the hit a third of the way in, so an attack that plays
            // through counts exactly one.
            controller->attack_clip =
                eng::make_animation_clip("Bite", 0.75f, false, {{0.25f, "hit", {}}});
            camera = &s.create("Camera");
            camera->add_component<svc::FollowCamera>().target = eng::Ref<eng::GameObject>(player);
        });
        this->slope = slope;
        frames(64);  // settle on the ground
    }
    // The height function works in the terrain's own coordinates, which start at z = -32. With a
    // slope of 0.25 the ground at z = 0 is therefore 8 high.
    float ground(float z) const { return slope * (z + 32); }
    eng::PlayerInput& input() { return eng::PlayerInput::of(engine); }
    // The distinct values of an animator integer over `n` frames, in order.
    std::vector<int> watch(const std::string& name, int n, std::vector<int> seen = {}) {
        // Sampled after each frame, and a value equal to the last one is dropped. Passing in an
        // earlier result continues that list, so a loop can watch one frame at a time and do other
        // work between.
        for (int i = 0; i < n; ++i) {
            frames(1);
            int v = animator->get_integer(name);
            if (seen.empty() || seen.back() != v) seen.push_back(v);
        }
        return seen;
    }

    float slope = 0.0f;
    eng::GameObject *player = nullptr, *camera = nullptr;
    eng::Rigidbody* body = nullptr;
    eng::Animator* animator = nullptr;
    Hits* hits = nullptr;
    svc::AnimalController* controller = nullptr;
};

}  // namespace

// Steps frame by frame so that the highest point is caught along with the states.
TEST_F(AnimalControllerTest, JumpRisesAsStateTwoFallsAsThreeAndLands) {
    build();
    float start = player->transform().position().y;
    input().jump_pressed = true;
    float top = start;
    std::vector<int> seen{animator->get_integer("State")};
    for (int i = 0; i < 64 * 3; ++i) {
        seen = watch("State", 1, seen);
        top = std::max(top, player->transform().position().y);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 3, 0}));
    // Height of a throw, v² / 2g: 49 / 19.62 is about 2.5 units for a take-off at 7 units a
    // second. The tolerance allows for motion in whole frames.
    EXPECT_NEAR(top - start, 7.0f * 7.0f / (2 * 9.81f), 0.2f);
    EXPECT_NEAR(player->transform().position().y, start, 0.01f);
    EXPECT_FALSE(input().jump_pressed);  // the press was taken
    // A jump asked for in the air is ignored.
    input().jump_pressed = true;
    frames(8);
    controller->jump();
    // The list starts with 2 because the animal is already rising when the watch begins. It must
    // still come down and end in 0.
    EXPECT_EQ(watch("State", 64 * 3), (std::vector<int>{2, 3, 0}));
}

TEST_F(AnimalControllerTest, AttacksSetTheModeWhileTheirClipPlaysAndFireItsEvents) {
    struct Case {
        std::string name;
        std::vector<int> press_frames;  // frames (from 0) at which the button goes down
        bool from_input;                // the input's attack control, else the button binding
        std::vector<int> modes;
        int hits;
    };
    // A direct press changes the mode before the first sample, so those lists start with 1001; the
    // input is read in the next frame, so those start with 0. A press at frame 20 falls inside the
    // 48 frames of the clip and chains, while one at 70 comes after its end. The chained attack
    // adds no hit, as build puts the event into the first attack's clip only.
    const Case cases[] = {
        {"one press", {0}, false, {1001, 0}, 1},
        {"one press from the controls", {0}, true, {0, 1001, 0}, 1},
        {"second press chains the second attack", {0, 20}, false, {1001, 1002, 0}, 1},
        {"press after the end starts anew", {0, 70}, false, {1001, 0, 1001, 0}, 2},
        {"held control attacks once", {0, 1, 2, 3, 4, 5}, true, {0, 1001, 0}, 1},
    };
    for (const auto& c : cases) {
        // A new scene for each case, so that mode and hit count start from zero.
        build();
        std::vector<int> seen;
        for (int f = 0; f < 64 * 3; ++f) {
            bool down =
                std::find(c.press_frames.begin(), c.press_frames.end(), f) != c.press_frames.end();
            if (c.from_input) {
                // Written every frame, so the control is released as soon as the listed frames are
                // over. Frames 0 to 5 are one long hold.
                input().attack_held = down;
            } else if (down) {
                controller->attack_press();
                EXPECT_NE(animator->get_integer("Mode"), 0) << c.name;  // at once
            }
            // Takes the value from before the first frame, which watch alone would miss.
            if (f == 0) seen.push_back(animator->get_integer("Mode"));
            seen = watch("Mode", 1, seen);
        }
        EXPECT_EQ(seen, c.modes) << c.name;
        EXPECT_EQ(hits->hits, c.hits) << c.name;
    }
}

TEST_F(AnimalControllerTest, FirstAttackLastsItsClip) {
    build();
    controller->attack_press();
    EXPECT_EQ(animator->get_integer("Mode"), 1001);
    frames(46);  // 0.72 s of the 0.75 s clip
    EXPECT_EQ(animator->get_integer("Mode"), 1001);
    // 50 frames are 0.78 s, just past the clip's end.
    frames(4);
    EXPECT_EQ(animator->get_integer("Mode"), 0);
}

TEST_F(AnimalControllerTest, MovesOverTheGroundAtWalkAndRunSpeedFacingItsWay) {
    struct Case {
        glm::vec2 move;
        bool run;
        float speed;
    };
    // The length of the move scales the speed: (0.3, 0.4) is 0.5 long and gives half of 5.
    const Case cases[] = {{{0, 1}, false, 5.0f},
                          {{0, 1}, true, 11.0f},
                          {{-1, 0}, false, 5.0f},
                          {{0.3f, 0.4f}, false, 2.5f}};
    for (const auto& c : cases) {
        build(0.25f);
        Vec3 start = player->transform().position();
        input().move = c.move;
        input().run = c.run;
        frames(128);  // 2 s
        input().move = {};
        Vec3 end = player->transform().position();
        glm::vec2 moved(end.x - start.x, end.z - start.z);
        // Two seconds at the case's speed, for example 22 units at a run. Only x and z count, so
        // the climb does not add to the distance.
        EXPECT_NEAR(glm::length(moved), 2.0f * c.speed, 0.25f) << c.speed;
        EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(c.move)), 0.999f);
        EXPECT_NEAR(end.y, ground(end.z), 0.05f);  // on the slope, not in or above it
        Vec3 f = player->transform().forward();
        EXPECT_GT(glm::dot(glm::normalize(glm::vec2(f.x, f.z)), glm::normalize(c.move)), 0.99f);
        // The input is already cleared, but no frame has run since, so the animator still shows
        // the moving state.
        EXPECT_EQ(animator->get_integer("State"), 1);
        frames(16);
        EXPECT_EQ(animator->get_integer("State"), 0);
    }
}

TEST_F(AnimalControllerTest, SteersToAGotoPointAndLetsGoThere) {
    build(0.25f);
    // The point's second value is a world z. It lies 10 units from the start, 2 s at walking
    // speed, so 4 s leave time to arrive.
    input().goto_target = glm::vec2(6, -8);
    frames(64 * 4);
    EXPECT_FALSE(input().goto_target.has_value());
    Vec3 p = player->transform().position();
    EXPECT_LT(glm::length(glm::vec2(p.x - 6, p.z + 8)), 0.05f);
    // Half a second more shows that the animal rests at the point and does not circle or overshoot
    // it.
    frames(32);
    Vec3 q = player->transform().position();
    EXPECT_LT(glm::length(glm::vec2(q.x - p.x, q.z - p.z)), 0.01f);
}

TEST_F(AnimalControllerTest, FrozenPositionAxesHoldThePlayerStill) {
    build();
    body->set_constraints(eng::kFreezeAll);
    Vec3 start = player->transform().position();
    input().move = {1, 0};
    input().goto_target.reset();
    frames(64);
    EXPECT_EQ(player->transform().position(), start);
    // Clears the position bits only and keeps the rotation frozen. The move is still held, so the
    // animal sets off by itself and covers about 5 units in the second that follows.
    body->set_constraints(body->constraints() & ~eng::kFreezePosition);
    frames(64);
    EXPECT_GT(player->transform().position().x, start.x + 4.0f);
}

TEST_F(EngineTest, WithoutABodyThePlayerWalksOnTheGroundOrKeepsItsHeightWithoutGround) {
    eng::GameObject *on_slope = nullptr, *in_void = nullptr;
    load([&](Scene& s) {
        auto& t = s.create("Terrain");
        t.add_component<eng::Terrain>().data = std::make_shared<eng::HeightField>(
            eng::HeightField::from_function(41, 41, 1.0f, [](float x, float) { return 0.5f * x; }));
        t.add_component<eng::TerrainCollider>();
        on_slope = &s.create("Walker");
        // Half a unit above the slope, which is 5 high at x = 10. After one second at 5 units a
        // second it should be at x = 15 and y = 7.5.
        on_slope->transform().set_position({10, 5.5f, 20});
        on_slope->add_component<svc::AnimalController>();
        in_void = &s.create("Floater");
        // Left of the terrain, which begins at x = 0, and still outside it after the walk.
        in_void->transform().set_position({-50, 3, 0});
        in_void->add_component<svc::AnimalController>();
    });
    eng::PlayerInput::of(engine).move = {1, 0};
    frames(64);
    Vec3 p = on_slope->transform().position();
    EXPECT_NEAR(p.x, 15.0f, 0.1f);
    EXPECT_NEAR(p.y, 0.5f * p.x, 0.01f);
    EXPECT_NEAR(in_void->transform().position().y, 3.0f, 1e-5f);
}

TEST_F(AnimalControllerTest, CameraKeepsBehindThePlayerLookingAtIt) {
    build();
    input().move = {1, 0};
    frames(64);
    input().move = {};
    frames(2);
    Vec3 p = player->transform().position(), c = camera->transform().position();
    // The camera sits 4 up and 8 back from the player, about 8.94 away.
    EXPECT_NEAR(glm::distance(c, p), glm::length(Vec3(0, 4, -8)), 1e-3f);
    EXPECT_LT(c.x, p.x - 7.0f);  // behind, as the player faces +x
    // The camera aims 1.5 above the player's origin, not at its feet.
    Vec3 look = glm::normalize(p + Vec3(0, 1.5f, 0) - c);
    EXPECT_GT(glm::dot(camera->transform().forward(), look), 0.9999f);
}

TEST_F(EngineTest, MinimapShowsOneMarkerPerTrackedObjectAndRemovesThemNextFrame) {
    svc::Minimap* map = nullptr;
    std::vector<svc::MinimapMarker*> marks;
    load([&](Scene& s) {
        map = &s.create("Minimap").add_component<svc::Minimap>();
        for (const char* name : {"Sheep", "Horse", "Cow"}) {
            auto& o = s.create(name);
            marks.push_back(&o.add_component<svc::MinimapMarker>());
        }
        // Four marker components on three objects: the map must merge the two on the cow.
        marks.push_back(&s.find("Cow")->add_component<svc::MinimapMarker>());  // a second one
    });
    frames(1);
    EXPECT_EQ(map->markers().size(), 3u);
    marks[0]->remove_marker();
    EXPECT_EQ(map->markers().size(), 3u);  // not at once
    frames(1);
    ASSERT_EQ(map->markers().size(), 2u);
    EXPECT_EQ(map->markers()[0].object->name(), "Horse");
    marks[0]->remove_marker();  // again: nothing changes
    frames(1);
    EXPECT_EQ(map->markers().size(), 2u);
    // Disabling a marker acts at once, unlike remove_marker, and enabling it brings the entry
    // back.
    marks[1]->set_enabled(false);
    EXPECT_EQ(map->markers().size(), 1u);
    marks[1]->set_enabled(true);
    EXPECT_EQ(map->markers().size(), 2u);
}
