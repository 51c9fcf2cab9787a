// The ads manager's life cycle, the mediation start-up and the banners and medium rectangle.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads_fixture.hpp"

using svc::AdFormat;
using svc::AdViewPosition;
using test::AdsTest;

namespace {
bool logged(const std::string& s) {
    return eng::log::contains(s);
}
}  // namespace

class AdsLifecycleTest : public AdsTest {};

// The limit is inclusive: 1024 MB turns the status to NoAds and 1025 MB leaves ads on. The screen
// is kept awake in both cases, so that setting must not depend on the memory check.
TEST_F(AdsLifecycleTest, SystemMemoryDecidesTheDirectNetworkOnly) {
    struct Case {
        int mb;
        Ads_Manager::AdType status;
        const char* line;
    } cases[] = {
        {1024, Ads_Manager::AdType::NoAds,
         "QK >> System Memory is less than or equal to 1024, Not Showing Ads"},
        {1025, Ads_Manager::AdType::Ads, "QK >> System Memory is greater than 1024, Showing Ads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mb);
        // The first manager stays live for a whole run, and one loaded later leaves the class-wide
        // status alone. Without a new run the second row would read the first row's result.
        next_run();
        engine.device().set_system_memory_mb(c.mb);
        load_ads({}, "memory " + std::to_string(c.mb));
        EXPECT_EQ(Ads_Manager::adsStatus, c.status);
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(engine.device().sleep_timeout(), eng::Device::kNeverSleep);
    }
}

TEST_F(AdsLifecycleTest, FirstCopyStaysForTheRunAndALaterCopyLeavesTheLiveStateAlone) {
    start_ads([](Ads_Manager& a, RemoteConfigurationSetting&) {
        a._AdmobBannerPos = Ads_Manager::BannerPos::Bottom;
    });
    // The fixture's pointer moves to the newly loaded manager further down, so the live one is
    // remembered here.
    Ads_Manager* live = ads;
    ASSERT_EQ(Ads_Manager::instance.get(), live);
    // Taken before the second scene loads. A copy that subscribed as well would raise this number,
    // and rewards would then be handled twice.
    std::size_t subscribed = sdk->rewarded_events.received_reward.size();
    // Class-wide state the live manager has reached by now.
    Ads_Manager::isSmallBannerLoaded = true;
    Ads_Manager::smallBannerStatus = Ads_Manager::AdLoadingStatus::Loaded;
    Ads_Manager::adsStatus = Ads_Manager::AdType::Ads;
    // 512 MB is below the limit, so a copy that ran the memory check would switch adsStatus to
    // NoAds and be caught below.
    engine.device().set_system_memory_mb(512);

    // A later scene with its own ads object.
    load_ads({}, "second");
    Ads_Manager* copy = ads;
    frames(2);
    EXPECT_EQ(Ads_Manager::instance.get(), live);
    EXPECT_EQ(eng::find_objects_of_type<Ads_Manager>().size(), 1u);
    EXPECT_EQ(eng::find_object_of_type<Ads_Manager>(), live);
    // After those two frames the copy is gone, so its pointer is only compared here and must not
    // be followed.
    EXPECT_NE(copy, live);
    EXPECT_TRUE(Ads_Manager::isSmallBannerLoaded);
    EXPECT_EQ(Ads_Manager::smallBannerStatus, Ads_Manager::AdLoadingStatus::Loaded);
    EXPECT_EQ(Ads_Manager::adsStatus, Ads_Manager::AdType::Ads);
    EXPECT_EQ(sdk->rewarded_events.received_reward.size(), subscribed);
    EXPECT_EQ(live->admob_banner_position(), svc::DirectBannerPosition::Bottom);
    // The remote configuration of the copy went with it and never fetched.
    EXPECT_EQ(remote->fetches_requested(), 1);
}

// Both fields are class-wide and would outlive the manager. Disabling its object has to reset
// them, or a later manager would take a banner that no longer exists for a loaded one.
TEST_F(AdsLifecycleTest, DisablingTheLiveManagerForgetsTheDirectBanner) {
    start_ads();
    Ads_Manager::isSmallBannerLoaded = true;
    Ads_Manager::smallBannerStatus = Ads_Manager::AdLoadingStatus::Loaded;
    ads->game_object().set_active(false);
    EXPECT_FALSE(Ads_Manager::isSmallBannerLoaded);
    EXPECT_EQ(Ads_Manager::smallBannerStatus, Ads_Manager::AdLoadingStatus::NotLoaded);
}

TEST_F(AdsLifecycleTest, WithoutRemoteConfigurationEverySwitchReadsOffButRewardedAdsRun) {
    // The server offers every switch as on, so the silence below comes from the manager having no
    // configuration object to read and not from the values.
    serve(all_on());
    load_ads([](Ads_Manager& a, RemoteConfigurationSetting&) { a.remoteSetting = nullptr; });
    EXPECT_TRUE(logged(
        "The ads manager has no remote configuration to read: every ad switch reads as off"));
    settle();
    eng::log::clear();
    ads->ShowInterstitial();
    ads->ShowSmallBanner();
    ads->ShowMediumBanner();
    EXPECT_TRUE(lines().empty());
    // Rewarded ads do not consult the remote switches, so their load goes ahead without a
    // configuration.
    EXPECT_TRUE(sdk->is_rewarded_ad_ready(ids.rewarded));
}

// Walks through a paid reward, a failed interstitial and the reloads after them, so that success
// and error messages are both in the log before it is searched for the key and the unit ids.
TEST_F(AdsLifecycleTest, KeyAndAdUnitIdsNeverReachTheLog) {
    serve(all_on());
    start_ads();
    settle();
    test::RewardOffer* offer = &ads->game_object().add_component<test::RewardOffer>();
    ads->ShowRewardedVideo(offer->delegate());
    sdk->complete_shown_ad();
    ads->ShowInterstitial();
    sdk->fail_shown_ad();
    settle();
    // An empty log would pass the search below without testing anything, so a fair number of lines
    // is required first.
    ASSERT_GT(eng::log::history().size(), 10u);
    for (const auto& line : lines())
        for (const std::string* secret : {&ids.sdk_key, &ids.banner, &ids.banner2, &ids.mrec,
                                          &ids.interstitial, &ids.rewarded, &ids.app_open})
            EXPECT_EQ(line.find(*secret), std::string::npos) << line;
}

class AdsStartupTest : public AdsTest {};

// A missing value and a stored 0 both mean no consent, while 1 and 7 both mean consent: the stored
// number is tested for being non-zero, not for being 1.
TEST_F(AdsStartupTest, ConsentIsWhatThePlayerGaveAndReachesTheSdkWhenGiven) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        bool consent;
    } cases[] = {{"never asked", std::nullopt, false},
                 {"refused", 0, false},
                 {"given", 1, true},
                 {"given, odd value", 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next_run();
        // Wiped for each row so that no stored answer carries over; the "never asked" row needs
        // the key to be absent, which is not the same as 0.
        engine.prefs().delete_all();
        if (c.stored) engine.prefs().set_int("ConsentAd", *c.stored);
        load_ads({}, c.name);
        frames(1);
        EXPECT_EQ(sdk->has_user_consent(), c.consent);
    }
    ads->SetUserConsent(true);
    EXPECT_TRUE(sdk->has_user_consent());
}

