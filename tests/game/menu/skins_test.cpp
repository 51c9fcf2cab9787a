// The character panel: browsing, the lock display and prices, buying with coins, choosing, and the
// rewarded unlock through the ads manager.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "game/ads/Ads_Manager.hpp"
#include "game/ads/ads_fixture.hpp"
#include "game/menu/selectionRotaion.hpp"
#include "menu_fixture.hpp"

using test::MenuTest;

namespace {

class SkinsTest : public MenuTest {
  protected:
    // Which skin's effect and details panel are on, as digits ("2"), "-" for none.
    std::string effects_on() const {
        // Collects every skin that is on, so two effects left on together give "02" and fail a
        // comparison with a single digit.
        std::string out;
        for (int i = 0; i < main_manager::kSkinCount; ++i) {
            const bool fx = mgr->allParticles[static_cast<std::size_t>(i)]->active_self();
            const bool spec = mgr->specifications[static_cast<std::size_t>(i)]->active_self();
            EXPECT_EQ(fx, spec) << "skin " << i;
            if (fx) out += std::to_string(i);
        }
        return out.empty() ? "-" : out;
    }
    std::string material() const { return chars.skin->shown_material()->name; }
    // Lock overlay, buy and try buttons: all three move together.
    bool lock_shown() const {
        const bool lock = mgr->lockedSprite->active_self();
        EXPECT_EQ(mgr->buyButton->active_self(), lock);
        EXPECT_EQ(mgr->tryforFreebutton->active_self(), lock);
        return lock;
    }
    // Writes the key and nothing else; the lock display follows when the skin is next selected.
    void unlock(int skin) { engine.prefs().set_int("Player" + std::to_string(skin), 1); }
};

}  // namespace

TEST_F(SkinsTest, UnlockKeysCountTheSkinsTheSceneLists) {
    load_menu();
    // Loading the menu already created the keys for all six skins, so they are removed to see
    // which ones the shortened list brings back.
    engine.prefs().delete_all();
    // With three materials left the keys stop at Player2, so the count comes from the list and not
    // from kSkinCount.
    mgr->totalMaterials.resize(3);
    mgr->CharacterLockPrefes();
    EXPECT_EQ(pref("Player0"), 1);
    EXPECT_EQ(pref("Player2"), 0);
    EXPECT_FALSE(engine.prefs().has_key("Player3"));
}

TEST_F(SkinsTest, OpeningThePanelShowsTheFirstSkinAndPlaysThePreview) {
    engine.prefs().set_int("Player", 3);  // the stored choice is not where the panel opens
    load_menu();
    mgr->player_Selection();
    EXPECT_TRUE(mgr->_playerSelection->active_self());
    EXPECT_FALSE(mgr->_main->active_self());
    EXPECT_TRUE(mgr->playerHolder->active_self());
    EXPECT_TRUE(mgr->playerSelectionEnv->active_self());
    EXPECT_EQ(mgr->selectedIndex, 0);
    EXPECT_EQ(effects_on(), "0");
    EXPECT_EQ(material(), "skin0");
    EXPECT_TRUE(chars.pose->is_playing());
    EXPECT_TRUE(chars.growl->is_playing());
    EXPECT_TRUE(click->is_playing());
}

