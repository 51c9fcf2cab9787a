/*
 * Runs the story scene level by level as a player meets it: panels, intro, HUD, goal and races.
 * The fixture registers the scenes, and play stores the level number before it loads the scene, so
 * each call starts from a fresh scene for that level. Objects are found by their path in the
 * scene, which makes the paths part of what is tested. Tests that need the running game call
 * confirm_panels next, since time stands still until the panels are confirmed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"
#include "game/story/final_trigger.hpp"
#include "scenes/scenes.hpp"
#include "services/animal_controller.hpp"
#include "services/minimap.hpp"
#include "support/engine_fixture.hpp"

namespace {

class StorySceneTest : public test::EngineTest {
  protected:
    StorySceneTest() { scenes::register_all(engine); }

    // A missing path is recorded as a failure, but null is still returned and the test goes on.
    // Use shown or text where absence is an acceptable answer.
    eng::GameObject* at(const std::string& path) {
        eng::GameObject* o = engine.find_path(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // False both for an object that is hidden, itself or through a parent, and for a path that
    // does not exist. A misspelt path would therefore satisfy EXPECT_FALSE(shown(...)).
    bool shown(const std::string& path) {
        eng::GameObject* o = engine.find_path(path);
        return o && o->active_in_hierarchy();
    }
    // The ASSERT leaves this helper only, so the calling test continues after a missing button.
    void click(const std::string& path) {
        eng::GameObject* o = engine.find_path(path);
        auto* b = o ? o->get_component<eng::Button>() : nullptr;
        ASSERT_NE(b, nullptr) << path;
        EXPECT_TRUE(b->click()) << path;
    }
    std::string text(const std::string& path) {
        eng::GameObject* o = engine.find_path(path);
        auto* t = o ? o->get_component<eng::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    void play(int level) {
        // Must come before the load: the scene opens on the level stored at that moment. The frame
        // after the load lets the new objects start.
        engine.prefs().set_int("nowlevel", level);
        engine.load_scene_now(scenes::kStoryScene);
        frames(1);
    }
    // Confirms the opening panels as a player would, letting each text type in first.
    void confirm_panels() {
        // Visibility is asked panel by panel, after the OK click on the one before, so a panel
        // that opens late is still met and one that is not part of this level is passed over.
        for (const char* p : {"Canvas/WelcomePanel", "Canvas/AgePanel", "Canvas/ObjectivePanel"})
            if (shown(p)) {
                // 384 frames at 64 a second give each text 6 s.
                frames(6 * 64);
                click(std::string(p) + "/OKButton");
            }
    }
};

TEST_F(StorySceneTest, TheStoryComesRightAfterTheMenu) {
    // Fatal, because index 2 below is valid only with three scenes or more.
    ASSERT_GE(engine.build_list().size(), 3u);
    EXPECT_EQ(engine.build_list()[2], scenes::kStoryScene);
}

TEST_F(StorySceneTest, EveryBindingReachesAListedMethod) {
    play(0);
    engine.active_scene()->visit([&](eng::GameObject& o) {
        // Buttons and both pointer lists hold the same binding type, so one check serves all
        // three. A dead target ends the check of its own list only.
        auto check = [&](const std::vector<eng::Binding>& bindings) {
            for (const auto& binding : bindings) {
                SCOPED_TRACE(o.path() + " -> " + binding.method);
                ASSERT_TRUE(binding.target);
                EXPECT_NE(binding.target->methods().find(binding.method), nullptr);
            }
        };
        for (auto* b : o.get_components<eng::Button>()) check(b->on_click);
        for (auto* t : o.get_components<eng::EventTrigger>()) {
            check(t->pointer_down);
            check(t->pointer_up);
        }
    });
}

// The goals' endings switch only objects the scene has: each level's goal knows its cast.
TEST_F(StorySceneTest, EveryGoalKnowsTheObjectsItsEndingSwitches) {
    using Field = eng::Ref<eng::GameObject> final_trigger::*;
    // Members are named by pointers to members, so one loop can test a different set of references
    // for each level.
    struct Cast {
        int level;
        std::vector<Field> fields;
    };
    const std::vector<Field> shared = {&final_trigger::fadePanel, &final_trigger::mainCamera,
                                       &final_trigger::controlls, &final_trigger::pointer,
                                       &final_trigger::miniMap};
    const Cast casts[] = {
        {3, {&final_trigger::racetiger}},
        {4,
         {&final_trigger::tigerPosition, &final_trigger::heartPosition, &final_trigger::tiger,
          &final_trigger::heart, &final_trigger::camera_Size, &final_trigger::familycaveCut}},
        {6, {&final_trigger::cavecutscene, &final_trigger::caveCamera}},
        {7, {&final_trigger::camera_eat_8, &final_trigger::eat_cut_8}},
        {8, {&final_trigger::tiger1, &final_trigger::tiger2}},
    };
    for (const Cast& c : casts) {
        SCOPED_TRACE(c.level);
        play(c.level);
        frames(1);  // the level's goal starts in the frame after its level is shown
        auto* goal =
            at("Levels/Level" + std::to_string(c.level) + "/Goal")->get_component<final_trigger>();
        ASSERT_NE(goal, nullptr);
        // The static instance has to be the goal of the level just loaded, not one left from the
        // previous round of the loop.
        EXPECT_EQ(final_trigger::instance.get(), goal);
        for (Field f : shared) EXPECT_TRUE(goal->*f);
        for (Field f : c.fields) EXPECT_TRUE(goal->*f);
        EXPECT_FALSE(goal->game_object().children().empty());
    }
}

// Every level: only its root shown, the player on its spawn point, its mission typed in and
// narrated, and after the intro the HUD with the clock from the level's start.
TEST_F(StorySceneTest, EveryLevelOpensOnItsPanelsAndPlaysAfterTheSkip) {
    // Indexed by level number and compared letter for letter with the panel's text, so the wording
    // and spelling here must follow the scene's.
    const char* missions[] = {"Collect all check points and eat got",
                              "Follow your parents cheetah and go to your cave",
                              "Kill Sheap to explore your hunting skills",
                              "Race with other cheetah",
                              "Find your partner and make family",
                              "Save your family from wild animal's attack",
                              "Lead your family to your cave",
                              "Hunt wild animals in jungle to feed your herd",
                              "Beat other cheetah to maintain your territory",
                              "Hunt 4 wild pigs to feed your family"};
    for (int level = 0; level < 10; ++level) {
        SCOPED_TRACE(level);
        play(level);
        const std::string root = "Levels/Level" + std::to_string(level);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(shown("Levels/Level" + std::to_string(i)), i == level) << i;
        EXPECT_EQ(at("Player")->transform().position(),
                  at(root + "/SpawnPoint")->transform().position());
        // The game is paused behind the panels, and the HUD stays hidden until the intro is over.
        EXPECT_EQ(engine.time_scale(), 0);
        EXPECT_FALSE(shown("Canvas/GamePlay"));

        confirm_panels();
        // The mission was typed in while the panel was up, on real time.
        EXPECT_EQ(text("Canvas/ObjectivePanel/Mission"), missions[level]);
        // Clip names count from one while levels count from zero: level 0 expects mission_1 and
        // level 9 expects mission_10.
        EXPECT_EQ(at("Canvas/ObjectivePanel")->get_component<eng::AudioSource>()->clip->name,
                  "mission_" + std::to_string(level + 1));
        EXPECT_TRUE(shown("Canvas/SkipButton"));
        EXPECT_TRUE(shown("BgSound"));
        // Confirming the last panel starts the intro: the level's own camera takes over and time
        // runs again.
        EXPECT_EQ(eng::Camera::shown(), at(root + "/IntroCamera")->get_component<eng::Camera>());
        EXPECT_EQ(engine.time_scale(), 1);
        frames(64);
        click("Canvas/SkipButton");
        frames(1);
        EXPECT_TRUE(shown("Canvas/GamePlay"));
        EXPECT_TRUE(shown("Canvas/Controls"));
        EXPECT_TRUE(shown("Canvas/Minimap"));
        EXPECT_FALSE(shown("Canvas/SkipButton"));
        EXPECT_FALSE(shown("Canvas/Countdown"));
        EXPECT_EQ(eng::Camera::shown(), at("MainCamera")->get_component<eng::Camera>());
        // One second of intro passed before the skip, and the clock counts it, hence 00:01. The
        // race levels 3 and 8 still stand at 00:00 here.
        EXPECT_EQ(text("Canvas/GamePlay/Clock"), level == 3 || level == 8 ? "00:00" : "00:01");
        EXPECT_EQ(shown("Canvas/GamePlay/HealthIcon"), level == 5);
        // The minimap tracks the player and the shown level's goal, none of the hidden levels.
        int goals = 0, players = 0;
        // Each comparison adds 1 on a match, so the sums count the markers by icon.
        for (const auto& m : at("Canvas/Minimap")->get_component<svc::Minimap>()->markers()) {
            goals += m.icon == "goal";
            players += m.icon == "player";
            EXPECT_TRUE(m.object->active_in_hierarchy());
        }
        EXPECT_EQ(goals, 1);
        EXPECT_EQ(players, 1);
        // The player stands on the level's ground where it was put.
        frames(64);
        const eng::Vec3 spawn = at(root + "/SpawnPoint")->transform().position();
        const eng::Vec3 stands = at("Player")->transform().position();
        // After a second of physics the player must rest half a unit up, without having slid from
        // the spawn point or dropped through the ground.
        EXPECT_NEAR(stands.y, 0.5f, 0.05f);
        EXPECT_NEAR(stands.x, spawn.x, 0.05f);
        EXPECT_NEAR(stands.z, spawn.z, 0.05f);
    }
}

// Both races can be won: the player's straight run to the goal at the controller's run speed
// beats the rivals along their paths (20 and 18 units a second) and the race's limit, each by 2 s
// at least.
TEST_F(StorySceneTest, TheRacesCanBeWon) {
    // The rivals' speeds and the limits are written out here rather than read from the scene, so
    // they have to be changed together with the level's own values.
    struct Race {
        int level;
        std::vector<std::string> paths;
        float rival_speed, limit;
    };
    for (const Race& r :
         {Race{3, {"RacePath"}, 20, 28}, Race{8, {"Rival1Path", "Rival2Path"}, 18, 15.6f}}) {
        SCOPED_TRACE(r.level);
        play(r.level);
        const std::string root = "Levels/Level" + std::to_string(r.level);
        const eng::Vec3 goal = at(root + "/Goal")->transform().position();
        // Seconds needed for the straight line from spawn point to goal at full run speed.
        const float run = eng::distance(at(root + "/SpawnPoint")->transform().position(), goal) /
                          at("Player")->get_component<svc::AnimalController>()->run_speed;
        // With the 2 s margin the run must take less than 26 s in level 3 and less than 13.6 s in
        // level 8.
        EXPECT_LT(run + 2, r.limit);
        for (const auto& name : r.paths) {
            const eng::Transform& path = at(root + "/" + name)->transform();
            float length = 0;
            // The path's length is the sum of the gaps between neighbouring children, so the
            // children must be in running order. Starting at 1 gives every point a predecessor.
            for (std::size_t i = 1; i < path.child_count(); ++i)
                length += eng::distance(path.child(i - 1)->position(), path.child(i)->position());
            EXPECT_LT(run + 2, length / r.rival_speed) << name;
            // The rival's path has to end within 3 units of the goal, or its time could not be
            // compared with the player's.
            EXPECT_LT(eng::distance(path.child(path.child_count() - 1)->position(), goal), 3)
                << name;
        }
    }
}

}  // namespace
