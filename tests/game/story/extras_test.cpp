// The story's extras: the typewriter, the markers, the checkpoints and the coat toggle, each on a
// small scene of its own or the story fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "engine/time.hpp"
#include "engine/ui.hpp"
#include "game/story/Checkpoints.hpp"
#include "game/story/texttyper.hpp"
#include "story_fixture.hpp"
#include "support/engine_fixture.hpp"

namespace {

using eng::GameObject;

// 0.08 s is not a whole number of 1/64 s frames: each letter lands 6 frames after the one
// before, the first 13 + 6 frames after the frame the typer starts in.
constexpr int kFirstLetter = 20, kPerLetter = 6;

class TyperTest : public test::EngineTest {
  protected:
    texttyper* typer = nullptr;
    eng::Text* label = nullptr;
    eng::AudioSource* sound = nullptr;
    int builds_ = 0;

    void build(const std::string& text, bool keeps_paused = false) {
        load(
            [=, this](eng::Scene& s) {
                auto& o = s.create("Typer");
                label = &o.add_component<eng::Text>();
                sound = &o.add_component<eng::AudioSource>();
                typer = &o.add_component<texttyper>();
                typer->missionbottom = label;
                typer->Txt = text;
                typer->TxtFx = eng::make_clip("typing", 0.2f);
                typer->isWelcom = keeps_paused;
            },
            "typer" + std::to_string(builds_++));
    }
};

// One whole character at a time, multi-byte ones included, also while the game is paused; the
// sound plays while the letters come and stops with the last.
TEST_F(TyperTest, TypesOneCharacterAtATimeOnRealTime) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"ASCII", "Go!", {"G", "Go", "Go!"}},
        {"accents and CJK", "Ça 小猫", {"Ç", "Ça", "Ça ", "Ça 小", "Ça 小猫"}},
        {"a 4-byte emoji", "a🐆", {"a", "a🐆"}},
    };
    for (const Case& c : cases) {
        build(c.text);
        eng::Time::set_time_scale(0);
        frames(kFirstLetter);
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(label->text, c.shown[i]) << c.what << " letter " << i;
            if (i + 1 < c.shown.size()) {
                EXPECT_TRUE(sound->is_playing()) << c.what;
                frames(kPerLetter);
            }
        }
        EXPECT_FALSE(sound->is_playing()) << c.what;
        eng::Time::set_time_scale(1);
    }
}

TEST_F(TyperTest, AnEmptyTextTypesNothingAndMakesNoSound) {
    build("");
    frames(100);
    EXPECT_EQ(label->text, "");
    EXPECT_FALSE(sound->is_playing());
}

// A panel that keeps the game paused pauses it again before typing, whatever ran it meanwhile.
TEST_F(TyperTest, AWelcomeTyperKeepsTheGamePaused) {
    build("Hi", true);
    frames(1);
    EXPECT_EQ(eng::Time::time_scale(), 0);
    eng::Time::set_time_scale(1);
    frames(13);
    EXPECT_EQ(eng::Time::time_scale(), 0);
    eng::Time::set_time_scale(1);
}

// A text replaced mid-typing: the old letters are typed to their end and the sound stops with
// them. A typer hidden mid-typing stops its sound at once.
TEST_F(TyperTest, NoTypingSoundOutlivesItsText) {
    build("Hunt");
    frames(kFirstLetter + kPerLetter);
    ASSERT_EQ(label->text, "Hu");
    typer->Txt = "Rest now";
    frames(2 * kPerLetter);
    EXPECT_EQ(label->text, "Hunt");
    EXPECT_FALSE(sound->is_playing());
    frames(10 * kPerLetter);
    EXPECT_EQ(label->text, "Hunt");

    build("Hunt");
    frames(kFirstLetter);
    ASSERT_TRUE(sound->is_playing());
    typer->game_object().set_active(false);
    EXPECT_FALSE(sound->is_playing());
    typer->game_object().set_active(true);
    frames(10 * kPerLetter);
    EXPECT_EQ(label->text, "H");
    EXPECT_FALSE(sound->is_playing());
}

// The simpler typewriter: growing prefixes on game time from its start delay, cleared 4 s later
// by hiding its parent.
TEST_F(TyperTest, TypingShowsGrowingPrefixesThenHidesItsParent) {
    Typing* typing = nullptr;
    GameObject* parent = nullptr;
    load([&](eng::Scene& s) {
        parent = &s.create("Notice");
        auto& o = s.create("Text", parent);
        o.add_component<eng::Text>();
        typing = &o.add_component<Typing>();
        typing->typingDelay = 0.25f;
    });
    frames(1);
    typing->Typer("Run", 2);
    const std::vector<std::string> shown = {"", "R", "Ru", "Run"};
    frames(2 * 64);
    for (const auto& prefix : shown) {
        EXPECT_EQ(typing->textComp->text, prefix);
        frames(16);
    }
    EXPECT_EQ(typing->textComp->text, "Run");
    frames(4 * 64 - 16);
    EXPECT_TRUE(parent->active_self());
    frames(17);
    EXPECT_FALSE(parent->active_self());
    EXPECT_EQ(typing->textComp->text, "");
}

// ---------------------------------------------------------------- markers

