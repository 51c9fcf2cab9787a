// Interstitial and rewarded ads: gates, retries, the reward callback and the spacing helper.
#include <gtest/gtest.h>

#include "ads_fixture.hpp"
#include "engine/clock.hpp"

using svc::AdFormat;
using test::AdsTest;
using test::RewardOffer;

class AdsInterstitialTest : public AdsTest {};

// Each of the first three rows turns off one gate and leaves the others open. Their expected log
// is empty, so a closed gate must return before the "Show Call" line is written. The last row
// opens all three gates with no ad loaded: the show is logged, found impossible, and turned into a
// load request.
TEST_F(AdsInterstitialTest, ShowPassesItsGatesInOrderAndLoadsWhenNoneIsReady) {
    struct Case {
        const char* name;
        bool online, init, inter;
        std::vector<std::string> log;
    } cases[] = {
        {"offline", false, true, true, {}},
        {"master off", true, false, true, {}},
        {"interstitial off", true, true, false, {}},
        {"none ready",
         true,
         true,
         true,
         {"Inters AppLovin Show Call", "Inters AppLovin Not Loaded", "Load Inters AppLovin"}},
    };
    start_ads();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.online ? online() : offline();
        rcs->adInitialization = c.init;
        rcs->interstitialad = c.inter;
        // Cleared after the switches are set, so the exact comparison below covers what
        // ShowInterstitial writes and nothing from the setup.
        eng::log::clear();
        ads->ShowInterstitial();
        EXPECT_EQ(lines(), c.log);
    }
    // The last row left both switches on and a load under way. Once settle() has let that load
    // finish, the same call displays the ad instead of asking for another.
    online();
    settle();
    eng::log::clear();
    ads->ShowInterstitial();
    EXPECT_EQ(lines(), (std::vector<std::string>{"Inters AppLovin Show Call",
                                                 "Inters AppLovin Will Display"}));
    ASSERT_TRUE(sdk->shown_ad());
    EXPECT_EQ(sdk->shown_ad()->format, AdFormat::Interstitial);
}

// A closed interstitial gives the game back its time and sound; one that failed to show leaves
// them as they are. Either way the next one is asked for at once.
TEST_F(AdsInterstitialTest, EndingsLoadTheNextAndOnlyAClosedOneRestoresTimeAndSound) {
    struct Case {
        const char* name;
        bool close;
        const char* line;
    } cases[] = {
        {"closed", true, "Interstitial dismissed"},
        {"failed to show", false,
         "Interstitial failed to display with error code: AdDisplayFailed"},
    };
    serve(all_on());
    start_ads();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        // The game runs when the ad is shown and is paused only afterwards, so the values read at
        // the end tell whether the ending itself restored time and sound.
        engine.set_time_scale(1);
        ads->ShowInterstitial();
        ASSERT_TRUE(sdk->shown_ad());
        engine.set_time_scale(0);
        eng::Audio::set_paused(true);
        Ads_Manager::OppenApp_Not_Shown = false;
        // Counted after the show and before the ending, so the one extra request expected below
        // can come only from the ending.
        int before = sdk->load_requests(AdFormat::Interstitial, ids.interstitial);
        c.close ? sdk->close_shown_ad() : sdk->fail_shown_ad();
        // The SDK hands its event over at the end of the first frame, and the manager does the
        // work for it in the second. With one frame the checks would run too early.
        frames(2);
        EXPECT_TRUE(eng::log::contains(c.line));
        EXPECT_EQ(engine.time_scale(), c.close ? 1 : 0);
        EXPECT_EQ(eng::Audio::paused(), !c.close);
        // Only the closed ad raises this flag. It makes the app-open check skip the next return to
        // the game, because that return comes from the ad and is not a new visit.
        EXPECT_EQ(Ads_Manager::OppenApp_Not_Shown, c.close);
        EXPECT_EQ(sdk->load_requests(AdFormat::Interstitial, ids.interstitial), before + 1);
        EXPECT_EQ(ads->interstitial_retry_attempt(), 0);
    }
}

