// The family levels' small components: the resting family member, the cub, the props and the
// jungle hunt's meat.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/animation.hpp"
#include "engine/height_field.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "game/story/family.hpp"
#include "game/story/final_trigger.hpp"
#include "services/minimap.hpp"
#include "story_fixture.hpp"
#include "support/engine_fixture.hpp"

namespace {

using eng::GameObject;
using eng::Vec3;

class FamilyTest : public test::EngineTest {
  protected:
    GameObject* player = nullptr;
    void with_player(eng::Scene& s) {
        player = &s.create("Player");
        player->set_tag("Animal");
    }
};

// The member rests within 15 and wakes beyond 20; in between it keeps what it was doing.
TEST_F(FamilyTest, AFamilyMemberRestsNearThePlayerWithAGap) {
    eng::Animator* animator = nullptr;
    load([&](eng::Scene& s) {
        with_player(s);
        auto& member = s.create("Member");
        animator = &member.add_component<eng::Animator>();
        member.add_component<family6_controller>();
    });
    const std::pair<float, bool> steps[] = {{14, true}, {17, true}, {21, false}, {17, false}};
    for (auto [distance, idle] : steps) {
        player->transform().set_position({0, 0, distance});
        frames(1);
        EXPECT_EQ(animator->get_bool("idle"), idle) << distance;
    }
}

// The cub walks to its place beside the player, runs while farther than 15, and faces the player.
TEST_F(FamilyTest, TheCubFollowsThePlayerAndRunsWhenFarBehind) {
    family7_child_controller* cub = nullptr;
    load([&](eng::Scene& s) {
        with_player(s);
        auto& o = s.create("Cub");
        o.add_component<eng::Animator>();
        cub = &o.add_component<family7_child_controller>();
        cub->player = player;
    });
    auto* animator = cub->game_object().get_component<eng::Animator>();
    for (auto [distance, runs] : {std::pair{15.0f, false}, std::pair{15.5f, true}}) {
        cub->transform().set_position({0, 0, 0});
        player->transform().set_position({0, 0, distance});
        frames(1);  // one fixed step of 0.02 s at most in a 1/64 s frame
        EXPECT_EQ(animator->get_bool("run"), runs) << distance;
    }
    cub->transform().set_position({0, 0, 0});
    player->transform().set_position({0, 0, 1});
    frames(64);
    EXPECT_NEAR(eng::distance(cub->transform().position(), Vec3(0, 0, 1) + cub->offset), 0, 1e-4);
    EXPECT_GT(cub->transform().forward().x, 0.5f);  // turned towards the player, at its right
}

// The ground's normal under a point: the surface's normal where the ray down meets the ground
// tagged "Stone", world up over any other ground and off the ground.
TEST_F(FamilyTest, TheGroundNormalComesOnlyFromTheStoneGround) {
    family7_child_controller* cub = nullptr;
    GameObject* slope = nullptr;
    load([&](eng::Scene& s) {
        with_player(s);
        slope = &s.create("Slope");
        slope->set_tag("Stone");
        // A 45-degree rise along x.
        slope->add_component<eng::Terrain>().data = std::make_shared<eng::HeightField>(
            eng::HeightField::from_function(11, 11, 1, [](float x, float) { return x; }));
        slope->add_component<eng::TerrainCollider>();
        cub = &s.create("Cub").add_component<family7_child_controller>();
    });
    frames(1);
    const Vec3 over{5, 0, 5}, off{50, 0, 50}, up{0, 1, 0};
    const Vec3 normal = cub->GetTerrainNormal(over);
    EXPECT_NEAR(normal.x, -std::sqrt(0.5f), 1e-3);
    EXPECT_NEAR(normal.y, std::sqrt(0.5f), 1e-3);
    EXPECT_NEAR(normal.z, 0, 1e-3);
    EXPECT_EQ(cub->GetTerrainNormal(off), up);
    slope->set_tag("Untagged");
    EXPECT_EQ(cub->GetTerrainNormal(over), up);
}

TEST_F(FamilyTest, TheRestingCheetahLiesDownFifteenSecondsIntoTheSecondLevel) {
    for (int level : {0, 1}) {
        engine.prefs().set_int("nowlevel", level);
        GameObject *eating = nullptr, *resting = nullptr, *spot = nullptr;
        eng::Animation* pose = nullptr;
        load(
            [&](eng::Scene& s) {
                spot = &s.create("EatingSpot");
                spot->transform().set_position({6, 0, 140});
                eating = &s.create("EatingCheetah");
                eating->set_active(false);
                resting = &s.create("RestingCheetah");
                resting->set_active(false);
                pose = &s.create("Body", resting).add_component<eng::Animation>();
                pose->add_clip(eng::make_animation_clip("Lie Down", 10));
                auto& props = s.create("Props").add_component<propsManagers>();
                props.eatingPositions.emplace_back(spot);
                props.cheetahEating = eating;
                props.cheetahIdle = resting;
            },
            "props" + std::to_string(level));
        frames(1);
        EXPECT_EQ(eating->active_self(), level == 0);
        EXPECT_EQ(resting->active_self(), level == 1);
        if (level == 0) {
            EXPECT_EQ(eating->transform().position(), spot->transform().position());
        }
        if (level == 1) {
            frames(15 * 64 - 2);
            EXPECT_FALSE(pose->is_playing("Lie Down"));
            frames(2);
            EXPECT_TRUE(pose->is_playing("Lie Down"));
        }
    }
}

// ---------------------------------------------------------------- the meat of the jungle hunt

using story_test::StoryTest;

class MeatTest : public StoryTest {
  protected:
    meat_collection* meat = nullptr;
    GameObject *sheep = nullptr, *horse = nullptr, *cattle = nullptr, *eat = nullptr,
               *button = nullptr, *herd = nullptr;
    final_trigger* goal = nullptr;

