// The menu's rate-us stars, outside links and rewarded coin offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ads/ads_fixture.hpp"
#include "game/menu/freecash.hpp"
#include "menu_fixture.hpp"

using test::MenuTest;

namespace {

class RatingTest : public MenuTest {
  protected:
    // The stars as the player sees them: '*' white, '.' black, '?' anything else.
    std::string stars() const {
        // One character per image in list order, so "***.." means that the first three stars are
        // lit.
        std::string out;
        for (const auto& s : mgr->button_image) {
            const eng::Color c = s->get_component<eng::Image>()->color;
            out += c == eng::Color(1, 1, 1, 1) ? '*' : c == eng::Color(0, 0, 0, 1) ? '.' : '?';
        }
        return out;
    }
    const std::vector<std::string>& links() { return engine.device().opened_urls(); }
};

}  // namespace

TEST_F(RatingTest, OnlyARatingAboveThreeStarsOpensTheStorePage) {
    struct Case {
        std::vector<int> clicks;
        const char* lit;  // before the submit
        bool link;
    };
    // The last click decides: 5 then 2 leaves two stars lit and opens no link, while 1 then 4
    // leaves four lit and opens it.
    const Case cases[] = {
        {{}, ".....", false},  // submitted without touching a star
        {{3}, "***..", false},    {{4}, "****.", true},    {{5}, "*****", true},
        {{5, 2}, "**...", false}, {{1, 4}, "****.", true},
    };
    load_menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.clicks));
        // A case may end on either panel, depending on whether a link was opened, so each one sets
        // both before it starts.
        mgr->_main->set_active(false);
        mgr->_rateus->set_active(true);
        engine.device().wait_launched();
        // The list of opened links keeps growing over the cases, so the check compares its size
        // with this starting count.
        const auto opened = links().size();
        // Without the clearing, a "Redirecting" line from an earlier case would satisfy the log
        // check of a later one.
        eng::log::clear();
        for (int n : c.clicks) mgr->OnStarButtonClick(n);
        EXPECT_EQ(stars(), c.lit);
        if (!c.clicks.empty()) {
            EXPECT_TRUE(eng::log::contains("Rated " + std::to_string(c.clicks.back()) + " stars"));
        }
        // The listener the menu added when it started.
        ASSERT_TRUE(mgr->rateus_button->click());
        EXPECT_EQ(links().size(), opened + (c.link ? 1 : 0));
        if (c.link) {
            EXPECT_EQ(links().back(), mgr->rateus);
        }
        EXPECT_EQ(eng::log::contains("Redirecting to rate us link..."), c.link);
        EXPECT_EQ(mgr->_rateus->active_self(), c.link);  // the panel stays for the store
        EXPECT_EQ(mgr->_main->active_self(), !c.link);
        // The rating and the stars are reset on both outcomes, so the next visit to the panel
        // starts unrated.
        EXPECT_EQ(mgr->rating, 0);
        EXPECT_EQ(stars(), ".....");
    }
}

TEST_F(RatingTest, StarOutsideTheImagesChangesNothingAndCloseResets) {
    load_menu();
    mgr->_rateus->set_active(true);
    mgr->OnStarButtonClick(2);
    // There are five star images, so these numbers fall above and below them. A refused star keeps
    // the earlier rating of 2 and plays no click.
    for (int bad : {6, -1, 1000}) {
        SCOPED_TRACE(bad);
        // The accepted star's click may still be sounding, so it is stopped before the silence is
        // checked.
        click->stop();
        mgr->OnStarButtonClick(bad);
        EXPECT_EQ(mgr->rating, 2);
        EXPECT_EQ(stars(), "**...");
        EXPECT_FALSE(click->is_playing());
    }
    mgr->RateBack();
    EXPECT_FALSE(mgr->_rateus->active_self());
    EXPECT_TRUE(mgr->_main->active_self());
    EXPECT_EQ(mgr->rating, 0);
    EXPECT_EQ(stars(), ".....");
    EXPECT_TRUE(links().empty());
}