TEST_F(AdsInterstitialTest, FailedLoadsRetryAfterGrowingDelaysThatStandStillInAPause) {
    serve(all_on());
    // Loads fail with no loading time of their own, so the gap between two requests is the retry
    // delay give or take a frame.
    sdk->settings().interstitial.fill = false;
    sdk->settings().interstitial.load_seconds = 0;
    load_ads();
    auto requests = [&] { return sdk->load_requests(AdFormat::Interstitial, ids.interstitial); };
    while (requests() == 0) frames(1);  // the first load, asked for by the fetch
    // Game time from one load request to the next.
    auto next_retry = [&](bool pause_first) {
        int before = requests();
        double began = engine.time();
        if (pause_first) {
            engine.set_time_scale(0);
            // 200 s is well past the longest delay of 64 s, so a retry counted in real time would
            // fire here and break the next check.
            seconds(200);
            EXPECT_EQ(requests(), before);
            engine.set_time_scale(1);
        }
        while (requests() == before) frames(1);
        // The start time was taken before the pause, so a paused wait must still measure its plain
        // delay: game time does not move while the time scale is 0.
        return engine.time() - began;
    };
    // To the frame: each failure is handed over in the next frame's posted work and the retry is
    // counted from that frame; the very first load is answered a frame later still.
    double expected[] = {2 + kStep, 4, 8, 16, 32, 64, 64};
    // Index 2 is the third retry, the one due after 8 s. It is paused for 200 s on the way and
    // must still come out as 8 s of game time.
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(next_retry(i == 2), expected[i], kStep) << i;

    // The retry already pending now succeeds. Its length does not matter here, so the result of
    // next_retry is dropped; the two frames after it let the loaded event reset the attempt
    // counter.
    sdk->settings().interstitial.fill = true;
    next_retry(false);
    frames(2);
    EXPECT_EQ(ads->interstitial_retry_attempt(), 0);
    // A shown ad empties the unit; the next load fails and waits 2 s again.
    sdk->settings().interstitial.fill = false;
    ads->ShowInterstitial();
    sdk->close_shown_ad();
    frames(2);  // dismissed: a new load, which fails
    // The delay is back at 2 s and not at the 64 s reached above, which shows that a successful
    // load restarts the doubling.
    EXPECT_NEAR(next_retry(false), 2, kStep);
}

class AdsRewardedTest : public AdsTest {
  protected:
    // Makes a new object on each call, so its paid count belongs to that offer alone. The engine
    // owns the component; the reference must not be used once the object is destroyed.
    RewardOffer& offer(const std::string& name = "offer") {
        return engine.create_object(name).add_component<RewardOffer>();
    }
};

TEST_F(AdsRewardedTest, NoReadyAdDropsTheCallbackAndTheNextRequestShows) {
    sdk->settings().rewarded.load_seconds = 100;  // the first load stays out
    start_ads();  // every remote switch off: the rewarded format does not look at them
    RewardOffer& first = offer("first");
    RewardOffer& second = offer("second");
    ads->ShowRewardedVideo(first.delegate());
    EXPECT_TRUE(eng::log::contains("Reward AppLovin Not Loaded"));
    EXPECT_FALSE(Ads_Manager::reward_callback_stored());
    // Loads requested from here on take 0.25 s, and the 100 s wait also covers the slow first one,
    // so an ad is ready for the second request.
    sdk->settings().rewarded.load_seconds = 0.25;
    seconds(100);
    ads->ShowRewardedVideo(second.delegate());
    ASSERT_TRUE(sdk->shown_ad());
    sdk->complete_shown_ad();
    frames(2);
    // The first offer was turned away when no ad was ready. If its callback had been kept, the ad
    // shown later would have paid it too.
    EXPECT_EQ(first.paid, 0);
    EXPECT_EQ(second.paid, 1);
}