TEST_F(SkinsTest, BrowsingWrapsAndShowsOneSkinAtATime) {
    load_menu();
    mgr->player_Selection();
    struct Step {
        const char* method;
        int shown;
    };
    // Stepping back from 0 gives 5 and stepping on from 5 gives 0; the later steps cross the same
    // edge again from skin 1.
    const Step steps[] = {
        {"PeriviousCharacter", 5}, {"NextCharacter", 0},      {"NextCharacter", 1},
        {"PeriviousCharacter", 0}, {"PeriviousCharacter", 5}, {"PeriviousCharacter", 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.method) + " to " + std::to_string(s.shown));
        // Both sounds are stopped first, so that finding them playing afterwards proves that this
        // step started them.
        chars.growl->stop();
        click->stop();
        ASSERT_TRUE(mgr->call_method(s.method));
        EXPECT_EQ(mgr->selectedIndex, s.shown);
        EXPECT_EQ(effects_on(), std::to_string(s.shown));
        EXPECT_EQ(material(), "skin" + std::to_string(s.shown));
        EXPECT_EQ(lock_shown(), s.shown != 0);  // only skin 0 is unlocked
        EXPECT_TRUE(chars.growl->is_playing());
        EXPECT_TRUE(click->is_playing());
    }
    // A skin button goes straight to its skin; one for a skin there is not changes nothing.
    mgr->ShowCharacter_ForButton(2);
    EXPECT_EQ(mgr->selectedIndex, 2);
    EXPECT_EQ(effects_on(), "2");
    // Six is the first index past the end and -1 the last before the start; both leave the
    // selection, effect and material of skin 2 alone.
    mgr->ShowCharacter_ForButton(6);
    mgr->SelectCharacter(-1);
    EXPECT_EQ(mgr->selectedIndex, 2);
    EXPECT_EQ(effects_on(), "2");
    EXPECT_EQ(material(), "skin2");
}

TEST_F(SkinsTest, LockDisplayAndPriceFollowTheKeys) {
    load_menu();
    unlock(3);
    engine.prefs().set_int("Player4", 7);  // neither locked nor unlocked: nothing changes
    struct Step {
        int skin;
        bool lock;
        int price;
        const char* price_text;
    };
    // The order matters, since some steps show what the one before left behind. The prices checked
    // here are 2000 times the skin's index, for example 10000 for skin 5, and an unlocked skin
    // does not touch them.
    const Step steps[] = {
        {1, true, 2000, "2000"},
        {0, false, 2000, "2000"},  // an unlocked skin keeps the last
                                   // locked one's price
        {5, true, 10000, "10000"},
        {3, false, 10000, "10000"},
        {2, true, 4000, "4000"},
        {4, true, 4000, "4000"},  // the stored 7 leaves the lock as skin 2 left it
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.skin);
        mgr->SelectCharacter(s.skin);
        EXPECT_EQ(lock_shown(), s.lock);
        EXPECT_EQ(mgr->price, s.price);
        EXPECT_EQ(chars.price->text, s.price_text);
    }
    // The same skin 4 again, this time after an unlocked one: now the lock stays hidden, so the
    // display really is carried over.
    mgr->SelectCharacter(3);
    mgr->SelectCharacter(4);
    EXPECT_FALSE(lock_shown());
}

TEST_F(SkinsTest, BuyingTakesThePriceOnlyWhenTheCoinsCoverIt) {
    struct Case {
        int coins, skin;
        bool bought;
        int coins_after;
    };
    // 1999 is one coin short of skin 1's 2000, and 10500 less skin 5's 10000 leaves 500.
    const Case cases[] = {
        {2000, 1, true, 0},  // exactly the price
        {1999, 1, false, 1999}, {10500, 5, true, 500},
        {0, 2, false, 0},       {-50, 1, false, -50},  // a damaged balance buys nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coins) + " coins for skin " + std::to_string(c.skin));
        // Clears the skin keys as well, so a skin bought in one case is locked again in the next.
        engine.prefs().delete_all();
        engine.prefs().set_int("Coins", c.coins);
        // Stored by hand because the menu does not create this key; the later check for 0 then
        // shows that buying left it alone.
        engine.prefs().set_int("Player", 0);
        load_menu();
        mgr->player_Selection();
        // Selecting the skin also sets the price that the purchase then charges.
        mgr->ShowCharacter_ForButton(c.skin);
        mgr->BuyButton();
        EXPECT_EQ(pref("Player" + std::to_string(c.skin)), c.bought ? 1 : 0);
        EXPECT_EQ(pref("Coins"), c.coins_after);
        EXPECT_EQ(coins->text, std::to_string(c.coins_after));
        EXPECT_EQ(mgr->noMoneyImage->active_self(), !c.bought);
        EXPECT_EQ(mgr->congratulationImage->active_self(), c.bought);
        // The blur lies behind both notices, so it is up whether the purchase succeeded or not.
        EXPECT_TRUE(mgr->blur->active_self());
        EXPECT_EQ(lock_shown(), !c.bought);
        EXPECT_EQ(pref("Player"), 0);  // bought is not chosen: that is the select button's
        // The notices stay up: nothing here closes them.
        frames(64 * 3);
        EXPECT_TRUE(mgr->blur->active_self());
    }
}

