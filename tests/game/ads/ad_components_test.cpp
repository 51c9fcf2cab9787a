// The rewarded-ad button, the components that ask for an ad by being shown, and the open world's
// interstitial timer.
#include <gtest/gtest.h>

#include "ads_fixture.hpp"
#include "game/ads/AdDisplay.hpp"
#include "game/ads/AdTimer.hpp"
#include "game/ads/RewardedVideoAdz.hpp"
#include "game/menu/main_manager.hpp"

using namespace std::chrono_literals;
using test::DirectAdsTest;

// Presses the button against the simulated SDK and reads the outcome from the saved "nowlevel"
// value, the notice and the log.
class RewardedButtonTest : public DirectAdsTest {
  protected:
    // The ads object, and a menu whose notice and next-level step the button uses.
    void start_menu(bool with_ads = true) {
        load(
            [this, with_ads](eng::Scene& s) {
                if (with_ads) make_ads_object(s);
                menu = &s.create("Menu").add_component<main_manager>();
                eng::GameObject& notice = s.create("NoInternet");
                notice.set_active(false);
                menu->_noInternet = notice;
                button = &s.create("Button").add_component<RewardedVideoAdz>();
                button->RewardType = "Level";
            },
            "menu #" + std::to_string(++loads_));
        // These 8 frames take the SDK past its 4-frame start; settle() adds 24, more than the 16 a
        // load takes, so a rewarded ad is ready unless fill is off.
        seconds(0.125);
        settle();
    }
    bool notice_shown() const { return menu->_noInternet->active_self(); }
    // Counts log lines, not rewards granted: a press with an unmatched type adds one too, while
    // "nowlevel" stays as it was.
    long paid() const { return count("Give Your Reward Here"); }

    main_manager* menu = nullptr;
    RewardedVideoAdz* button = nullptr;
};

TEST_F(RewardedButtonTest, OnlineItShowsTheAdWhenOneIsReadyElsePaysAtOnce) {
    start_menu();
    ASSERT_TRUE(sdk->is_rewarded_ad_ready(ids.rewarded));
    button->ShowRewarded();
    ASSERT_TRUE(sdk->shown_ad());
    EXPECT_EQ(paid(), 0);
    sdk->close_shown_ad();  // closed early: nothing paid
    frames(2);
    EXPECT_EQ(paid(), 0);

    settle();
    button->ShowRewarded();
    // Gone offline while watching: a "Level" reward that was earned is still paid.
    offline();
    sdk->complete_shown_ad();
    frames(2);
    EXPECT_EQ(paid(), 1);
    EXPECT_EQ(engine.prefs().get_int("nowlevel", -1), 1);

    online();
    // Set before settle(), so the load that follows the watched ad ends without one.
    sdk->settings().rewarded.fill = false;
    settle();  // the next load fails: none is ready
    ASSERT_FALSE(sdk->is_rewarded_ad_ready(ids.rewarded));
    button->ShowRewarded();
    EXPECT_EQ(paid(), 2) << "paid at once, without an ad";
    EXPECT_FALSE(sdk->shown_ad());
    EXPECT_EQ(engine.prefs().get_int("nowlevel", -1), 2);
}

TEST_F(RewardedButtonTest, RewardTypesAreComparedExactlyAndAMissingSingletonPaysNothing) {
    // Has to come before start_menu(), whose first load would otherwise leave an ad ready.
    sdk->settings().rewarded.fill = false;  // none is ever ready: each press pays at once
    start_menu();
    // "level" differs from "Level" only in case, yet it must not move "nowlevel".
    for (const char* type : {"level", "", "Skip", "Textures"}) {
        SCOPED_TRACE(type);
        button->RewardType = type;
        int before = engine.prefs().get_int("nowlevel", 0);
        button->ShowRewarded();
        EXPECT_EQ(engine.prefs().get_int("nowlevel", 0), before);
    }
    EXPECT_EQ(paid(), 4);
}

TEST_F(RewardedButtonTest, OfflineTheNoticeShowsForTwoSecondsOfGameTime) {
    start_menu();
    offline();
    button->ShowRewarded();
    EXPECT_TRUE(notice_shown());
    seconds(1);
    // The presses come at 0 s and 1 s and the notice is gone at 2 s, not 3 s, so a second press
    // does not extend it.
    button->ShowRewarded();
    seconds(1);
    EXPECT_FALSE(notice_shown()) << "the first hide cancels the second";
    EXPECT_EQ(paid(), 0);

    button->ShowRewarded();
    engine.set_time_scale(0);  // a pause: game time stands still
    // Five seconds of frames use up none of the notice's two; those run in full once the scale is
    // back at 1.
    seconds(5);
    EXPECT_TRUE(notice_shown());
    engine.set_time_scale(1);
    seconds(2);
    EXPECT_FALSE(notice_shown());
}

TEST_F(RewardedButtonTest, WithoutTheAdsObjectAPressDoesNothing) {
    start_menu(false);
    button->ShowRewarded();
    offline();
    // The notice stays hidden even offline, although the menu is there to show it: without the ads
    // object the press ends earlier.
    button->ShowRewarded();
    EXPECT_EQ(paid(), 0);
    EXPECT_FALSE(notice_shown());
}

// ------------------------------------------------------------------------------ displays

class AdDisplayTest : public DirectAdsTest {
  protected:
    template <class T>
    eng::GameObject& display(const char* name) {
        eng::GameObject& o = engine.create_object(name);
        // Made inactive before the component is added, so it is first shown when the case
        // activates it, after the log has been cleared.
        o.set_active(false);
        o.add_component<T>();
        return o;
    }
};

