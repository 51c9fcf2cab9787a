#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/log.hpp"
#include "engine/time.hpp"
#include "story_fixture.hpp"

using namespace story_test;

namespace {

constexpr int kFramesPerSecond = 64;

TEST(FormatTimeTest, MinutesAndSecondsRoundedDownWithTwoDigitsAtLeast) {
    const std::pair<float, const char*> cases[] = {
        {0, "00:00"}, {59.99f, "00:59"}, {65.9f, "01:05"}, {600, "10:00"}, {6000, "100:00"},
    };
    for (auto [seconds, shown] : cases) EXPECT_EQ(gamemanager_porani::FormatTime(seconds), shown);
}

// The clock counts game time only: the set-up's pause, the age panel, the pause panel and the
// end panels all hold it.
TEST_F(StoryTest, TheClockStandsStillUnderEveryPause) {
    play(1);
    const float atSetUp = gm->startTime;
    frames(200);
    EXPECT_EQ(gm->startTime, atSetUp);
    gm->OK_AgeCutScene();
    frames(200);
    EXPECT_EQ(gm->startTime, atSetUp);
    EXPECT_EQ(clock->text, "00:00");

    gm->OK_Objective();
    frames(64);
    EXPECT_EQ(gm->startTime, atSetUp + 1);
    EXPECT_EQ(clock->text, "00:01");

    // Each from a running game: the pause panel, the win panel (after its 0.3 s and 1 s), the fail
    // panel.
    const std::function<void()> pauses[] = {
        [&] { gm->Pause(); },
        [&] {
            gm->Level_Win(1);
            frames(90);
            ASSERT_TRUE(winPanel->active_self());
        },
        [&] {
            play(1);
            confirm_panels();
            gm->Level_Failed();
        },
    };
    for (const auto& pause : pauses) {
        eng::Time::set_time_scale(1);
        frames(3);
        pause();
        const float held = gm->startTime;
        frames(200);
        EXPECT_EQ(gm->startTime, held);
        EXPECT_EQ(clock->text, gamemanager_porani::FormatTime(held));
    }
}

TEST_F(StoryTest, PauseAndResumeSwitchTheSoundTheMinimapAndThePanel) {
    play(3);
    gm->OK_Objective();
    gm->Pause();
    EXPECT_TRUE(pausePanel->active_self());
    EXPECT_FALSE(bgSound->active_self());
    EXPECT_FALSE(minimap->active_self());
    EXPECT_EQ(eng::Time::time_scale(), 0);
    gm->Resume();
    EXPECT_FALSE(pausePanel->active_self());
    EXPECT_TRUE(bgSound->active_self());
    EXPECT_TRUE(minimap->active_self());
    EXPECT_EQ(eng::Time::time_scale(), 1);
}

// The level fails in the frame the clock reaches its limit, and in the frame the damage meter
// reaches 100; each only once.
TEST_F(StoryTest, TimeOutFailsExactlyAtTheLimit) {
    play(3);
    gm->OK_Objective();
    gm->startTime = 0;
    frames(39 * kFramesPerSecond - 1);
    EXPECT_FALSE(failPanel->active_self());
    frames(1);
    EXPECT_TRUE(failPanel->active_self());
    EXPECT_TRUE(gm->time);
    EXPECT_FALSE(minimap->active_self());
    EXPECT_FALSE(bgSound->active_self());
    EXPECT_EQ(eng::Time::time_scale(), 0);
}

TEST_F(StoryTest, DamageFailsExactlyAtOneHundred) {
    play(5);
    confirm_panels();
    for (float meter : {99.9f, 100.0f}) {
        damage->set_value(meter);
        frames(1);
        EXPECT_EQ(failPanel->active_self(), meter >= 100) << meter;
    }
    EXPECT_TRUE(gm->health);
    EXPECT_FALSE(gm->time);
}

// The win sequence: the view is handed to the orbit camera at once, the level's effect goes
// 0.3 s later, and the win panel with 100 more coins after the caller's delay.
TEST_F(StoryTest, TheRhinoLevelIsWonOnceWhenTheRhinoIsGone) {
    engine.prefs().set_int("Coins", 40);
    play(5);
    confirm_panels();
    frames(10);
    rhino->set_active(false);
    frames(1);
    EXPECT_TRUE(gm->level6);
    EXPECT_TRUE(orbit->active_self());
    EXPECT_FALSE(gamePlay->active_self());
    EXPECT_FALSE(minimap->active_self());
    EXPECT_FALSE(bgSound->active_self());
    EXPECT_TRUE(eng::log::contains("1"));
    // Game-time waits end on the first frame at or past them: 0.3 s is frame 20, then 1 s more.
    frames(19);
    EXPECT_TRUE(finale[5]->active_self());
    frames(1);
    EXPECT_FALSE(finale[5]->active_self());
    frames(63);
    EXPECT_FALSE(winPanel->active_self());
    frames(1);
    EXPECT_TRUE(winPanel->active_self());
    EXPECT_EQ(engine.prefs().get_int("Coins"), 140);
    EXPECT_EQ(winCoins->text, "140");
    EXPECT_EQ(eng::Time::time_scale(), 0);

    eng::Time::set_time_scale(1);
    frames(200);
    EXPECT_EQ(engine.prefs().get_int("Coins"), 140);
}

// A level ends once: a second win start pays nothing, a failure never covers a win that has
// begun, and a failed level is never paid.
TEST_F(StoryTest, ALevelEndsOnce) {
    enum class Then { SecondWin, TimeOut, Damage, RivalAtGoal };
    for (Then then : {Then::SecondWin, Then::TimeOut, Then::Damage, Then::RivalAtGoal}) {
        engine.prefs().set_int("Coins", 0);
        play(7);
        confirm_panels();
        eng::log::clear();
        gm->Level_Win(1);
        frames(5);
        if (then == Then::SecondWin) gm->Level_Win(1);
        if (then == Then::TimeOut) gm->leveltime = 0;
        if (then == Then::Damage) damage->set_value(100);
        if (then == Then::RivalAtGoal) gm->Level_Failed();
        frames(2 * kFramesPerSecond);
        SCOPED_TRACE(static_cast<int>(then));
        EXPECT_TRUE(winPanel->active_self());
        EXPECT_FALSE(failPanel->active_self());
        EXPECT_EQ(engine.prefs().get_int("Coins"), 100);
        EXPECT_EQ(eng::log::count("The level is already won; another win is ignored."),
                  then == Then::SecondWin ? 1u : 0u);
    }

    engine.prefs().set_int("Coins", 0);
    play(7);
    confirm_panels();
    gm->Level_Failed();
    gm->Level_Win(1);
    eng::Time::set_time_scale(1);
    frames(2 * kFramesPerSecond);
    EXPECT_FALSE(winPanel->active_self());
    EXPECT_FALSE(orbit->active_self());
    EXPECT_EQ(engine.prefs().get_int("Coins"), 0);
    EXPECT_EQ(eng::log::count("The level has failed; the win is ignored."), 1u);
}

// The end-panel buttons store the level to play next and load the right scene: the story again,
// or the scene before it in the build order, the menu.
TEST_F(StoryTest, EndButtonsStoreTheLevelAndLoadTheScene) {
    // Buttons by name through the method table, as the scene's bindings reach them. (A table of
    // member-function pointers trips a false alignment report in GCC 12's UBSan.)
    struct Case {
        const char* button;
        int stored, then;
        const char* scene;
    };
    const Case cases[] = {
        {"Next", 3, 4, kStory},       {"Next", 9, 0, kStory},    {"Restart", 4, 4, kStory},
        {"Home_Failed", 4, 4, kMenu}, {"Home_Win", 4, 5, kMenu}, {"Home_Win", 9, 0, kMenu},
    };
    for (const auto& c : cases) {
        play(c.stored);
        SCOPED_TRACE(std::to_string(c.stored) + " to " + c.scene);
        gm->Level_Failed();
        gm->checkpoints_count = -1;  // marks this load's manager
        ASSERT_TRUE(gm->call_method(c.button));
        EXPECT_EQ(stored_level(), c.then);
        frames(1);
        EXPECT_EQ(engine.active_scene()->name(), c.scene);
        auto fresh = gamemanager_porani::instance;
        EXPECT_EQ(fresh ? fresh->checkpoints_count : 0, 0);
        if (std::string(c.button) != "Next") {
            EXPECT_EQ(eng::Time::time_scale(), 1);
        }
    }
}

}  // namespace