class MarkerTest : public test::EngineTest {};

// The pulse takes its size from the x of the scale, clamps it to its bounds and keeps it uniform.
TEST_F(MarkerTest, ThePulseStartsWithinItsBoundsAndStaysUniform) {
    struct Case {
        eng::Vec3 placed;
        float first;
        bool growing;
    };
    const Case cases[] = {
        {{1, 1, 1}, 1.4f, true},
        {{5, 5, 5}, 3.2f, false},
        {{2, 0.5f, 7}, 2 + 0.8f / 64, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        arrow_size* arrow = nullptr;
        load(
            [&](eng::Scene& s) {
                auto& o = s.create("Arrow");
                o.transform().set_local_scale(c.placed);
                arrow = &o.add_component<arrow_size>();
            },
            "marker" + std::to_string(n++));
        frames(1);
        const eng::Vec3 scale = arrow->transform().local_scale();
        EXPECT_NEAR(scale.x, c.first, 1e-5) << c.placed.x;
        EXPECT_EQ(scale.y, scale.x);
        EXPECT_EQ(scale.z, scale.x);
        frames(1);
        EXPECT_EQ(arrow->transform().local_scale().x > scale.x, c.growing) << c.placed.x;
    }
}

TEST_F(MarkerTest, TheSpinTurnsAboutItsOwnForwardAndStopsForGoodWhenDisabled) {
    rotaionCheckpoints* spin = nullptr;
    load([&](eng::Scene& s) { spin = &s.create("Ring").add_component<rotaionCheckpoints>(); });
    frames(64);
    const float turned = spin->transform().local_euler_angles().z;
    EXPECT_NEAR(turned, 30, 1);
    spin->set_enabled(false);
    spin->set_enabled(true);
    frames(64);
    EXPECT_EQ(spin->transform().local_euler_angles().z, turned);
}

// ---------------------------------------------------------------- checkpoints and the coat

using story_test::StoryTest;

class CheckpointTest : public StoryTest {};

// Only the player picks a checkpoint up, and only once: a second entry in the 0.2 s before it
// goes pays nothing.
TEST_F(CheckpointTest, ACheckpointPaysOneCoinOnceAndGoes) {
    Checkpoints* checkpoint = nullptr;
    eng::SphereCollider *body = nullptr, *other = nullptr;
    GameObject* effect = nullptr;
    cast = [&](eng::Scene& s) {
        body = &player->add_component<eng::SphereCollider>();
        other = &s.create("Goat").add_component<eng::SphereCollider>();
        auto& c = s.create("Checkpoint", levels[0]);
        c.add_component<eng::AudioSource>().clip = eng::make_clip("chime", 0.5f);
        checkpoint = &c.add_component<Checkpoints>();
        effect = hidden(s, "CheckPointsParticles", nullptr);
        gm->checkPointsParticles = effect;
    };
    engine.prefs().set_int("Coins", 7);
    play(0);
    confirm_panels();
    frames(1);
    eng::Ref<GameObject> c = checkpoint->game_object();
    checkpoint->on_trigger_enter(*other);
    EXPECT_EQ(engine.prefs().get_int("Coins"), 7);
    checkpoint->on_trigger_enter(*body);
    checkpoint->on_trigger_enter(*body);
    EXPECT_EQ(engine.prefs().get_int("Coins"), 8);
    EXPECT_EQ(gm->checkpoints_count, 1);
    EXPECT_TRUE(effect->active_self());
    EXPECT_TRUE(c->get_component<eng::AudioSource>()->is_playing());
    frames(12);  // 0.2 s ends in frame 13
    ASSERT_TRUE(c);
    frames(1);
    EXPECT_FALSE(c);
    frames(20);
    EXPECT_FALSE(effect->active_self());
    EXPECT_EQ(engine.prefs().get_int("Coins"), 8);
}

// The coat goes on the player's own copy of its material, brown first, then white; the shared
// material stays as it was.
TEST_F(CheckpointTest, TheCoatToggleChangesOnlyThePlayersOwnMaterial) {
    eng::Image* button = nullptr;
    cast = [&](eng::Scene& s) {
        gm->brown = eng::make_material("brown", eng::make_texture("brown_fur"));
        gm->white = eng::make_material("white", eng::make_texture("white_fur"));
        gm->white_b = eng::make_sprite("offer_white");
        gm->brown_b = eng::make_sprite("offer_brown");
        gm->tiger_skin = skin;
        button = &s.create("CoatButton").add_component<eng::Image>();
        gm->button_image = button;
    };
    play(2);
    const eng::MaterialRef shared = skin->shared_material();
    const eng::TextureRef shared_texture = shared->main_texture;
    const char* coats[] = {"brown_fur", "white_fur", "brown_fur"};
    const char* offers[] = {"offer_white", "offer_brown", "offer_white"};
    for (int i = 0; i < 3; ++i) {
        gm->Tiger_Textures();
        ASSERT_NE(skin->shown_material(), shared.get());
        EXPECT_EQ(skin->shown_material()->main_texture->name, coats[i]) << i;
        EXPECT_EQ(button->sprite->name, offers[i]) << i;
        EXPECT_EQ(shared->main_texture, shared_texture);
    }
}

}  // namespace