TEST_F(SkinsTest, OnlyAnUnlockedSkinCanBeChosen) {
    engine.prefs().set_int("Player", 0);
    load_menu();
    unlock(2);
    struct Case {
        int skin;
        int stored;
    };
    // The stored choice carries over from case to case. Skin 5 is tried while 2 is stored, so a
    // refusal shows as the 2 staying; skin 0 then replaces it.
    const Case cases[] = {{1, 0}, {2, 2}, {5, 2}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        mgr->SelectCharacter(c.skin);
        click->stop();
        mgr->ONSelectButton();
        EXPECT_EQ(pref("Player"), c.stored);
        // The click sounds for a refused skin too, so it is no sign that the choice was stored.
        EXPECT_TRUE(click->is_playing());
        EXPECT_EQ(lock_shown(), c.skin == 1 || c.skin == 5);  // a refused skin keeps its lock
    }
}

TEST_F(SkinsTest, TryForFreeOfflineOrWithoutAdsShowsTheNoticeForTwoSeconds) {
    load_menu();
    mgr->SelectCharacter(3);
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "no ads object" : "offline");
        // The first pass has a network but no ads object, the second has neither; both must end in
        // the same notice.
        engine.device().set_reachability(online ? eng::Reachability::ReachableViaLocalNetwork
                                                : eng::Reachability::NotReachable);
        mgr->TryForFreeButtonRewarded();
        EXPECT_TRUE(mgr->_noInternet->active_self());
        // At 1/64 s a frame, 127 frames fall just short of two seconds and the next one completes
        // them.
        frames(127);
        EXPECT_TRUE(mgr->_noInternet->active_self());
        frames(1);
        EXPECT_FALSE(mgr->_noInternet->active_self());
        EXPECT_EQ(pref("Player3"), 0);
    }
}

TEST_F(SkinsTest, TurntableTurnsTwelveDegreesASecondOfGameTimeWhileEnabled) {
    load_menu();
    // The component sits on the holder, which is hidden at load, so nothing turns until the holder
    // is activated below.
    auto& turn = mgr->playerHolder->add_component<selectionRotaion>();
    auto yaw = [&] {
        const eng::Vec3 f = mgr->playerHolder->transform().forward();
        // Turns the forward direction into a heading from 0 up to 360 degrees. The differences
        // taken from it are not wrapped, so the turn must not cross 360 during the test.
        return std::fmod(glm::degrees(std::atan2(f.x, f.z)) + 360.0, 360.0);
    };
    mgr->playerHolder->set_active(true);
    const double at = yaw();
    // 64 frames are one second, hence 12 degrees. The paused and the disabled second add nothing,
    // and the last one brings the total to 24.
    frames(64);
    EXPECT_NEAR(yaw() - at, 12, 0.3);
    engine.set_time_scale(0);
    frames(64);
    EXPECT_NEAR(yaw() - at, 12, 0.3);
    engine.set_time_scale(1);
    turn.set_enabled(false);
    frames(64);
    EXPECT_NEAR(yaw() - at, 12, 0.3);
    turn.set_enabled(true);
    frames(64);
    EXPECT_NEAR(yaw() - at, 24, 0.6);
}

