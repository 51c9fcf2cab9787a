/*
 * Checks three scene components on small scenes built in code: one that plays a list of clips, one
 * that settles an animal when its foot touches stone, and one that shows water drops for a moment.
 * Each fixture's build() loads a scene, keeps raw pointers into it and runs one frame, so it has
 * to come first in a test. After that, time moves only as the tests step frames. The settling
 * tests hand a collider straight to the handler, while the splash tests move a body into trigger
 * boxes and let the physics step report the entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/physics.hpp"
#include "engine/time.hpp"
#include "game/openworld/Sounds_shuffel.hpp"
#include "game/openworld/collider_Check.hpp"
#include "game/openworld/waterParticles.hpp"
#include "support/engine_fixture.hpp"

using eng::GameObject;
using eng::Scene;

namespace {

class AmbientEffectsTest : public test::EngineTest {
  protected:
    // Frames until the game clock has moved `s` seconds (the step is 1/64 s).
    void seconds(double s) { frames(static_cast<int>(s * 64 + 0.5)); }
};

// --- the ambient clip player

class ClipPlayerTest : public AmbientEffectsTest {
  protected:
    void build(std::vector<float> lengths) {
        load([this, lengths](Scene& s) {
            player = &s.create("Ambient");
            source = &player->add_component<eng::AudioSource>();
            shuffle = &player->add_component<Sounds_shuffel>();
            for (std::size_t i = 0; i < lengths.size(); ++i)
                shuffle->clips.push_back(eng::make_clip("clip" + std::to_string(i), lengths[i]));
        });
        frames(1);
    }
    // Silence reads as "-", so a gap of even one frame between clips shows up as a value of its
    // own in the tests below.
    std::string heard() const { return source->is_playing() ? source->clip->name : "-"; }
    GameObject* player = nullptr;
    eng::AudioSource* source = nullptr;
    Sounds_shuffel* shuffle = nullptr;
};

TEST_F(ClipPlayerTest, PlaysTheClipsInListOrderAndStartsOver) {
    build({0.25f, 0.5f, 0.25f});
    std::vector<std::string> order{heard()};
    for (int i = 0; i < 64 * 2; ++i) {
        frames(1);
        if (heard() != order.back()) order.push_back(heard());
    }
    // 0.25 + 0.5 + 0.25 = 1 s a turn: two turns in two seconds, never a gap of silence between.
    const std::vector<std::string> expected{"clip0", "clip1", "clip2", "clip0",
                                            "clip1", "clip2", "clip0"};
    EXPECT_EQ(order, expected);
}

TEST_F(ClipPlayerTest, OneClipRepeatsBackToBack) {
    build({0.25f});
    for (int i = 0; i < 64; ++i) {
        frames(1);
        EXPECT_EQ(heard(), "clip0") << "frame " << i;
    }
}

// Had the player run on while hidden, 0.5 + 3 s would have brought it round to clip0 again.
// Hearing clip1 near its beginning shows that hiding stops the list, and that showing it moves one
// clip on instead of resuming the cut one.
TEST_F(ClipPlayerTest, ShownAgainItStartsTheClipAfterTheOneCutOff) {
    build({1, 1, 1});
    seconds(0.5);
    ASSERT_EQ(heard(), "clip0");
    player->set_active(false);
    seconds(3);
    player->set_active(true);
    frames(1);
    EXPECT_EQ(heard(), "clip1");
    EXPECT_LT(source->time(), 0.1f);
}

TEST_F(ClipPlayerTest, AnEmptyListStaysSilent) {
    build({});
    frames(10);
    EXPECT_FALSE(source->is_playing());
    EXPECT_EQ(shuffle->index, 0u);
}

// --- settling on the rocks

class SettleTest : public AmbientEffectsTest {
  protected:
    // An animal root with its body and a child foot with its own body, trigger and the check.
    void build() {
        load([this](Scene& s) {
            GameObject& animal = s.create("Animal");
            root_body = &animal.add_component<eng::Rigidbody>();
            GameObject& foot = s.create("Foot", &animal);
            foot_body = &foot.add_component<eng::Rigidbody>();
            // The foot starts with constraints other than the expected ones, so the stone test can
            // tell that they are replaced by the frozen height and not merely added to.
            foot_body->set_constraints(eng::kFreezeRotation | eng::kFreezePositionX);
            foot.add_component<eng::SphereCollider>().set_trigger(true);
            check = &foot.add_component<collider_Check>();
            other = &s.create("Ground");
            other_collider = &other->add_component<eng::BoxCollider>();
        });
        frames(1);
    }
    eng::Rigidbody *root_body = nullptr, *foot_body = nullptr;
    collider_Check* check = nullptr;
    GameObject* other = nullptr;
    eng::BoxCollider* other_collider = nullptr;
};

TEST_F(SettleTest, TouchingStoneFreezesTheHeightAndStopsTheRoot) {
    build();
    other->set_tag("Stone");
    for (int touch = 0; touch < 2; ++touch) {  // a second touch sets the same values again
        check->on_trigger_enter(*other_collider);
        EXPECT_TRUE(root_body->is_kinematic());
        EXPECT_FALSE(foot_body->use_gravity());
        EXPECT_EQ(foot_body->constraints(), eng::kFreezePositionY);
    }
}

TEST_F(SettleTest, AnyOtherTagChangesNothing) {
    build();
    other->set_tag("water");
    check->on_trigger_enter(*other_collider);
    EXPECT_FALSE(root_body->is_kinematic());
    EXPECT_TRUE(foot_body->use_gravity());
    EXPECT_EQ(foot_body->constraints(), eng::kFreezeRotation | eng::kFreezePositionX);
}

// --- the water splash, through real trigger events

class SplashTest : public AmbientEffectsTest {
  protected:
    void build() {
        load([this](Scene& s) {
            // The pools are 10 apart and 2 wide, so moving the body from one to the other leaves
            // the first and counts as a second entry.
            for (float x : {0.0f, 10.0f}) {
                GameObject& pool = s.create("Pool" + std::to_string(static_cast<int>(x)));
                pool.set_tag("water");
                pool.transform().set_position({x, 0, 0});
                auto& box = pool.add_component<eng::BoxCollider>();
                box.set_size({2, 2, 2});
                box.set_trigger(true);
            }
            body = &s.create("Cheetah");
            body->transform().set_position({-20, 0, 0});
            body->add_component<eng::Rigidbody>().set_is_kinematic(true);
            body->add_component<eng::SphereCollider>();
            source = &body->add_component<eng::AudioSource>();
            splash = &body->add_component<waterParticles>();
            splash->waterClip = eng::make_clip("water_splash", 1);
            for (int i = 0; i < 2; ++i) {
                GameObject& drops = s.create("Drops" + std::to_string(i), body);
                drops.set_active(false);
                splash->wParticles.push_back(&drops);
                particles.push_back(&drops);
            }
        });
        frames(1);
    }
    // Counts the splash clips sounding at this moment. The clip lasts 1 s, so two entries within a
    // tenth of a second are both still counted.
    int splash_sounds() const {
        int n = 0;
        for (const auto& c : source->sounding()) n += c == "water_splash";
        return n;
    }
    bool shown() const { return particles[0]->active_self() && particles[1]->active_self(); }
    GameObject* body = nullptr;
    eng::AudioSource* source = nullptr;
    waterParticles* splash = nullptr;
    std::vector<GameObject*> particles;
};

TEST_F(SplashTest, EnteringWaterShowsTheSplashForATenthOfASecond) {
    build();
    body->transform().set_position({0, 0, 0});
    frames(2);  // a fixed step has seen the entry
    EXPECT_TRUE(shown());
    EXPECT_EQ(splash_sounds(), 1);
    seconds(0.125);
    EXPECT_FALSE(particles[0]->active_self());
    EXPECT_FALSE(particles[1]->active_self());
}

TEST_F(SplashTest, TwoEntriesAHalfTenthApartGiveOneSplashAndTwoSounds) {
    build();
    body->transform().set_position({0, 0, 0});
    while (!shown()) frames(1);
    const double first = eng::Time::time();  // the frame of the first entry
    seconds(0.05);
    body->transform().set_position({10, 0, 0});
    // The 3 frames above and these 2 put the check 5/64 s, about 0.078 s, after the first entry,
    // so the first hide is still to come.
    frames(2);
    EXPECT_EQ(splash_sounds(), 2);
    EXPECT_TRUE(shown());
    // The first entry's hide ends the splash 0.1 s after that entry and cancels the second's.
    while (eng::Time::time() - first < 0.1) frames(1);
    EXPECT_FALSE(particles[0]->active_self());
    EXPECT_FALSE(splash->is_invoking("ofwaterParticles"));
    seconds(0.1);
    EXPECT_FALSE(particles[0]->active_self());
}

TEST_F(SplashTest, TheSplashStaysWhileTheGameIsPaused) {
    build();
    body->transform().set_position({0, 0, 0});
    frames(2);
    eng::Time::set_time_scale(0);
    // A whole second of real time passes here, ten times the splash's length, so only a hide timed
    // by the game clock leaves the drops showing.
    frames(64);
    EXPECT_TRUE(shown());
    eng::Time::set_time_scale(1);
    seconds(0.125);
    EXPECT_FALSE(particles[0]->active_self());
}

}  // namespace
