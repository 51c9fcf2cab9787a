#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/log.hpp"
#include "engine/time.hpp"
#include "story_fixture.hpp"

using namespace story_test;

namespace {

enum class Opens { Welcome, Age, Objective };

struct Row {
    int level;
    float limit;
    const char* age;
    Opens opens;
    const char* caption;
    int ageClip;
    const char* mission;
};

const Row kRows[] = {
    {0, 420, "4mon", Opens::Welcome, "", -1, "Collect all check points and eat got"},
    {1, 420, "6mon", Opens::Age, "After 2 months", 0,
     "Follow your parents cheetah and go to your cave"},
    {2, 420, "9mon", Opens::Age, "After 3 months", 1, "Kill Sheap to explore your hunting skills"},
    {3, 39, "9mon", Opens::Objective, "", -1, "Race with other cheetah"},
    {4, 420, "1.1year", Opens::Age, "After 4 months", 2, "Find your partner and make family"},
    {5, 420, "1.7year", Opens::Age, "After 6 months", 3,
     "Save your family from wild animal's attack"},
    {6, 420, "1.7year", Opens::Objective, "", -1, "Lead your family to your cave"},
    {7, 600, "1.7year", Opens::Objective, "", -1, "Hunt wild animals in jungle to feed your herd"},
    {8, 27.6f, "2year", Opens::Age, "After 3 months", 1,
     "Beat other cheetah to maintain your territory"},
    {9, 600, "2year", Opens::Objective, "", -1, "Hunt 4 wild pigs to feed your family"},
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << "level " << row.level;
}

class LevelSetUpTest : public StoryTest, public ::testing::WithParamInterface<Row> {};

TEST_P(LevelSetUpTest, AppliesTheLevelsRowAndEndsPaused) {
    const Row& row = GetParam();
    play(row.level);

    for (int i = 0; i < 10; ++i) EXPECT_EQ(levels[i]->active_self(), i == row.level) << i;
    EXPECT_EQ(gm->leveltime, row.limit);
    EXPECT_EQ(ageLabel->text, row.age);
    EXPECT_EQ(objectiveText->get_component<texttyper>()->Txt, row.mission);
    EXPECT_EQ(narration->clip, missions[row.level]);
    EXPECT_EQ(welcome->active_self(), row.opens == Opens::Welcome);
    EXPECT_EQ(agePanel->active_self(), row.opens == Opens::Age);
    EXPECT_EQ(ageCutscene->active_self(), row.opens == Opens::Age);
    EXPECT_EQ(objective->active_self(), row.opens == Opens::Objective);
    if (row.opens == Opens::Age) {
        EXPECT_EQ(ageCaption->game_object().get_component<texttyper>()->Txt, row.caption);
        EXPECT_EQ(ageNarration->clip, ageClips[row.ageClip]);
    }
    EXPECT_EQ(healthIcon->active_self(), row.level == 5);
    EXPECT_FALSE(gamePlay->active_self());
    EXPECT_FALSE(offscreen->active_self());
    EXPECT_EQ(player->transform().position(), spawns[row.level]->transform().position());
    EXPECT_NEAR(std::abs(glm::dot(player->transform().rotation(),
                                  spawns[row.level]->transform().rotation())),
                1, 1e-6);
    EXPECT_EQ(eng::Time::time_scale(), 0);
    EXPECT_EQ(eng::log::count("Here...................."), row.level == 0 ? 1u : 0u);
    EXPECT_EQ(clock->text, "00:00");
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelSetUpTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// Each opening panel leads to the objective panel and on to the intro; only the welcome panel
// unpauses before the objective is confirmed.
TEST_F(StoryTest, OpeningPanelsLeadToTheIntro) {
    struct Case {
        int level;
        GameObject* StoryTest::*first;
        float scaleBehindObjective;
    };
    for (auto c : {Case{0, &StoryTest::welcome, 1}, Case{1, &StoryTest::agePanel, 0},
                   Case{3, &StoryTest::objective, 0}}) {
        play(c.level);
        SCOPED_TRACE(c.level);
        ASSERT_TRUE((this->*c.first)->active_self());
        if (c.first == &StoryTest::welcome) gm->OK_WelcomPanle();
        if (c.first == &StoryTest::agePanel) gm->OK_AgeCutScene();
        EXPECT_FALSE(welcome->active_self());
        EXPECT_FALSE(agePanel->active_self());
        EXPECT_FALSE(ageCutscene->active_self());
        EXPECT_TRUE(objective->active_self());
        EXPECT_TRUE(narration->is_playing());
        EXPECT_EQ(eng::Time::time_scale(), c.scaleBehindObjective);

        gm->OK_Objective();
        EXPECT_FALSE(objective->active_self());
        EXPECT_TRUE(skip->active_self());
        EXPECT_TRUE(bgSound->active_self());
        EXPECT_FALSE(gamePlay->active_self());
        EXPECT_EQ(eng::Time::time_scale(), 1);
        EXPECT_TRUE(click->is_playing());
    }
}

// An ad that closes while the opening panels wait sets the game running (the menu's interstitial
// closing over this scene, an app-open ad on a return to the game): the level stays paused, its
// clock at 00:00, until the panel that starts it is confirmed.
TEST_F(StoryTest, TheSetUpStaysPausedWhenAnAdClosesBehindItsPanels) {
    for (int level : {0, 3, 8}) {  // the welcome, objective and age panels; 8 has the least time
        SCOPED_TRACE(level);
        play(level);
        eng::Time::set_time_scale(1);  // what the ads manager does as its ad closes
        frames(28 * 64);
        EXPECT_EQ(eng::Time::time_scale(), 0);
        EXPECT_EQ(clock->text, "00:00");
        EXPECT_FALSE(failPanel->active_self());
        confirm_panels();
        frames(64);
        EXPECT_EQ(eng::Time::time_scale(), 1);
        EXPECT_EQ(clock->text, "00:01");
    }
}

// A damaged store never indexes past the scene's lists: the first level is played, and stored,
// so the intro and the buttons agree with what is shown.
TEST_F(StoryTest, AStoredLevelOutsideTheStoryPlaysTheFirstLevel) {
    for (int stored : {10, 12, -1}) {
        eng::log::clear();
        play(stored);
        SCOPED_TRACE(stored);
        EXPECT_TRUE(levels[0]->active_self());
        EXPECT_TRUE(welcome->active_self());
        EXPECT_EQ(gm->leveltime, 420);
        EXPECT_EQ(player->transform().position(), spawns[0]->transform().position());
        EXPECT_EQ(stored_level(), 0);
        EXPECT_EQ(eng::log::count("Stored level " + std::to_string(stored) +
                                  " is not a story level; playing level 0."),
                  1u);
    }
}

// The player wears the skin chosen in the menu; an index outside the list (a damaged store)
// wears the free one.
TEST_F(StoryTest, ThePlayerWearsTheChosenSkin) {
    for (int chosen : {0, 3, 5, 6, -1}) {
        eng::log::clear();
        engine.prefs().set_int("Player", chosen);
        play(2);
        SCOPED_TRACE(chosen);
        const bool listed = chosen >= 0 && chosen < 6;
        EXPECT_EQ(skin->shared_material(), skins[listed ? chosen : 0]);
        EXPECT_EQ(eng::log::count("Skin " + std::to_string(chosen) +
                                  " is not one of the story's skins; the player wears skin 0."),
                  listed ? 0u : 1u);
    }
}

// A scene whose lists are shorter than the levels skips what it lacks instead of reading past them.
TEST_F(StoryTest, ShortSceneListsAreSkipped) {
    engine.prefs().set_int("nowlevel", 7);
    for (const char* name : {"start_cheetah", kMenu}) engine.register_scene(name, [](Scene&) {});
    load(
        [this](Scene& s) {
            auto& p = s.create("Player");
            p.set_tag("Animal");
            gm = &s.create("GameManager").add_component<gamemanager_porani>();
            gm->levels.push_back(&s.create("Level0"));
        },
        kStory);
    frames(1);
    EXPECT_EQ(gm->leveltime, 600);
    EXPECT_EQ(gm->player->transform().position(), eng::Vec3(0));
    eng::Time::set_time_scale(1);
    gm->start_routine("win", gm->win(0));
    frames(30);
    EXPECT_EQ(engine.prefs().get_int("Coins"), 100);
}

}  // namespace