// Completing the ad raises the reward and then the dismissal. The reward step sets the time scale
// to 1 before it runs the callback, and the dismissal step brings the sound back, so the callback
// sees a running clock while audio is still paused.
TEST_F(AdsRewardedTest, RewardUnderAPauseRunsWithTimeScaleOneAndSoundComesBackAfter) {
    start_ads();
    settle();
    RewardOffer& o = offer();
    ads->ShowRewardedVideo(o.delegate());
    engine.set_time_scale(0);  // the offer's panel paused the game
    eng::Audio::set_paused(true);
    sdk->complete_shown_ad();
    frames(2);
    EXPECT_EQ(o.paid, 1);
    EXPECT_EQ(o.time_scale_seen, 1);
    EXPECT_TRUE(o.audio_paused_seen);
    EXPECT_FALSE(eng::Audio::paused());
    EXPECT_TRUE(eng::log::contains("Rewarded ad received reward"));
    EXPECT_TRUE(eng::log::contains("Rewarded ad dismissed"));

    // A payout that opens a panel which pauses again keeps the game paused.
    settle();
    // This runs inside the payout. The pause it sets survives to the end, so the time scale must
    // be set before the callback, and the dismissal that follows must not touch it.
    o.also = [] { eng::Engine::current().set_time_scale(0); };
    ads->ShowRewardedVideo(o.delegate());
    sdk->complete_shown_ad();
    frames(2);
    // The same offer is used for both ads, so the count adds up: one payout from the first ad and
    // one from this one.
    EXPECT_EQ(o.paid, 2);
    EXPECT_EQ(engine.time_scale(), 0);
}

// However the ad ends without a reward, the offer is not paid, the game's pause is left alone and
// one new load is requested. This differs from an interstitial, whose close sets the time scale
// back to 1.
TEST_F(AdsRewardedTest, EndingsWithoutAReward) {
    struct Case {
        const char* name;
        std::function<void(svc::SimulatedMediationSdk&)> end;
        bool clicked;
    } cases[] = {
        {"closed early", [](auto& s) { s.close_shown_ad(); }, false},
        {"failed to show", [](auto& s) { s.fail_shown_ad(); }, false},
        {"no reward given",
         [](auto& s) {
             s.settings().rewarded.reward = false;
             s.complete_shown_ad();
         },
         false},
        {"clicked, then closed",
         [](auto& s) {
             s.click_shown_ad();
             s.close_shown_ad();
         },
         true},
    };
    start_ads();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "no reward given" row turns this off in the SDK that all rows share, so it is put
        // back before each case.
        sdk->settings().rewarded.reward = true;
        settle();
        RewardOffer& o = offer(c.name);
        ads->ShowRewardedVideo(o.delegate());
        ASSERT_TRUE(sdk->shown_ad());
        engine.set_time_scale(0);
        eng::Audio::set_paused(true);
        Ads_Manager::OppenApp_Not_Shown = false;
        int before = sdk->load_requests(AdFormat::Rewarded, ids.rewarded);
        c.end(*sdk);
        frames(2);
        EXPECT_EQ(o.paid, 0);
        EXPECT_EQ(engine.time_scale(), 0);  // the panel's pause stays
        EXPECT_EQ(sdk->load_requests(AdFormat::Rewarded, ids.rewarded), before + 1);
        // Nothing in these endings lifts the pause, so it is lifted here to keep the next case
        // from starting with the game stopped.
        engine.set_time_scale(1);
    }
}

TEST_F(AdsRewardedTest, AClosedRewardedAdUnpausesAndSkipsTheNextAppOpen) {
    start_ads();
    settle();
    RewardOffer& o = offer();
    ads->ShowRewardedVideo(o.delegate());
    eng::Audio::set_paused(true);
    sdk->close_shown_ad();
    frames(2);
    EXPECT_FALSE(eng::Audio::paused());
    EXPECT_TRUE(Ads_Manager::OppenApp_Not_Shown);
}

