/*
 * Runs the open-world scene as the game registers it and checks its panels, chosen skin,
 * navigation mesh and attack button. SetUp loads the scene and runs one frame before each test.
 * The tests then reach objects by path, so renaming or moving an object in the scene breaks them.
 */
#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cmath>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "scenes/scenes.hpp"
#include "support/engine_fixture.hpp"

namespace {

class OpenWorldSceneTest : public test::EngineTest {
  protected:
    void SetUp() override {
        scenes::register_all(engine);
        engine.load_scene_now(scenes::kOpenWorldScene);
        frames(1);
    }
    eng::GameObject& at(const std::string& path) {
        eng::GameObject* o = engine.find_path(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Looks at the whole hierarchy, so an object that is switched on under a hidden parent counts
    // as hidden.
    bool shown(const std::string& path) { return at(path).active_in_hierarchy(); }
    // A failed ASSERT leaves only this helper; the calling test carries on.
    void click(const std::string& path) {
        auto* b = at(path).get_component<eng::Button>();
        ASSERT_NE(b, nullptr) << path;
        EXPECT_TRUE(b->click()) << path;
    }
};

}  // namespace

TEST_F(OpenWorldSceneTest, PanelsStartHiddenAndTheButtonsReachTheManager) {
    for (const char* p : {"Canvas/_healthPanel", "Canvas/_failedPanel", "Canvas/_pausedPanel",
                          "Canvas/_modePanel", "Canvas/_pileofGold", "Canvas/_freeAttackes",
                          "Canvas/_nointernet", "Canvas/HurtImage", "Canvas/cashHolder"})
        EXPECT_FALSE(shown(p)) << p;
    EXPECT_TRUE(shown("Canvas/Minimap"));
    EXPECT_TRUE(at("DifferentSounds").get_component<eng::AudioSource>()->is_playing());
    EXPECT_EQ(at("Terrain").tag(), "Stone");
    EXPECT_EQ(at("Player").tag(), "Animal");
    EXPECT_EQ(at("Water/Pool0").tag(), "water");
    auto* gm = Gamemanager_open::instance.get();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->cashHolder.get(), &at("Canvas/cashHolder"));

    click("Canvas/HUD/PauseButton");
    EXPECT_TRUE(shown("Canvas/_pausedPanel"));
    EXPECT_EQ(engine.time_scale(), 0);
    EXPECT_FALSE(at("DifferentSounds").get_component<eng::AudioSource>()->is_playing());
    click("Canvas/_pausedPanel/ResumeButton");
    EXPECT_FALSE(shown("Canvas/_pausedPanel"));
    EXPECT_EQ(engine.time_scale(), 1);

    // The two hits add up to exactly 100: 45 leaves the 55% shown in the text, and the later 55
    // takes the rest and brings up the fail panel.
    gm->Player_Damage(45);
    EXPECT_EQ(at("Canvas/_healthPanel/RemainingHealth").get_component<eng::Text>()->text,
              "Your Remaining Health is 55%");
    click("Canvas/_healthPanel/CloseButton");
    EXPECT_EQ(engine.time_scale(), 1);

    gm->Player_Damage(55);
    ASSERT_TRUE(shown("Canvas/_failedPanel"));
    click("Canvas/_failedPanel/ReviveButton");  // no ads object in this test
    EXPECT_TRUE(shown("Canvas/_nointernet"));
    click("Canvas/_failedPanel/HomeButton");
    frames(1);
    EXPECT_EQ(engine.active_scene()->name(), "mainmenu_cheetah");
    EXPECT_EQ(engine.time_scale(), 1);
}

TEST_F(OpenWorldSceneTest, PlayerWearsTheSkinChosenInTheMenu) {
    // SetUp has already loaded the scene once, so it is loaded again after the choice is stored.
    engine.prefs().set_int("Player", 4);
    engine.load_scene_now(scenes::kOpenWorldScene);
    frames(1);
    auto* body = at("Player/Body").get_component<eng::Renderer>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->shown_material()->name, "cheetah_ember");
}

TEST_F(OpenWorldSceneTest, GroundCarriesTheNavigationMeshAroundTheRocksAndThePlayerRestsOnIt) {
    auto* terrain = at("Terrain").get_component<eng::Terrain>();
    ASSERT_NE(terrain, nullptr);
    eng::Vec3 middle{250, 0, 250};
    // The point is lifted to the ground first, because a search of radius 1 from height 0 could
    // miss the mesh on raised terrain.
    middle.y = terrain->sample_height(middle);
    auto hit = eng::NavMesh::sample_position(middle, 1);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.y, middle.y, 0.5f);

    // The middle of a rock is off the mesh; the nearest walkable point lies outside the rock.
    auto& rock = at("Rocks/Rock1");
    auto* box = rock.get_component<eng::BoxCollider>();
    auto around = eng::NavMesh::sample_position(rock.transform().position(), 20);
    ASSERT_TRUE(around.hit);
    eng::Vec3 d = around.position - rock.transform().position();
    // The point is outside the square footprint if either offset reaches half the width. For a box
    // 6 wide, offsets of 3.2 and 0.5 pass, while 2 and 2 fail. The x size serves for both axes.
    EXPECT_GE(std::max(std::abs(d.x), std::abs(d.z)), box->size().x / 2);

    frames(64);  // a second of falling and settling: the lying capsule rests on its side
    eng::GameObject& player = at("Player");
    eng::Vec3 p = player.transform().position();
    // The centre of a capsule lying on its side is one radius above the ground.
    EXPECT_NEAR(p.y - terrain->sample_height(p),
                player.get_component<eng::CapsuleCollider>()->radius(), 0.05f);
}

TEST_F(OpenWorldSceneTest, AttackButtonStartsTheAttackAndPlaysTheRoarForOneSecond) {
    auto* trigger = at("Canvas/HUD/AttackButton").get_component<eng::EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    // This button answers to being pressed through its EventTrigger, so the click() helper, which
    // needs a Button, does not fit.
    trigger->press();
    EXPECT_EQ(at("Player").get_component<eng::Animator>()->get_integer("Mode"), 1001);
    auto* source = at("TigerSound").get_component<eng::AudioSource>();
    EXPECT_TRUE(source->is_playing());
    EXPECT_EQ(source->clip->name, "cheetah_roar");
    // At 64 frames to the second, this is the roar's full second. Afterwards the sound's object
    // must itself be inactive, not merely silent.
    frames(64);
    EXPECT_FALSE(shown("TigerSound"));
}