// With the direct network's banner in use the mediation banner events get no handler, whatever the
// double-banner setting says. Otherwise there is one handler for banner 1 and a second one when
// double banners are on.
TEST_F(AdsStartupTest, ReadyHandlerSubscribesByTheSceneSettings) {
    struct Case {
        bool admob_banner, double_banner;
        std::size_t banner_handlers;
    } cases[] = {{false, false, 1}, {false, true, 2}, {true, true, 0}, {true, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.admob_banner << c.double_banner);
        next_run();
        load_ads(
            [&](Ads_Manager& a, RemoteConfigurationSetting&) {
                a.isAdmobBanner = c.admob_banner;
                a.isDoubleBannerBanner = c.double_banner;
            },
            testing::PrintToString(c.admob_banner) + testing::PrintToString(c.double_banner));
        seconds(0.125);
        EXPECT_TRUE(logged("InitSuccess"));
        EXPECT_EQ(sdk->banner_events.loaded.size(), c.banner_handlers);
    }
}

// Subscribing belongs to the SDK's start and not to the first load. If it waited for the network
// like the loads do, a game started offline would later show rewarded ads without paying for them.
TEST_F(AdsStartupTest, StartedOfflineTheEventsAreStillSubscribedSoRewardsPayOnceOnline) {
    offline();
    start_ads();
    EXPECT_TRUE(logged("InitSuccess"));
    EXPECT_TRUE(ads->events_subscribed());
    EXPECT_FALSE(logged("Load Reward AppLovin"));  // loads wait for the network

    test::RewardOffer* offer = &ads->game_object().add_component<test::RewardOffer>();
    online();
    ads->ShowRewardedVideo(offer->delegate());  // none ready: dropped, a load starts
    EXPECT_TRUE(logged("Reward AppLovin Not Loaded"));
    settle();
    ads->ShowRewardedVideo(offer->delegate());
    ASSERT_TRUE(sdk->shown_ad());
    sdk->complete_shown_ad();
    frames(2);
    // Two requests were made but one payout is expected: the one made with no ad ready was dropped
    // and is not paid later.
    EXPECT_EQ(offer->paid, 1);
}