TEST_F(AdDisplayTest, ShowingAnObjectAsksForItsAdOnlyOnline) {
    serve(all_on());
    start_ads([](Ads_Manager& a, RemoteConfigurationSetting&) { a.isShowBanner = false; });
    settle();
    struct Case {
        const char* name;
        // A factory, so each object is built only on its turn. The lambdas spell out their return
        // type because deduction would drop the reference.
        std::function<eng::GameObject&()> make;
        // Compared with the whole log of a step, so an extra line fails just like a missing one,
        // and an empty list means the step must log nothing.
        std::vector<std::string> online_lines, offline_lines, hide_lines;
    } cases[] = {
        {"banners",
         [this]() -> eng::GameObject& { return display<BannerAdz>("b"); },
         {"Show Banner", "Show Banner2"},
         {},
         {}},
        {"game-play banners",
         [this]() -> eng::GameObject& { return display<BannerAdzgameplay>("g"); },
         {"Show Banner", "Show Banner2"},
         {},
         {}},
        {"medium rectangle",
         [this]() -> eng::GameObject& { return display<ShowMediumRectangle>("m"); },
         {"Show MRec AppLovin"},
         {},
         {"Hide MRec AppLovin"}},
        {"interstitial",
         [this]() -> eng::GameObject& { return display<Show_Admob_InterstitialAd>("i"); },
         {"Inters AppLovin Show Call", "Inters AppLovin Will Display"},
         {},
         {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::GameObject& o = c.make();
        offline();
        eng::log::clear();
        o.set_active(true);
        EXPECT_EQ(lines(), c.offline_lines);
        eng::log::clear();
        o.set_active(false);  // hidden offline too
        EXPECT_EQ(lines(), c.hide_lines);
        online();
        eng::log::clear();
        o.set_active(true);
        EXPECT_EQ(lines(), c.online_lines);
        // An ad left on screen is closed and pending loads are run out, so the next case starts
        // from rest.
        if (sdk->shown_ad()) sdk->close_shown_ad();
        o.set_active(false);
        settle();
    }
}

// -------------------------------------------------------------------------------- AdTimer

class AdTimerTest : public DirectAdsTest {
  protected:
    void start_timer(float interval, bool direct_second) {
        auto v = all_on();
        v["ingameadTime"] = interval;
        v["admobinterstitial"] = direct_second;
        serve(v);
        start_direct();
        // The two calls run 48 frames, time for both networks to load an interstitial. Clearing
        // the log and adding the timer only afterwards keeps start-up out of its count and its
        // requests.
        settle();
        settle();
        eng::log::clear();
        timer = &engine.create_object("AdTimer").add_component<AdTimer>();
    }
    // What each firing asked for, in order.
    static std::vector<std::string> requests() {
        std::vector<std::string> out;
        // Other lines are passed over, so a request counts whether or not an ad came up.
        for (auto& l : eng::log::history()) {
            if (l.text == "Inters AppLovin Show Call") out.push_back("mediation");
            if (l.text == "QK >> Admob:iad:ShowCall") out.push_back("direct");
        }
        return out;
    }
    void close_any() {
        if (sdk->shown_ad()) sdk->close_shown_ad();
        if (direct->shown_ad()) direct->close_shown_ad();
    }
    AdTimer* timer = nullptr;
};

TEST_F(AdTimerTest, FiresEveryIntervalOfGameTimeAlternatingTheNetworksAndStandsStillInAPause) {
    for (bool direct_second : {false, true}) {
        SCOPED_TRACE(direct_second ? "admobinterstitial on" : "admobinterstitial off");
        next_run();
        start_timer(4, direct_second);
        // 3.9 s rounds up to 250 frames, short of the 256 that make 4 s; the 16 after that reach
        // 266, past the first interval only.
        seconds(3.9);
        EXPECT_EQ(timer->interval(), 4);
        EXPECT_TRUE(requests().empty());
        seconds(0.25);
        EXPECT_EQ(requests(), (std::vector<std::string>{"mediation"}));
        close_any();
        frames(3);  // the close gives the game its clock back first
        engine.set_time_scale(0);
        seconds(10);
        EXPECT_EQ(requests().size(), 1u) << "the count stands still in a pause";
        engine.set_time_scale(1);
        seconds(4);
        // The second turn goes to the direct network only with "admobinterstitial" on; otherwise
        // mediation takes it. The third is mediation's in both runs.
        EXPECT_EQ(requests(),
                  (std::vector<std::string>{"mediation", direct_second ? "direct" : "mediation"}));
        close_any();
        seconds(4);
        EXPECT_EQ(requests().size(), 3u);
        EXPECT_EQ(requests().back(), "mediation");
        close_any();
        // next_run() destroys just the ads object; a timer left alive would go on asking during
        // the second run.
        engine.destroy(timer->game_object());
        frames(1);
    }
}

TEST_F(AdTimerTest, AnIntervalOfZeroAsksEveryFrameAndWithoutTheAdsObjectItIsZeroAndQuiet) {
    start_timer(0, true);
    // Four frames give four requests although no ad is closed in between.
    frames(4);
    EXPECT_EQ(requests(), (std::vector<std::string>{"mediation", "direct", "mediation", "direct"}));
    close_any();
    engine.destroy(timer->game_object());
    next_run();

    load([](eng::Scene& s) { s.create("AdTimer").add_component<AdTimer>(); }, "no ads");
    // An interval of 0 would normally ask each frame, so ten silent frames show that the absent
    // ads object is what stops it. next_run() has already cleared the earlier requests from the
    // log.
    frames(10);
    auto* alone = engine.find_object_of_type<AdTimer>();
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->interval(), 0);
    EXPECT_EQ(alone->next_network(), 0) << "without the ads manager no firing picks a network";
    EXPECT_TRUE(requests().empty());
}
