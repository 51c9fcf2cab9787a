// The open world's special-attack buttons and offer zones, with the ads object and its simulated
// SDK on the exact clock.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics.hpp"
#include "engine/time.hpp"
#include "engine/ui.hpp"
#include "game/ads/ads_fixture.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/openworld/attack_uses_buttons.hpp"
#include "game/openworld/offer_zones.hpp"

using eng::GameObject;
using eng::Scene;

namespace {

class OpenWorldOffersTest : public test::AdsTest {
  protected:
    // The ads object, the manager with its three offer panels and notice, the ambient sounds, the
    // player, the zones and the fire-stone button (uses label, badge, overlay, own notice).
    void build(bool with_button = true) {
        load([this, with_button](Scene& s) { lay_out(s, with_button); },
             "offers #" + std::to_string(++runs_));
        seconds(0.125);
        settle();
    }
    void lay_out(Scene& s, bool with_button) {
        make_ads_object(s);
        gm = &s.create("Gamemanager").add_component<Gamemanager_open>();
        ambient = &s.create("DifferentSounds");
        gm->differentSounds = ambient;
        for (auto* slot :
             {&gm->_modePanel, &gm->_pileofGold, &gm->_freeAttackes, &gm->_nointernet}) {
            GameObject& p = s.create("Panel");
            p.set_active(false);
            *slot = &p;
        }
        coin_label = &s.create("Coins").add_component<eng::Text>();
        gm->coinText = coin_label;
        GameObject& player_obj = s.create("Player");
        player_obj.set_tag("Animal");
        player = &player_obj.add_component<eng::SphereCollider>();
        for (auto** zone : {&pile, &pile2, &free_zone, &mode_zone}) *zone = &s.create("Zone");
        pile->add_component<pileofcoins>();
        pile2->add_component<pileofcoins>();
        free_zone->add_component<attackesfreeopen>();
        mode_zone->add_component<ModeCollider>();
        if (!with_button) return;
        GameObject& o = s.create("FireStone");
        o.add_component<eng::Text>();
        clickable = &o.add_component<eng::Button>();
        uses = &s.create("Uses", &o).add_component<eng::Text>();
        badge = &s.create("AdBadge", &o);
        overlay = &s.create("Cooldown", &o);
        badge->set_active(false);
        overlay->set_active(false);
        trigger = &o.add_component<eng::EventTrigger>();
        stone = &o.add_component<buttonwaitstonefire>();
        stone->button = &o;
        stone->stoneText = uses;
        clickable->add_listener(*stone, [this] { stone->Button_Function(); });
        notice = &s.create("Notice");
        notice->set_active(false);
        stone->nointernet = notice;
    }
    int stored_uses() { return engine.prefs().get_int("buttonCountstone", -1); }
    void enter(GameObject* zone) {
        for (auto* b : zone->get_components<eng::Behaviour>()) b->on_trigger_enter(*player);
    }
    // Watches the shown rewarded ad to its end and lets its payout arrive.
    void watch() {
        ASSERT_TRUE(sdk->complete_shown_ad());
        frames(2);
    }