// The rewarded unlock with the ads object there: the payout arrives only for a completed ad.
class SkinRewardTest : public test::AdsTest {
  protected:
    main_manager* mgr = nullptr;
    // Passing -1 tells a key that was never written from one that holds 0.
    int pref_or(const std::string& key, int otherwise = 0) {
        return engine.prefs().get_int(key, otherwise);
    }
    void open_menu() {
        serve(all_on());
        start_ads();
        settle();
        eng::GameObject& canvas = engine.create_object("Canvas");
        mgr = &engine.create_object("menu").add_component<main_manager>();
        // These four are the panels that the reward tests use; the manager's other panel fields
        // stay unset.
        for (auto* slot : {&mgr->_main, &mgr->_modes, &mgr->_playerSelection, &mgr->_noInternet}) {
            *slot = engine.create_object("panel", &canvas);
            (*slot)->set_active(false);
        }
        // The returned pointers are dropped, since these tests reach the objects through the
        // manager's own fields.
        test::CharacterPanel::build(
            [this](std::string name, eng::GameObject* parent) -> eng::GameObject& {
                return engine.create_object(std::move(name), parent);
            },
            *mgr);
        frames(1);
        mgr->_main->set_active(true);
        mgr->player_Selection();
        // The panel opens on skin 0, so two steps bring it to skin 2, which is still locked.
        mgr->NextCharacter();
        mgr->NextCharacter();
        ASSERT_TRUE(mgr->mediation);
    }
};

TEST_F(SkinRewardTest, CompletedAdUnlocksAndChoosesTheSkinAndGoesToTheModePanel) {
    open_menu();
    // Dropped here so that the count of interstitial calls below covers the rewarded unlock alone.
    eng::log::clear();
    mgr->TryForFreeButtonRewarded();
    ASSERT_TRUE(sdk->shown_ad());
    // Showing the ad must not pay anything yet; the key changes after the ad is completed.
    EXPECT_EQ(pref_or("Player2"), 0);
    sdk->complete_shown_ad();
    frames(2);
    EXPECT_EQ(pref_or("Player2"), 1);
    EXPECT_EQ(pref_or("Player"), 2);
    EXPECT_TRUE(mgr->_modes->active_self());
    EXPECT_FALSE(mgr->_playerSelection->active_self());
    EXPECT_FALSE(mgr->player->active_self());
    EXPECT_FALSE(mgr->playerHolder->active_self());
    EXPECT_FALSE(mgr->playerSelectionEnv->active_self());
    for (const auto& fx : mgr->allParticles) EXPECT_FALSE(fx->active_self());
    for (const auto& spec : mgr->specifications) EXPECT_FALSE(spec->active_self());
    EXPECT_FALSE(mgr->lockedSprite->active_self());
    // No interstitial on the way to the mode panel.
    EXPECT_EQ(eng::log::count("Inters AppLovin Show Call"), 0u);
    EXPECT_FALSE(sdk->shown_ad());
}

TEST_F(SkinRewardTest, AdClosedEarlyUnlocksNothing) {
    open_menu();
    mgr->TryForFreeButtonRewarded();
    ASSERT_TRUE(sdk->shown_ad());
    sdk->close_shown_ad();
    frames(2);
    EXPECT_EQ(pref_or("Player2"), 0);
    // The key is still missing, so neither the menu's start nor the closed ad stored a choice.
    EXPECT_EQ(pref_or("Player", -1), -1);
    EXPECT_TRUE(mgr->_playerSelection->active_self());
    EXPECT_TRUE(mgr->lockedSprite->active_self());
}

TEST_F(SkinRewardTest, SelectAsksForAnInterstitialOnlyForAnUnlockedSkin) {
    open_menu();  // on skin 2, locked
    eng::log::clear();
    mgr->ONSelectButton();
    EXPECT_EQ(eng::log::count("Inters AppLovin Show Call"), 0u);
    EXPECT_EQ(pref_or("Player", -1), -1);
    // Two steps back lead from skin 2 over 1 to 0, which is unlocked on every start.
    mgr->PeriviousCharacter();
    mgr->PeriviousCharacter();  // skin 0, free
    mgr->ONSelectButton();
    // The log was not cleared again, so a count of 1 covers both selections: none for the locked
    // skin and one for the free skin.
    EXPECT_EQ(eng::log::count("Inters AppLovin Show Call"), 1u);
    EXPECT_EQ(pref_or("Player", -1), 0);
}