    void SetUp() override {
        cast = [this](eng::Scene& s) {
            herd = &s.create("Herd", levels[7]);
            sheep = &s.create("Sheep", herd);
            horse = &s.create("Horse", levels[7]);
            cattle = &s.create("Cattle", levels[7]);
            sheep->transform().set_position({1, 0, 1});
            horse->transform().set_position({2, 0, 2});
            cattle->transform().set_position({3, 0, 3});
            // The cattle's marker is gone already.
            for (auto* prey : {sheep, horse}) prey->add_component<svc::MinimapMarker>();
            auto& m = s.create("Meat", levels[7]);
            meat = &m.add_component<meat_collection>();
            meat->sheap = sheep;
            meat->horse = horse;
            meat->cattel = cattle;
            auto& look = m.add_component<eng::Renderer>();
            look.set_enabled(false);
            meat->skin = look;
            button = hidden(s, "EatButton", nullptr);
            meat->but = button;
            auto& g = s.create("Goal", levels[7]);
            goal = &g.add_component<final_trigger>();
            eat = hidden(s, "EatCutscene", levels[7]);
            goal->eat_cut_8 = eat;
        };
        play(7);
        confirm_panels();
        frames(1);
    }
};

// Prey gone in one frame are picked up one a frame, sheep before horse before cattle; the meat
// ends at the last. A prey under a hidden parent counts as gone.
TEST_F(MeatTest, PreyGoneTogetherArePickedUpOneAFrameInOrder) {
    cattle->set_active(false);
    herd->set_active(false);  // the sheep's parent
    horse->set_active(false);
    frames(1);
    EXPECT_EQ(meat->count, 1);
    EXPECT_FALSE(meat->isSheapActive);
    EXPECT_TRUE(meat->isHorseActive);
    EXPECT_EQ(meat->transform().position(), sheep->transform().position());
    EXPECT_FALSE(sheep->get_component<svc::MinimapMarker>()->enabled());
    EXPECT_TRUE(meat->skin->enabled());
    EXPECT_TRUE(button->active_self());
    frames(1);
    EXPECT_FALSE(meat->isHorseActive);
    EXPECT_TRUE(meat->isCattelActive);
    frames(1);
    EXPECT_EQ(meat->count, 3);
    EXPECT_EQ(meat->transform().position(), cattle->transform().position());
    EXPECT_FALSE(meat->win);
    // The ending starts in the frame after the third pickup.
    frames(1);
    EXPECT_TRUE(meat->win);
    frames(3 * 64);
    EXPECT_TRUE(eat->active_self());
    EXPECT_EQ(eng::log::count("This is called"), 3u);
}

// The eat button hides the meat until the next prey's pickup shows it again.
TEST_F(MeatTest, TheEatButtonHidesTheMeatUntilTheNextPickup) {
    sheep->set_active(false);
    frames(1);
    meat->call_method("function_button");
    EXPECT_FALSE(meat->skin->enabled());
    frames(5);
    EXPECT_FALSE(meat->skin->enabled());
    horse->set_active(false);
    frames(1);
    EXPECT_TRUE(meat->skin->enabled());
    EXPECT_EQ(meat->transform().position(), horse->transform().position());
}

// A hunt whose goal is gone still counts its meat; the ending it cannot start is skipped, said.
TEST_F(MeatTest, AHuntWithoutAGoalSkipsTheEnding) {
    eng::destroy(goal->game_object());
    frames(1);
    for (auto* prey : {sheep, horse, cattle}) {
        prey->set_active(false);
        frames(1);
    }
    frames(1);
    EXPECT_EQ(meat->count, 3);
    EXPECT_TRUE(meat->win);
    EXPECT_TRUE(
        eng::log::contains("The jungle hunt has no goal to end it; the eating ending is skipped."));
    EXPECT_FALSE(eat->active_self());
}

}  // namespace