TEST_F(RatingTest, LinksOpenTheirAddressesAndOnlyWebOnes) {
    load_menu();
    engine.device().set_reachability(eng::Reachability::NotReachable);  // none of them asks
    mgr->Privacy_policy();
    mgr->More_Apps();
    mgr->cross_promotion_games("https://example.com/other-game");
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "", "https://a b"})
        mgr->cross_promotion_games(bad);
    // An exact comparison of the whole list, so it checks the order of the three accepted links
    // and also that none of the refused ones was added.
    const std::vector<std::string> want = {mgr->privacy, mgr->moreapps,
                                           "https://example.com/other-game"};
    EXPECT_EQ(links(), want);
}

TEST_F(RatingTest, CoinOfferWithoutAnAdsObjectShowsTheNoticeAndPaysNothing) {
    engine.prefs().set_int("Coins", 5);
    load_menu();
    mgr->ShowRewardedCoins();
    EXPECT_TRUE(click->is_playing());
    EXPECT_TRUE(mgr->_noInternet->active_self());
    // 128 frames of 1/64 s make the two seconds after which the notice hides itself.
    frames(128);
    EXPECT_FALSE(mgr->_noInternet->active_self());
    EXPECT_EQ(pref("Coins"), 5);
}

namespace {

// Both coin offers with the ads object there.
class CoinOfferTest : public test::AdsTest {
  protected:
    main_manager* mgr = nullptr;
    freecash* small = nullptr;
    eng::Text* coin_text = nullptr;
    void open_menu() {
        // The ads object has to be running before the menu is created, because the menu looks for
        // it when it starts.
        serve(all_on());
        start_ads();
        settle();
        // Stored before the menu's first frame, so the label starts at "40", the text expected
        // while nothing has been paid.
        engine.prefs().set_int("Coins", 40);
        mgr = &engine.create_object("menu").add_component<main_manager>();
        mgr->_noInternet = engine.create_object("_noInternet");
        mgr->_noInternet->set_active(false);
        coin_text = &engine.create_object("coins").add_component<eng::Text>();
        mgr->cointext = *coin_text;
        small = &engine.create_object("freecash").add_component<freecash>();
        frames(1);
        // A failed ASSERT returns from this helper alone; the calling test would still go on.
        ASSERT_TRUE(mgr->mediation);
    }
    // The fallback of -1 shows a missing key as something other than an empty purse.
    int coins() { return engine.prefs().get_int("Coins", -1); }
};

}  // namespace

TEST_F(CoinOfferTest, CompletedAdsPayTheirCoinsAndEarlyClosesPayNothing) {
    open_menu();
    struct Case {
        const char* name;
        std::function<void()> offer;
        bool complete;
        int coins;
        const char* text;  // the menu's offer shows the new balance at once, the small one not
    };
    // The cases share one balance, so their order matters: 40 stays 40, the menu's offer adds 1000
    // for 1040, an early close keeps that, and the small offer adds 100 for 1140. The label still
    // reads "1040" at the end.
    const Case cases[] = {
        {"menu, closed early", [&] { mgr->ShowRewardedCoins(); }, false, 40, "40"},
        {"menu, watched", [&] { mgr->ShowRewardedCoins(); }, true, 1040, "1040"},
        {"small, closed early", [&] { small->ShowRewardedCoins(); }, false, 1040, "1040"},
        {"small, watched", [&] { small->ShowRewardedCoins(); }, true, 1140, "1040"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();  // the next rewarded ad has loaded
        c.offer();
        ASSERT_TRUE(sdk->shown_ad());
        c.complete ? sdk->complete_shown_ad() : sdk->close_shown_ad();
        // The payout is checked after two frames, not directly after the ad ends.
        frames(2);
        EXPECT_EQ(coins(), c.coins);
        EXPECT_EQ(coin_text->text, c.text);
        EXPECT_FALSE(mgr->_noInternet->active_self());
    }
}

TEST_F(CoinOfferTest, OfflineTheMenuShowsItsNoticeAndTheSmallOfferDoesNothing) {
    open_menu();
    offline();
    // The small offer goes first, while the notice is still hidden; after the menu's offer its
    // silence could no longer be told apart.
    small->ShowRewardedCoins();
    EXPECT_FALSE(sdk->shown_ad());
    EXPECT_FALSE(mgr->_noInternet->active_self());
    mgr->ShowRewardedCoins();
    EXPECT_FALSE(sdk->shown_ad());
    EXPECT_TRUE(mgr->_noInternet->active_self());
    seconds(2);
    EXPECT_FALSE(mgr->_noInternet->active_self());
    EXPECT_EQ(coins(), 40);
}
