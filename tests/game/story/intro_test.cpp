#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/time.hpp"
#include "game/story/agecutscene_sound.hpp"
#include "game/story/cutsceneHandler.hpp"
#include "story_fixture.hpp"

using namespace story_test;

namespace {

constexpr int kFramesPerSecond = 64;

bool sounding(eng::AudioSource& source, const std::string& clip) {
    auto heard = source.sounding();
    return std::find(heard.begin(), heard.end(), clip) != heard.end();
}

eng::Animator* animator(GameObject* o) {
    return o->get_component<eng::Animator>();
}

// Each level's own camera shows during its intro; the parents and the racers stand still until
// the skip gives the main camera back.
TEST_F(StoryTest, EachLevelsIntroCameraShowsUntilTheSkip) {
    for (int level = 0; level < 10; ++level) {
        play(level);
        SCOPED_TRACE(level);
        EXPECT_EQ(eng::Camera::shown(), mainView);
        confirm_panels();
        EXPECT_EQ(eng::Camera::shown(), introViews[level]);
        EXPECT_FALSE(mainView->enabled());
        std::vector<GameObject*> held;
        if (level == 1) held = {father, mother};
        if (level == 3) held = {racer};
        if (level == 8) held = {rival1, rival2};
        for (auto* animal : held) EXPECT_FALSE(animator(animal)->enabled()) << animal->name();
        EXPECT_EQ(offscreen->active_self(), level == 1);
        EXPECT_EQ(countdown->active_self(), level == 3 || level == 8);

        cm->Skip_Button();
        EXPECT_EQ(eng::Camera::shown(), mainView);
        EXPECT_FALSE(introViews[level]->enabled());
        EXPECT_FALSE(animator(cameras[level])->enabled());
        for (auto* animal : held) EXPECT_TRUE(animator(animal)->enabled()) << animal->name();
    }
}

// The skip gives the view and the controls back, whichever way it is reached, in every level.
TEST_F(StoryTest, TheSkipGivesTheControlsBack) {
    for (int level = 0; level < 10; ++level) {
        play(level);
        confirm_panels();
        frames(3);
        SCOPED_TRACE(level);
        ASSERT_TRUE(skip->active_self());
        eng::log::clear();
        if (level % 2) {
            skip->add_component<cutsceneHandler>().Cutscene_Skip();
        } else {
            cm->Skip_Button();
        }
        EXPECT_EQ(eng::log::count("Skip Button is Called.............................."), 1u);
        EXPECT_TRUE(gamePlay->active_self());
        EXPECT_TRUE(offscreen->active_self());
        EXPECT_TRUE(minimap->active_self());
        EXPECT_TRUE(bgSound->active_self());
        EXPECT_FALSE(skip->active_self());
        EXPECT_FALSE(countdown->active_self());
    }
}

// The race levels count down during the intro: four pictures, a sound with each, one second
// apart, the first sound 0.2 s after the first picture (rounded up to whole frames).
TEST_F(StoryTest, RaceIntrosCountDown) {
    for (int level : {3, 8}) {
        play(level);
        confirm_panels();
        SCOPED_TRACE(level);
        ASSERT_TRUE(countdown->active_self());
        auto* picture = countdown->get_component<eng::Image>();
        auto* speaker = countdown->get_component<eng::AudioSource>();
        std::vector<int> shownAt(4, -1), heardAt(4, -1);
        for (int frame = 0; frame < 4 * kFramesPerSecond; ++frame) {
            frames(1);
            for (int i = 0; i < 4; ++i) {
                if (shownAt[i] < 0 && picture->sprite == countdownPictures[i]) shownAt[i] = frame;
                if (heardAt[i] < 0 && sounding(*speaker, "beep" + std::to_string(i)))
                    heardAt[i] = frame;
            }
        }
        EXPECT_EQ(shownAt, (std::vector<int>{0, 77, 141, 205}));
        EXPECT_EQ(heardAt, (std::vector<int>{13, 77, 141, 205}));
    }
}

TEST_F(StoryTest, ASkipBeforeTheLastPictureStopsTheCountdown) {
    play(3);
    confirm_panels();
    frames(100);
    cm->Skip_Button();
    countdown->set_active(true);
    frames(4 * kFramesPerSecond);
    EXPECT_EQ(countdown->get_component<eng::Image>()->sprite, countdownPictures[1]);
}

// The intro's time counts against the set-up's limit; in a race the skip starts the clock again
// with the race's limit.
TEST_F(StoryTest, RaceClockRestartsAtTheSkip) {
    struct Case {
        int level;
        int introFailsAtFrame;
        int raceFailsAtFrame;
    };
    // 39 s and 28 s, 27.6 s and 15.6 s, in whole frames of 1/64 s.
    for (Case c : {Case{3, 39 * 64, 28 * 64}, Case{8, 1767, 999}}) {
        SCOPED_TRACE(c.level);
        play(c.level);
        confirm_panels();
        gm->startTime = 0;
        frames(c.introFailsAtFrame - 1);
        EXPECT_FALSE(failPanel->active_self());
        frames(1);
        EXPECT_TRUE(failPanel->active_self());

        play(c.level);
        confirm_panels();
        frames(kFramesPerSecond * 10);
        cm->Skip_Button();
        EXPECT_EQ(gm->startTime, 0);
        EXPECT_EQ(clock->text, "00:10");
        frames(1);
        EXPECT_EQ(clock->text, "00:00");
        frames(c.raceFailsAtFrame - 2);
        EXPECT_FALSE(failPanel->active_self());
        frames(1);
        EXPECT_TRUE(failPanel->active_self());
    }
}

TEST_F(StoryTest, OtherLevelsKeepTheirClockAtTheSkip) {
    play(5);
    confirm_panels();
    frames(kFramesPerSecond);
    const float clockAtSkip = gm->startTime;
    cm->Skip_Button();
    EXPECT_EQ(gm->startTime, clockAtSkip);
    EXPECT_EQ(gm->leveltime, 420);
}

// Three one-second bursts 0.5 s, 5.5 s and 6.65 s after the start, on real time: the paused game
// hears them.
TEST_F(StoryTest, TheAgeSoundPlaysThreeBurstsOnRealTime) {
    eng::AudioSource* au = nullptr;
    load([&](Scene& s) {
        auto& o = s.create("AgeSound");
        au = &o.add_component<eng::AudioSource>();
        au->clip = eng::make_clip("heartbeat", 4);
        o.add_component<agecutscene_sound>();
    });
    eng::Time::set_time_scale(0);
    std::vector<int> changes;
    bool was = false;
    for (int frame = 1; frame <= 8 * kFramesPerSecond; ++frame) {
        frames(1);
        if (au->is_playing() != was) changes.push_back(frame - 1);
        was = au->is_playing();
    }
    // Starts and stops in frames after the start: 0.5 s = 32, 1 s = 64, 0.15 s rounds up to 10.
    EXPECT_EQ(changes, (std::vector<int>{32, 96, 352, 416, 426, 490}));
}

// The typer writes one letter every 0.08 s of real time after 0.2 s, with its sound until the
// text is whole; a welcome panel's typer keeps the game paused.
TEST_F(StoryTest, TheTyperTypesOnRealTimeWithItsSound) {
    texttyper* typer = nullptr;
    eng::Text* text = nullptr;
    eng::AudioSource* sound = nullptr;
    load([&](Scene& s) {
        auto& o = s.create("Typer");
        text = &o.add_component<eng::Text>();
        sound = &o.add_component<eng::AudioSource>();
        typer = &o.add_component<texttyper>();
        typer->missionbottom = text;
        typer->Txt = "Run, cub!!";
        typer->TxtFx = eng::make_clip("typing", 0.5f);
        typer->isWelcom = true;
    });
    frames(1);
    EXPECT_EQ(eng::Time::time_scale(), 0);
    eng::Time::set_time_scale(1);
    // 0.2 s + 10 x 0.08 s = 1 s of real time; 0.08 s is not a whole number of frames, so each
    // letter waits 6 frames (0.09375 s): the last one lands in frame 13 + 10 x 6 = 73.
    frames(13);
    EXPECT_EQ(eng::Time::time_scale(), 0);
    EXPECT_EQ(text->text, "");
    frames(6);
    EXPECT_EQ(text->text, "R");
    EXPECT_TRUE(sound->is_playing());
    frames(53);
    EXPECT_EQ(text->text, "Run, cub!");
    frames(1);
    EXPECT_EQ(text->text, "Run, cub!!");
    EXPECT_FALSE(sound->is_playing());
}

}  // namespace