    Gamemanager_open* gm = nullptr;
    GameObject *ambient = nullptr, *pile = nullptr, *pile2 = nullptr, *free_zone = nullptr,
               *mode_zone = nullptr, *badge = nullptr, *overlay = nullptr, *notice = nullptr;
    eng::Collider* player = nullptr;
    eng::Text *coin_label = nullptr, *uses = nullptr;
    eng::Button* clickable = nullptr;
    eng::EventTrigger* trigger = nullptr;
    buttonwaitstonefire* stone = nullptr;
    int runs_ = 0;
};

// --- the special-attack button

TEST_F(OpenWorldOffersTest, FirstRunCreatesTwoUsesAndARunAtZeroStartsEmpty) {
    build();
    EXPECT_EQ(stored_uses(), 2);
    EXPECT_EQ(uses->text, "2");
    EXPECT_FALSE(badge->active_self());
    EXPECT_TRUE(trigger->enabled());

    next_run();
    engine.prefs().set_int("buttonCountstone", 0);
    build();
    EXPECT_EQ(uses->text, "0");
    EXPECT_TRUE(badge->active_self());
    EXPECT_FALSE(trigger->enabled());
}

// A count below zero (a hand-edited preferences file) is no uses left: the badge shows and no
// cool-down's end or free uses that leave it below one switch the trigger on, so the attack
// never fires without a use to take.
TEST_F(OpenWorldOffersTest, ACountBelowZeroIsNoUsesLeft) {
    engine.prefs().set_int("buttonCountstone", -3);
    build();
    EXPECT_EQ(uses->text, "-3");
    EXPECT_TRUE(badge->active_self());
    EXPECT_FALSE(trigger->enabled());
    clickable->click();  // asks for the ad
    EXPECT_TRUE(stone->cooling());
    sdk->close_shown_ad();
    frames(2);
    seconds(4.375);
    EXPECT_FALSE(stone->cooling());
    EXPECT_FALSE(trigger->enabled());
    EXPECT_EQ(stored_uses(), -3);
    stone->free_uses(2);
    EXPECT_EQ(stored_uses(), -1);
    EXPECT_TRUE(badge->active_self());
    EXPECT_FALSE(trigger->enabled());
    stone->free_uses(5);
    EXPECT_FALSE(badge->active_self());
    EXPECT_TRUE(trigger->enabled());
}

TEST_F(OpenWorldOffersTest, AUseCoolsFor4Point3SecondsOfGameTime) {
    build();
    clickable->click();
    EXPECT_EQ(stored_uses(), 1);
    EXPECT_EQ(uses->text, "1");
    EXPECT_FALSE(clickable->interactable);
    EXPECT_FALSE(trigger->enabled());
    EXPECT_TRUE(overlay->active_self());
    engine.set_time_scale(0);  // the cool-down stands still in a pause
    seconds(10);
    EXPECT_TRUE(stone->cooling());
    engine.set_time_scale(1);
    seconds(4.25);
    EXPECT_TRUE(stone->cooling());
    seconds(0.0625);
    EXPECT_FALSE(stone->cooling());
    EXPECT_TRUE(clickable->interactable);
    EXPECT_TRUE(trigger->enabled());
    EXPECT_FALSE(overlay->active_self());
}

TEST_F(OpenWorldOffersTest, TheLastUseLeavesTheTriggerOffAndTheNextClickAsksForTheAd) {
    engine.prefs().set_int("buttonCountstone", 1);
    build();
    clickable->click();
    EXPECT_EQ(uses->text, "0");
    EXPECT_TRUE(badge->active_self());
    seconds(4.375);
    EXPECT_TRUE(clickable->interactable);
    EXPECT_FALSE(trigger->enabled());

    // The ad's reward lands during the cool-down its click started: the end switches it on.
    clickable->click();
    EXPECT_TRUE(stone->cooling());
    watch();
    EXPECT_EQ(stored_uses(), 2);
    EXPECT_FALSE(badge->active_self());
    EXPECT_FALSE(trigger->enabled());
    seconds(4.375);
    EXPECT_TRUE(trigger->enabled());
}

TEST_F(OpenWorldOffersTest, ARewardAfterTheCoolDownSwitchesTheTriggerOnAtOnce) {
    engine.prefs().set_int("buttonCountstone", 0);
    build();
    clickable->click();
    seconds(4.375);  // the cool-down ends while the ad is still on screen
    EXPECT_FALSE(trigger->enabled());
    watch();
    EXPECT_EQ(stored_uses(), 2);
    EXPECT_TRUE(trigger->enabled());
}

TEST_F(OpenWorldOffersTest, OfflineWithNoUsesTheNoticeCountsRealTimeAndNothingCools) {
    engine.prefs().set_int("buttonCountstone", 0);
    build();
    offline();
    engine.set_time_scale(0);
    clickable->click();
    EXPECT_TRUE(notice->active_self());
    EXPECT_FALSE(stone->cooling());
    EXPECT_TRUE(clickable->interactable);
    seconds(2.5);
    EXPECT_FALSE(notice->active_self());
    EXPECT_EQ(stored_uses(), 0);
}

TEST_F(OpenWorldOffersTest, FreeAttacksAddFiveAndKeepARunningCoolDownsLock) {
    engine.prefs().set_int("buttonCountstone", 0);
    build();
    enter(free_zone);
    EXPECT_TRUE(gm->_freeAttackes->active_self());
    EXPECT_EQ(engine.time_scale(), 0);
    gm->firestoneattackRewarded();
    watch();
    EXPECT_EQ(stored_uses(), 5);
    EXPECT_EQ(uses->text, "5");
    EXPECT_FALSE(badge->active_self());
    EXPECT_TRUE(trigger->enabled());
    EXPECT_FALSE(gm->_freeAttackes->active_self());
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_EQ(engine.prefs().get_int("buttonCountfrontspikes", -1), -1);  // the other is untouched

    // During a cool-down the reward keeps its lock and waits for its end to switch it on.
    clickable->click();
    gm->call_method("firestonefree");
    EXPECT_EQ(stored_uses(), 9);
    EXPECT_FALSE(trigger->enabled());
    EXPECT_FALSE(clickable->interactable);
    EXPECT_TRUE(overlay->active_self());
    seconds(4.375);
    EXPECT_TRUE(trigger->enabled());
    EXPECT_TRUE(clickable->interactable);
}

// --- the offer zones

TEST_F(OpenWorldOffersTest, ACoinPilePausesPaysExactly1000AndComesBackAfterTenRunningSeconds) {
    build(false);
    engine.prefs().set_int("Coins", 250);
    enter(pile);
    EXPECT_TRUE(gm->_pileofGold->active_self());
    EXPECT_EQ(engine.time_scale(), 0);
    EXPECT_FALSE(ambient->active_self());
    gm->pilecoinsRewarded();
    EXPECT_FALSE(pile->active_self());
    watch();
    EXPECT_EQ(engine.prefs().get_int("Coins", 0), 1250);
    EXPECT_EQ(coin_label->text, "1250");
    EXPECT_FALSE(gm->_pileofGold->active_self());
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_FALSE(ambient->active_self());  // only the buttons or Resume bring it back
    seconds(9.9);
    EXPECT_FALSE(pile->active_self());
    seconds(0.2);
    EXPECT_TRUE(pile->active_self());
}

TEST_F(OpenWorldOffersTest, ClosingRunsTheGameAgainWithTheSoundsStillOff) {
    build(false);
    enter(pile);
    gm->cross_pileofgold();
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_FALSE(gm->_pileofGold->active_self());
    EXPECT_FALSE(ambient->active_self());
    EXPECT_TRUE(pile->active_self());
}

TEST_F(OpenWorldOffersTest, EachRequestShowsAgainTheZoneItHid) {
    build(false);
    // Two requests from one open panel: the zone is hidden once, the second re-show finds nothing.
    enter(pile);
    gm->pilecoinsRewarded();
    sdk->close_shown_ad();
    frames(2);
    settle();
    gm->pilecoinsRewarded();
    gm->cross_pileofgold();
    seconds(10.1);
    EXPECT_TRUE(pile->active_self());
    EXPECT_FALSE(gm->CoinsCollider);

    // A second zone entered while the first is hidden: both come back.
    enter(pile);
    gm->pilecoinsRewarded();
    sdk->close_shown_ad();
    frames(2);
    gm->cross_pileofgold();
    seconds(2);
    settle();
    enter(pile2);
    gm->pilecoinsRewarded();
    gm->cross_pileofgold();
    EXPECT_FALSE(pile->active_self());
    EXPECT_FALSE(pile2->active_self());
    seconds(20);
    EXPECT_TRUE(pile->active_self());
    EXPECT_TRUE(pile2->active_self());
}

TEST_F(OpenWorldOffersTest, OfflineAnOfferShowsTheNoticeAndHidesNoZone) {
    build(false);
    offline();
    enter(pile);
    gm->pilecoinsRewarded();
    EXPECT_TRUE(gm->_nointernet->active_self());
    EXPECT_TRUE(pile->active_self());
    seconds(3);
    EXPECT_TRUE(gm->_nointernet->active_self());  // its 2 s wait for the paused game to run
    gm->cross_pileofgold();
    seconds(2.1);
    EXPECT_FALSE(gm->_nointernet->active_self());
}

TEST_F(OpenWorldOffersTest, TheModeSwitchKeepsTheLevelStoresModeOneAndLoadsTheStory) {
    build(false);
    engine.register_scene("Gameplay_cheetahfamily", [](Scene& s) { s.create("Story"); });
    enter(mode_zone);
    EXPECT_TRUE(gm->_modePanel->active_self());
    EXPECT_TRUE(ambient->active_self());  // the mode switch leaves the sounds on
    gm->Family_Mode();
    EXPECT_TRUE(mode_zone->active_self());
    watch();
    EXPECT_EQ(engine.prefs().get_int("Mode", -1), 1);
    EXPECT_EQ(engine.prefs().get_int("nowlevel", -1), 0);  // created for a scene started alone
    frames(1);
    EXPECT_EQ(engine.active_scene()->name(), "Gameplay_cheetahfamily");
}

TEST_F(OpenWorldOffersTest, TheModeSwitchLeavesAStoredLevelAsItWas) {
    engine.register_scene("Gameplay_cheetahfamily", [](Scene& s) { s.create("Story"); });
    struct Case {
        const char* name;
        bool as_text;
    };
    for (const Case c : {Case{"a level", false}, Case{"a level stored as a text", true}}) {
        SCOPED_TRACE(c.name);
        next_run();
        if (c.as_text)
            engine.prefs().set_string("nowlevel", "6");
        else
            engine.prefs().set_int("nowlevel", 6);
        build(false);
        gm->call_method("familymode");
        EXPECT_EQ(engine.prefs().get_int("Mode", -1), 1);
        if (c.as_text)
            EXPECT_EQ(engine.prefs().get_string("nowlevel", ""), "6");
        else
            EXPECT_EQ(engine.prefs().get_int("nowlevel", -1), 6);
        frames(1);
        EXPECT_EQ(engine.active_scene()->name(), "Gameplay_cheetahfamily");
    }
}

TEST_F(OpenWorldOffersTest, StoryZonesNeverTouchTheOpenWorldsManager) {
    build(false);
    pile->get_component<pileofcoins>()->familyScene = true;
    mode_zone->get_component<ModeCollider>()->familyScene = true;
    enter(pile);
    enter(mode_zone);
    enter(pile);
    EXPECT_FALSE(gm->_pileofGold->active_self());
    EXPECT_FALSE(gm->_modePanel->active_self());
    EXPECT_TRUE(ambient->active_self());
    EXPECT_FALSE(gm->CoinsCollider);
    EXPECT_EQ(engine.time_scale(), 1);
}

}  // namespace