TEST_F(AdsRewardedTest, RewardForAComponentThatIsGoneIsLoggedAndDropped) {
    start_ads();
    settle();
    RewardOffer& o = offer();
    ads->ShowRewardedVideo(o.delegate());
    // The offer must not be touched after this, so the outcome is read from the log instead of its
    // paid count.
    engine.destroy(o.game_object());
    frames(1);
    eng::Audio::set_paused(true);
    sdk->complete_shown_ad();
    frames(2);
    EXPECT_TRUE(eng::log::contains("Reward dropped: the component that offered it is gone"));
    // Dropping the reward does not cut the ending short: the dismissal is still handled and brings
    // the sound back.
    EXPECT_FALSE(eng::Audio::paused());
}

TEST_F(AdsRewardedTest, OfflineNothingHappensAndNothingIsLogged) {
    start_ads();
    // An ad is ready before the network goes, so it is the offline check that stops the show and
    // not a missing ad.
    settle();
    offline();
    eng::log::clear();
    RewardOffer& o = offer();
    ads->ShowRewardedVideo(o.delegate());
    ads->LoadRewardedVideo();
    ads->LoadInterstitial();
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(sdk->shown_ad());
}

TEST_F(AdsRewardedTest, FailedRewardedLoadsRetryAndUnpause) {
    sdk->settings().rewarded.fill = false;
    load_ads();
    eng::Audio::set_paused(true);
    while (ads->rewarded_retry_attempt() == 0) frames(1);
    // A failed load also unpauses the sound, although no ad was on screen.
    EXPECT_FALSE(eng::Audio::paused());
    EXPECT_TRUE(eng::log::contains("Rewarded ad failed to load with error code: NoFill"));
    int before = sdk->load_requests(AdFormat::Rewarded, ids.rewarded);
    // 1.875 s plus 0.125 s makes 2 s, the first retry delay: no request just before it and exactly
    // one when it is reached.
    seconds(1.875);
    EXPECT_EQ(sdk->load_requests(AdFormat::Rewarded, ids.rewarded), before);
    seconds(0.125);
    EXPECT_EQ(sdk->load_requests(AdFormat::Rewarded, ids.rewarded), before + 1);
}

// The delay is 2 to the power of the attempt number, with the power capped at 6: attempt 1 gives 2
// s, attempt 5 gives 32 s, and attempts 6, 7 and 8 all give 64 s.
TEST(AdsRetryDelayTest, DoublesUpToSixtyFourSeconds) {
    double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(Ads_Manager::retry_delay(n), expected[n - 1]) << n;
}

class AdsSpacingTest : public AdsTest {};

TEST_F(AdsSpacingTest, FirstTestPassesThenSevenSecondsMustGoBy) {
    auto clock = std::make_unique<eng::ManualWallClock>(eng::WallClock::TimePoint{});
    // The engine takes ownership of the clock in the next statement, so this plain pointer is kept
    // to move the time; it is valid as long as the engine holds that clock.
    eng::ManualWallClock* wall = clock.get();
    engine.set_wall_clock(std::move(clock));  // the epoch itself: far from any overflow
    start_ads();
    EXPECT_TRUE(ads->isDealayCompleteForInterAds());
    // The gap must be more than 7 s, and only a passing test restarts it. 3 s fails, 3 + 4 = 7 s
    // fails, and 1 s more makes 8 s and passes; from there 7 s fails and 8 s passes. If a failed
    // test restarted the count, the third step would see 1 s and fail.
    struct Step {
        int seconds;
        bool passes;
    } steps[] = {{3, false}, {4, false}, {1, true}, {7, false}, {1, true}};
    for (const auto& s : steps) {
        wall->advance(std::chrono::seconds(s.seconds));
        EXPECT_EQ(ads->isDealayCompleteForInterAds(), s.passes) << s.seconds;
    }
    // One millisecond past 7 s is enough, so the gap must not be cut down to whole seconds before
    // it is compared.
    wall->set_utc(wall->utc_now() + std::chrono::milliseconds(7001));
    EXPECT_TRUE(ads->isDealayCompleteForInterAds());
}
