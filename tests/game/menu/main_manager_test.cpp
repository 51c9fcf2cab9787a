/*
 * Checks how the menu turns stored progress into level buttons, skin keys and links to the ads
 * components when it starts, and how later calls move that progress on. The level tests write
 * chosen keys with store(), load a menu over them, then compare the keys read back and the button
 * row that states() spells out. The preferences outlive a menu load, so a test can load twice to
 * act out a restart. Keys have to be written before load_menu(), because that call runs the frame
 * in which the menu reads them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "game/ads/Ads_Manager.hpp"
#include "game/ads/RemoteConfigurationSetting.hpp"
#include "menu_fixture.hpp"

using test::MenuTest;

namespace {

// An empty optional stands for a key that is absent from the store, which the tests keep apart
// from a key holding 0.
struct Stored {
    std::optional<int> now, all, coins;
};

}  // namespace

class MenuStateTest : public MenuTest {
  protected:
    // One letter per level button: C open and marked current, o open without marks, N closed
    // with the next-level mark, # as the scene made it (closed, locked), ? anything else.
    std::string states() const {
        std::string out;
        for (std::size_t i = 0; i < mgr->all_levels.size(); ++i) {
            int n = static_cast<int>(i);
            // The numbers are child positions under a level button, in the order load_menu()
            // creates them: Lock 0, Current 1, AdUnlock 2.
            bool lock = mark(n, 0), current = mark(n, 1), next = mark(n, 2);
            if (open(n) && !lock && current && !next)
                out += 'C';
            else if (open(n) && !lock && !current && !next)
                out += 'o';
            else if (!open(n) && !lock && !current && next)
                out += 'N';
            else if (!open(n) && lock && !current && !next)
                out += '#';
            else
                out += '?';
        }
        return out;
    }
    void store(const Stored& s) {
        // Clearing first makes an empty field mean a missing key, even after an earlier case wrote
        // it; the skin keys go too.
        engine.prefs().delete_all();
        if (s.now) engine.prefs().set_int("nowlevel", *s.now);
        if (s.all) engine.prefs().set_int("All_Unlocked_Levels", *s.all);
        if (s.coins) engine.prefs().set_int("Coins", *s.coins);
    }
    // Asks has_key() first, since reading a missing key as a number could not tell it from a
    // stored value.
    std::optional<int> key(const char* k) {
        if (!engine.prefs().has_key(k)) return std::nullopt;
        return engine.prefs().get_int(k);
    }
};

TEST_F(MenuStateTest, WakingTakesTheSlotFreesTheCursorAndRunsTime) {
    // Time, cursor lock and cursor visibility start in the opposite state, so the checks pass only
    // if loading the menu changes them.
    engine.set_time_scale(0);
    engine.device().set_cursor_lock(eng::CursorLock::Locked);
    engine.device().set_cursor_visible(false);
    load_menu();
    EXPECT_EQ(main_manager::instance.get(), mgr);
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_EQ(engine.device().cursor_lock(), eng::CursorLock::None);
    EXPECT_TRUE(engine.device().cursor_visible());
    EXPECT_EQ(mgr->all_unlocked, "All_Unlocked_Levels");
}

TEST_F(MenuStateTest, FirstStartCreatesTheProgressKeysOnlyWhenNoneExists) {
    struct Case {
        Stored before, after;
        const char* coin_text;
        const char* levels;
    };
    // A missing level key counts as 0. With "All_Unlocked_Levels" at 2 alone, the level is 2:
    // buttons 0 and 1 are open, 2 is current, 3 carries the next-level mark, and "nowlevel" is
    // written as 2. Coins stay absent there, yet the label reads "0".
    const Case cases[] = {
        {{}, {0, 0, 0}, "0", "CN########"},
        // One key is enough to show an earlier run: the missing ones are not created ("nowlevel"
        // is written by the level unlock, which always rewrites it).
        {{{}, {}, 250}, {0, {}, 250}, "250", "CN########"},
        {{{}, 2, {}}, {2, 2, {}}, "0", "ooCN######"},
        {{4, {}, {}}, {4, 4, {}}, "0", "ooooCN####"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        store(c.before);
        load_menu();
        EXPECT_EQ(key("nowlevel"), c.after.now);
        EXPECT_EQ(key("All_Unlocked_Levels"), c.after.all);
        EXPECT_EQ(key("Coins"), c.after.coins);
        EXPECT_EQ(coins->text, c.coin_text);
        EXPECT_EQ(states(), c.levels);
    }
}

TEST_F(MenuStateTest, LevelButtonsFollowTheHigherOfTheTwoStoredLevels) {
    struct Case {
        int now, all;
        int level;  // level_index, and both keys afterwards
        const char* levels;
    };
    // The higher key wins and is written back to both. For 3 and 5 the level is 5: five open
    // buttons, the current one, the next one, then three locked, ten letters in all.
    const Case cases[] = {
        {0, 0, 0, "CN########"},
        {3, 5, 5, "oooooCN###"},  // back from replaying level 3
        {7, 5, 7, "oooooooCN#"},  // level 7 reached
        {8, 2, 8, "ooooooooCN"},
        {9, 9, 9, "oooooooooC"},  // the last level: no next-level mark anywhere
        // A damaged or edited store: clamped into 0..9 before any button is touched.
        {12, 3, 9, "oooooooooC"},
        {3, 40, 9, "oooooooooC"},
        {INT_MAX, INT_MIN, 9, "oooooooooC"},
        {-4, -1, 0, "CN########"},
        {-3, 2, 2, "ooCN######"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.now) + "," + std::to_string(c.all));
        store({c.now, c.all, 0});
        load_menu();
        EXPECT_EQ(mgr->level_index, c.level);
        EXPECT_EQ(key("nowlevel"), c.level);
        EXPECT_EQ(key("All_Unlocked_Levels"), c.level);
        EXPECT_EQ(states(), c.levels);
    }
}

TEST_F(MenuStateTest, NextLevelOpensTheFollowingLevelAndStopsAtTheLast) {
    struct Case {
        int from, to;
        const char* levels;
    };
    // From 8 the step reaches 9, where no button is left for the next-level mark; from 9 it
    // changes nothing.
    for (Case c : {Case{0, 1, "oCN#######"}, Case{4, 5, "oooooCN###"}, Case{8, 9, "oooooooooC"},
                   Case{9, 9, "oooooooooC"}}) {
        SCOPED_TRACE(c.from);
        store({c.from, c.from, 0});
        load_menu();
        // Going through the method's name also checks that "next_level" can be called that way.
        mgr->call_method("next_level");
        EXPECT_EQ(mgr->level_index, c.to);
        EXPECT_EQ(key("nowlevel"), c.to);
        EXPECT_EQ(key("All_Unlocked_Levels"), c.to);
        EXPECT_EQ(states(), c.levels);
    }
}

TEST_F(MenuStateTest, LevelListsShorterThanTheStoryOrWithLostButtonsAreIndexedWithinTheirSize) {
    store({7, 7, 0});
    load_menu(4);
    EXPECT_EQ(mgr->level_index, 7);
    // Progress is not cut down to the list: level 7 lies past the four buttons, so all four are
    // plain open ones.
    EXPECT_EQ(states(), "oooo");
    engine.destroy(level(2));
    // After this frame the list still has four entries, but entry 2 refers to a destroyed object.
    // states() would dereference it, so the test checks the level number instead.
    frames(1);
    mgr->next_level();
    mgr->next_level();  // 9: past every button there is
    EXPECT_EQ(mgr->level_index, 9);
    // With an empty list there is nothing to index, and the stored level must still survive both
    // calls.
    mgr->all_levels.resize(0);
    mgr->Unlock_Levels();
    mgr->next_level();
    EXPECT_EQ(key("nowlevel"), 9);
}

TEST_F(MenuStateTest, SkinKeysAreCreatedOnceAndTheFirstSkinIsFreeOnEveryStart) {
    load_menu();
    // The fallback of -1 makes a key that was not created fail the check instead of passing as 0.
    for (int i = 0; i < main_manager::kSkinCount; ++i)
        EXPECT_EQ(engine.prefs().get_int("Player" + std::to_string(i), -1), i == 0 ? 1 : 0);
    // The second load acts as a restart: skin 0 is forced back to 1, while the 1 on skin 3 and the
    // 0 on skin 1 are kept.
    engine.prefs().set_int("Player0", 0);
    engine.prefs().set_int("Player3", 1);
    load_menu();
    EXPECT_EQ(pref("Player0"), 1);
    EXPECT_EQ(pref("Player3"), 1);
    EXPECT_EQ(pref("Player1"), 0);
    EXPECT_FALSE(engine.prefs().has_key("Player6"));
}

TEST_F(MenuStateTest, AdsManagerAndItsRemoteSwitchesAreFoundWhenTheMenuStarts) {
    load_menu();
    EXPECT_FALSE(mgr->mediation);
    EXPECT_FALSE(mgr->remote);
    mgr->DiffcultySelection();  // without the ads object the requests are skipped
    mgr->InterstialAD_Admob();

    eng::Ref<eng::GameObject> ads;
    load(
        [&](eng::Scene& s) {
            ads = s.create("Ads");
            ads->add_component<Ads_Manager>();
            ads->add_component<RemoteConfigurationSetting>();
            // This manager has no panels, label or buttons, so its start also has to get through
            // with those references unset.
            mgr = &s.create("manager").add_component<main_manager>();
        },
        "with ads");
    frames(1);
    EXPECT_EQ(mgr->mediation.get(), ads->get_component<Ads_Manager>());
    EXPECT_EQ(mgr->remote.get(), ads->get_component<RemoteConfigurationSetting>());
}