TEST_F(AdsStartupTest, LoadAllAdsCreatesTheViewsByTheRemoteSwitches) {
    struct Case {
        const char* name;
        bool adaptive, banner2;
    } cases[] = {{"plain", false, false}, {"adaptive", true, false}, {"second", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next_run();
        auto values = all_on();
        values["adaptiveBanner"] = c.adaptive;
        values["bannerad2"] = c.banner2;
        values["bannerad"] = false;  // gates showing only: the banner is still created
        values["mediumbanner"] = false;
        serve(values);
        load_ads(
            [](Ads_Manager& a, RemoteConfigurationSetting&) {
                // TopRight differs from the BottomCenter that an adaptive banner uses, so the
                // check below can tell whether the scene's position was followed or overridden.
                a._BannerPosition = AdViewPosition::TopRight;
                a._BannerPosition2 = AdViewPosition::CenterLeft;
            },
            c.name);
        seconds(0.125);
        // An adaptive banner ignores the scene's position, goes to the bottom centre and gets no
        // fixed width. A plain one keeps the scene's position and is set to a width of 300.
        EXPECT_EQ(sdk->view_position(AdFormat::Banner, ids.banner),
                  c.adaptive ? AdViewPosition::BottomCenter : AdViewPosition::TopRight);
        EXPECT_EQ(sdk->banner_width(ids.banner), c.adaptive ? std::nullopt : std::optional(300.f));
        EXPECT_EQ(sdk->banner_extra(ids.banner, "adaptive_banner"), c.adaptive ? "true" : "");
        // Unlike banner 1, which is created even with its switch off, the second banner exists
        // only when its own switch is on.
        EXPECT_EQ(sdk->view_position(AdFormat::Banner, ids.banner2).has_value(), c.banner2);
        if (c.banner2) {
            EXPECT_EQ(sdk->view_position(AdFormat::Banner, ids.banner2),
                      AdViewPosition::CenterLeft);
            EXPECT_EQ(sdk->banner_width(ids.banner2), 300.f);
            EXPECT_EQ(sdk->banner_extra(ids.banner2, "adaptive_banner"), "false");
        }
        // The medium rectangle is created in all three rows although its switch is off: as with
        // banner 1, that switch does not stop its creation.
        EXPECT_EQ(sdk->view_position(AdFormat::MRec, ids.mrec), AdViewPosition::BottomLeft);
    }
}

class AdsBannerTest : public AdsTest {};

TEST_F(AdsBannerTest, EachBannerAnswersOnlyItsOwnUnit) {
    // Both handler sets are subscribed and hear every banner event; each acts on its own unit.
    auto values = all_on();
    values["bannerad2"] = false;  // banner 2 is made by hand below
    serve(values);
    start_ads();
    settle();
    EXPECT_TRUE(ads->banner_loaded());
    EXPECT_FALSE(ads->banner2_loaded());  // banner 1's load did not mark banner 2
    // Both handler sets heard this event, so a count of exactly one shows that the second set kept
    // quiet as well as leaving its own flag alone.
    EXPECT_EQ(eng::log::count("Banner ad loaded"), 1u);

    sdk->settings().banner.fill = false;
    ads->LoadSmallBanner2();
    settle();
    EXPECT_TRUE(ads->banner_loaded());  // banner 2's failure did not clear banner 1
    EXPECT_EQ(eng::log::count("Banner ad failed to load with error code: NoFill"), 1u);

    sdk->settings().banner.fill = true;
    ads->LoadSmallBanner2();
    settle();
    // Now the other way round: banner 2 is loaded while banner 1 is made again and fails. The
    // failure clears the flag banner 1 had from its earlier load and leaves banner 2's alone.
    sdk->settings().banner.fill = false;
    ads->LoadSmallBanner();
    settle();
    EXPECT_FALSE(ads->banner_loaded());
    EXPECT_TRUE(ads->banner2_loaded());
}

// The gates decide whether a loaded banner is shown, not whether it loads, so both loaded flags
// are true in every row. The network and the master switch stop both banners, while each banner's
// own switch stops that banner alone.
TEST_F(AdsBannerTest, ShownOnLoadOnlyWhenEveryGatePasses) {
    struct Case {
        const char* name;
        bool online, init, bannerad, bannerad2;
        bool shown1, shown2;
    } cases[] = {
        {"all on", true, true, true, true, true, true},
        {"offline", false, true, true, true, false, false},
        {"master off", true, false, true, true, false, false},
        {"banner 1 off", true, true, false, true, false, true},
        {"banner 2 off", true, true, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next_run();
        load_ads({}, c.name);
        seconds(0.125);
        // Both banners made by hand, so the master switch can be off at the same time.
        rcs->adInitialization = c.init;
        rcs->bannerad = c.bannerad;
        rcs->bannerad2 = c.bannerad2;
        ads->LoadSmallBanner();
        ads->LoadSmallBanner2();
        if (!c.online) {
            // The loaded event arrives; showing is what the network stops.
            seconds(0.25);
            offline();
        }
        settle();
        EXPECT_TRUE(ads->banner_loaded());
        EXPECT_TRUE(ads->banner2_loaded());
        EXPECT_EQ(sdk->view_visible(AdFormat::Banner, ids.banner), c.shown1);
        EXPECT_EQ(sdk->view_visible(AdFormat::Banner, ids.banner2), c.shown2);
    }
}

TEST_F(AdsBannerTest, RepositionWaitsForTheLoadAndHideAlwaysReachesTheSdk) {
    serve(all_on());
    start_ads();
    ads->ResetBannerPos(AdViewPosition::BottomRight);  // not loaded yet: nothing
    EXPECT_FALSE(logged("Show Banner on New Position"));
    settle();
    offline();  // moving a loaded banner does not ask for the network
    ads->ResetBannerPos(AdViewPosition::BottomRight);
    EXPECT_EQ(sdk->view_position(AdFormat::Banner, ids.banner), AdViewPosition::BottomRight);
    EXPECT_TRUE(sdk->view_visible(AdFormat::Banner, ids.banner));
    EXPECT_TRUE(logged("Show Banner on New Position"));

    // Hiding must work with the master switch off too. If it passed through the same gate as
    // showing, a banner already on screen could not be taken down after ads were switched off.
    rcs->adInitialization = false;
    ads->HideSmallBanner();
    EXPECT_FALSE(sdk->view_visible(AdFormat::Banner, ids.banner));
    EXPECT_TRUE(ads->banner_loaded());  // hiding keeps it loaded
}

TEST_F(AdsBannerTest, MediumRectangleStaysHiddenUntilAskedFor) {
    serve(all_on());
    start_ads();
    settle();
    EXPECT_TRUE(ads->mrec_loaded());
    // Banners appear as soon as they load, but the rectangle stays out of sight after loading
    // until ShowMediumBanner is called.
    EXPECT_FALSE(sdk->view_visible(AdFormat::MRec, ids.mrec));
    ads->ShowMediumBanner();
    EXPECT_TRUE(sdk->view_visible(AdFormat::MRec, ids.mrec));
    ads->ResetMediumBannerPos(AdViewPosition::Centered);
    EXPECT_EQ(sdk->view_position(AdFormat::MRec, ids.mrec), AdViewPosition::Centered);
    ads->HideMediumBanner();
    EXPECT_FALSE(sdk->view_visible(AdFormat::MRec, ids.mrec));
}

TEST_F(AdsBannerTest, ClickOnAnyViewSkipsTheNextAppOpenAd) {
    serve(all_on());
    start_ads();
    settle();
    // The rectangle does not show itself on load, so it is put on screen before the loop clicks
    // it.
    ads->ShowMediumBanner();
    for (auto [format, unit] :
         {std::pair{AdFormat::Banner, ids.banner}, std::pair{AdFormat::Banner, ids.banner2},
          std::pair{AdFormat::MRec, ids.mrec}}) {
        SCOPED_TRACE(unit);
        // Lowered before each click; otherwise the flag left by an earlier view would let a later
        // one pass without doing anything.
        Ads_Manager::OppenApp_Not_Shown = false;
        sdk->click_ad_view(format, unit);
        // The click is handled like the other SDK events: handed over at the end of one frame and
        // acted on in the next.
        frames(2);
        EXPECT_TRUE(Ads_Manager::OppenApp_Not_Shown);
    }
}

TEST_F(AdsBannerTest, DirectBannerPositionTakesOnlyKnownValues) {
    start_ads();
    ads->SetBannerPos(3);
    EXPECT_EQ(ads->admob_banner_position(), svc::DirectBannerPosition::Bottom);
    // A number that stands for no position is ignored and the last accepted one stays, so Bottom,
    // set by the 3 above, is still there after 6, -1 and 100.
    for (int bad : {6, -1, 100}) {
        ads->SetBannerPos(bad);
        EXPECT_EQ(ads->admob_banner_position(), svc::DirectBannerPosition::Bottom) << bad;
    }
}
