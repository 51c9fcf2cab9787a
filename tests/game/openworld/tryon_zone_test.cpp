/*
 * Drives a try-on zone by calling its trigger handlers and buttons directly, then checks what the
 * player would see and hear. Each test calls build first, which loads a small scene, wires the
 * zone to it and leaves the fixture's pointers on that scene's objects. From there an entry either
 * starts a countdown on the panel or, for a coat already worn, shows a notice. Time moves only
 * when a test runs frames, so handler calls made in a row fall at the same game time.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/openworld/TryTexturesScript.hpp"
#include "support/engine_fixture.hpp"

using eng::GameObject;
using eng::Scene;

namespace {

// A zone offering the "king" coat to a player in "golden", beside an open-world manager whose
// ambient sounds the open-world zone switches. No ads manager: an offer asks for nothing.
class TryOnZoneTest : public test::EngineTest {
  protected:
    void build(bool open_world, const char* worn = "golden") {
        load([=, this](Scene& s) {
            GameObject& manager = s.create("Gamemanager");
            auto& gm = manager.add_component<Gamemanager_open>();
            ambient = &s.create("DifferentSounds");
            gm.differentSounds = ambient;
            GameObject& player_obj = s.create("Player");
            player_obj.set_tag("Animal");
            player = &player_obj.add_component<eng::SphereCollider>();
            body = &s.create("Body", &player_obj).add_component<eng::Renderer>();
            body->set_shared_material(eng::make_material("worn", texture(worn)));
            GameObject& stranger = s.create("Stranger");
            other = &stranger.add_component<eng::SphereCollider>();

            GameObject& zone = s.create("Zone");
            // The offered coat is not assigned to the component: it is carried by the renderer on
            // the zone's child.
            s.create("Model", &zone)
                .add_component<eng::Renderer>()
                .set_shared_material(eng::make_material("offered", texture("king")));
            tryon = &zone.add_component<TryTexturesScript>();
            tryon->isOpenworld = open_world;
            tryon->playerSkinns = body;
            panel = &s.create("Panel");
            tryon->panel = panel;
            countdown = &s.create("Countdown", panel).add_component<eng::Text>();
            tryon->timeRemaningtext = countdown;
            yes = &s.create("Yes", panel).add_component<eng::Button>();
            no = &s.create("No", panel).add_component<eng::Button>();
            tryon->yesButton = yes;
            tryon->noButton = no;
            notice = &s.create("Notice");
            notice->set_active(false);
            tryon->sameMaterialtext = notice;
        });
        // Lets the loaded components run a frame before a test calls into them.
        frames(1);
    }
    // Hands out one texture per name for the whole test, so a worn "king" and an offered "king"
    // are the same object even though their materials differ.
    eng::TextureRef texture(const std::string& name) {
        auto& t = textures[name];
        if (!t) t = eng::make_texture(name);
        return t;
    }
    // Converts to frames of 1/64 s, rounded to the nearest: 2.25 gives 144 and 0.0625 gives 4.
    void seconds(double s) { frames(static_cast<int>(s * 64 + 0.5)); }
    // Reads "hidden" whenever the panel is off, so text left over in the label cannot pass for a
    // running count.
    std::string shown_count() const { return panel->active_self() ? countdown->text : "hidden"; }

    std::map<std::string, eng::TextureRef> textures;
    GameObject *ambient = nullptr, *panel = nullptr, *notice = nullptr;
    eng::Collider *player = nullptr, *other = nullptr;
    eng::Renderer* body = nullptr;
    TryTexturesScript* tryon = nullptr;
    eng::Text* countdown = nullptr;
    eng::Button *yes = nullptr, *no = nullptr;
};

TEST_F(TryOnZoneTest, CountsDownFromFiveAndStartsOverAtEachShowing) {
    build(true);
    EXPECT_FALSE(panel->active_self());
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        tryon->on_trigger_enter(*player);
        EXPECT_EQ(shown_count(), "Showing Add in: 5");
        EXPECT_FALSE(ambient->active_self());
        for (const char* left : {"4", "3", "2", "1"}) {
            seconds(1);
            EXPECT_EQ(shown_count(), std::string("Showing Add in: ") + left);
        }
        seconds(1);  // the offer is made (nothing to ask without an ads manager) and the panel goes
        EXPECT_EQ(shown_count(), "hidden");
        EXPECT_FALSE(ambient->active_self());  // only the buttons bring the sounds back
        tryon->on_trigger_exit(*player);
        // The timeout left the sounds off, so they are switched on by hand; otherwise the next
        // visit's check that entry silences them would prove nothing.
        ambient->set_active(true);
    }
}

// Each ending comes two seconds in, with the count still running. Leaving clears isAnimalInside
// but keeps the sounds off; either button does the reverse.
TEST_F(TryOnZoneTest, PanelStopsWithTheLeaveTheNoButtonAndTheYesButton) {
    struct Ending {
        const char* what;
        bool sounds_back;
    };
    for (const Ending& e : {Ending{"leave", false}, Ending{"no", true}, Ending{"yes", true}}) {
        SCOPED_TRACE(e.what);
        build(true);
        tryon->on_trigger_enter(*player);
        seconds(2);
        const std::string what = e.what;
        if (what == "leave") tryon->on_trigger_exit(*player);
        if (what == "no") no->click();
        if (what == "yes") yes->click();
        EXPECT_EQ(shown_count(), "hidden");
        EXPECT_EQ(ambient->active_self(), e.sounds_back);
        // A hidden panel alone would not show that the repeating timer has stopped.
        EXPECT_FALSE(tryon->is_invoking("Updatetimer"));
        EXPECT_EQ(tryon->isAnimalInside, what != "leave");
    }
}

TEST_F(TryOnZoneTest, WearingTheOfferedTextureShowsOnlyTheNotice) {
    build(true, "king");  // another material, the same texture
    // No frame runs between these entries, so the notice's time counts from one moment: still up
    // after 144 frames, gone by 148. Leaving the zone does not take it down early.
    for (int entry = 0; entry < 3; ++entry) {
        tryon->on_trigger_enter(*player);
        EXPECT_TRUE(notice->active_self());
        EXPECT_FALSE(panel->active_self());
        EXPECT_TRUE(ambient->active_self());
        tryon->on_trigger_exit(*player);
    }
    seconds(2.25);
    EXPECT_TRUE(notice->active_self());
    seconds(0.0625);
    EXPECT_FALSE(notice->active_self());
}

TEST_F(TryOnZoneTest, OnlyThePlayerCounts) {
    build(true);
    tryon->on_trigger_enter(*other);
    EXPECT_FALSE(panel->active_self());
    EXPECT_FALSE(tryon->isAnimalInside);
}

TEST_F(TryOnZoneTest, AStoryZoneLeavesTheOpenWorldsSoundsAlone) {
    // The manager and its sounds are still in the scene, so it is the isOpenworld flag that must
    // keep the zone from touching them.
    build(false);
    tryon->on_trigger_enter(*player);
    EXPECT_TRUE(panel->active_self());
    EXPECT_TRUE(ambient->active_self());
    no->click();
    EXPECT_TRUE(ambient->active_self());
    tryon->on_trigger_enter(*player);
    yes->click();
    EXPECT_TRUE(ambient->active_self());
}

TEST_F(TryOnZoneTest, TheRewardDressesThePlayerAndHidesTheZone) {
    build(true);
    // Called by name to stand in for a granted reward, as the scene has nothing that could grant
    // one.
    tryon->call_method("ChangeTexture");
    EXPECT_EQ(body->shown_material()->main_texture, texture("king"));
    EXPECT_FALSE(tryon->game_object().active_self());
}

}  // namespace
