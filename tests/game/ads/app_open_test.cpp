// App-open ads: the first-open show, the focus rule with its 15 s spacing, and the revenue reports
// of the mediation SDK's paid impressions.
#include <gtest/gtest.h>

#include <set>

#include "ads_fixture.hpp"

using namespace std::chrono_literals;
using svc::AdFormat;
using test::DirectAdsTest;
using test::RewardOffer;

class AppOpenTest : public DirectAdsTest {
  protected:
    static nlohmann::json app_open_on() {
        auto v = all_on();
        v["appopenad"] = true;
        return v;
    }
    // A run whose first-open ad has shown and been closed, 20 s ago.
    void past_first_open() {
        serve(app_open_on());
        start_ads();
        settle();
        ASSERT_TRUE(sdk->shown_ad());
        ASSERT_EQ(sdk->shown_ad()->format, AdFormat::AppOpen);
        sdk->close_shown_ad();
        settle();  // the close reloads it
        clock(20s);
        eng::log::clear();
    }
    bool return_shows() {
        eng::log::clear();
        leave_and_return();
        return eng::log::contains("AppOpen AppLovin Show Call");
    }
};

TEST_F(AppOpenTest, TheFirstAdShowsWhenItLoadsAndTheLaunchFocusGainShowsNothing) {
    serve(app_open_on());
    start_ads();
    // The engine's focus report at launch, before any app-open ad has loaded.
    engine.send_focus(true);
    EXPECT_FALSE(eng::log::contains("AppOpen AppLovin Show Call"));
    EXPECT_FALSE(sdk->shown_ad());
    settle();
    EXPECT_EQ(count("FirstOpen AppOpen Ad"), 1);
    EXPECT_TRUE(eng::log::contains("Ready To Show AppOpen AppLovin"));
    ASSERT_TRUE(sdk->shown_ad());
    EXPECT_EQ(sdk->shown_ad()->format, AdFormat::AppOpen);

    // Closing it under a pause panel gives the game its clock back and asks for the next ad,
    // which waits for a return to the game.
    engine.set_time_scale(0);
    eng::Audio::set_paused(true);
    sdk->close_shown_ad();
    settle();
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_FALSE(eng::Audio::paused());
    EXPECT_EQ(count("FirstOpen AppOpen Ad"), 1);
    EXPECT_FALSE(sdk->shown_ad());
    EXPECT_TRUE(sdk->is_app_open_ad_ready(ids.app_open));
}

// Leaving the game through another ad makes the next return that ad's, not a new visit.
TEST_F(AppOpenTest, AReturnRightAfterAnotherAdIsSkippedOnceThenTestedAsUsual) {
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool shows;
    } cases[] = {
        {"nothing", [] {}, true},
        {"an interstitial",
         [this] {
             ads->ShowInterstitial();
             sdk->close_shown_ad();
         },
         false},
        {"a rewarded ad",
         [this] {
             ads->ShowRewardedVideo(RewardOffer::none());
             sdk->close_shown_ad();
         },
         false},
        {"a click on banner 1", [this] { sdk->click_ad_view(AdFormat::Banner, ids.banner); },
         false},
        {"a click on banner 2", [this] { sdk->click_ad_view(AdFormat::Banner, ids.banner2); },
         false},
        {"a click on the medium rectangle",
         [this] {
             ads->ShowMediumBanner();
             sdk->click_ad_view(AdFormat::MRec, ids.mrec);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next_run();
        past_first_open();
        c.leave();
        frames(2);
        EXPECT_EQ(return_shows(), c.shows);
        clock(20s);
        EXPECT_TRUE(return_shows()) << "the return after that is tested normally";
    }
}

TEST_F(AppOpenTest, ReturnsAreSpacedByMoreThanFifteenSecondsOfUniversalTime) {
    past_first_open();
    EXPECT_TRUE(return_shows());
    EXPECT_TRUE(eng::log::contains("Ready To Show AppOpen AppLovin"));
    sdk->close_shown_ad();
    settle();
    struct Step {
        std::chrono::seconds wait;
        bool shows;
    } steps[] = {{10s, false}, {5s, false} /* 15 s: not more */, {1s, true}, {0s, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.wait.count());
        clock(s.wait);
        EXPECT_EQ(return_shows(), s.shows);
        if (sdk->shown_ad()) sdk->close_shown_ad();
        settle();
    }
    // A change of time zone moves local time only: the spacing does not notice it.
    wall->set_utc_offset(-2h);
    EXPECT_FALSE(return_shows());
}

TEST_F(AppOpenTest, AReturnWithNoAdReadyAsksForOneAndTheSkipFlagIsConsumedEvenWithAdsOff) {
    past_first_open();
    ads->ShowAppOpen();  // takes the reloaded ad off the SDK
    sdk->close_shown_ad();
    frames(1);
    clock(20s);
    eng::log::clear();
    leave_and_return();
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"AppOpen AppLovin Show Call", "Load AppOpen AppLovin"}));

    // Switched off, a return still takes the skip flag, and the next one the spacing stamp.
    rcs->appopenad = false;
    Ads_Manager::OppenApp_Not_Shown = true;
    clock(20s);
    leave_and_return();
    EXPECT_FALSE(Ads_Manager::OppenApp_Not_Shown);
    leave_and_return();
    EXPECT_FALSE(ads->isDealayCompleteForAppOpenAds()) << "that return stamped the time";
    EXPECT_FALSE(sdk->shown_ad());
}

// ------------------------------------------------------------------------ revenue reports

TEST_F(AppOpenTest, EveryPaidMediationImpressionIsReportedToBothServicesInTheGivenOrder) {
    sdk->settings().interstitial.revenue = 0.0012;
    sdk->settings().interstitial.network = "Network A";
    auto v = app_open_on();
    serve(v);
    start_ads();
    settle();  // the first-open ad shows and pays; both banners show on load and pay
    sdk->close_shown_ad();
    ads->ShowMediumBanner();
    ads->ShowInterstitial();
    sdk->close_shown_ad();
    ads->ShowRewardedVideo(RewardOffer::none());
    sdk->complete_shown_ad();
    frames(2);

    auto events = report_lines("analytics.jsonl");
    auto reports = report_lines("attribution.jsonl");
    std::multiset<std::string> formats;
    for (auto& e : events) formats.insert(e["parameters"]["ad_format"].get<std::string>());
    EXPECT_EQ(formats, (std::multiset<std::string>{"APPOPEN", "BANNER", "BANNER", "MREC", "INTER",
                                                   "REWARDED"}));
    ASSERT_EQ(reports.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(reports[i]["ad_revenue"]["extras"]["ad_unit"],
                  events[i]["parameters"]["ad_unit_name"]);
        EXPECT_EQ(reports[i]["ad_revenue"]["extras"]["ad_type"],
                  events[i]["parameters"]["ad_format"]);
    }

    // The interstitial's two lines, exactly as written.
    auto line_with = [](const std::filesystem::path& file, const std::string& part) {
        std::ifstream in(file);
        for (std::string l; std::getline(in, l);)
            if (l.find(part) != std::string::npos) return l;
        return std::string();
    };
    EXPECT_EQ(line_with(dir / "analytics.jsonl", "INTER"),
              "{\"event\":\"ad_impression\",\"parameters\":{\"ad_platform\":\"AppLovin\","
              "\"ad_source\":\"Network A\",\"ad_unit_name\":\"" +
                  ids.interstitial +
                  "\",\"ad_format\":\"INTER\",\"value\":0.0012,\"currency\":\"USD\"}}");
    EXPECT_EQ(line_with(dir / "attribution.jsonl", "INTER"),
              "{\"ad_revenue\":{\"network\":\"Network A\",\"mediation_network\":3,"
              "\"revenue\":0.0012,\"currency\":\"USD\",\"extras\":{\"ad_unit\":\"" +
                  ids.interstitial + "\",\"ad_type\":\"INTER\"}}}");
    std::set<std::string> banner_units;
    for (auto& e : events)
        if (e["parameters"]["ad_format"] == "BANNER")
            banner_units.insert(e["parameters"]["ad_unit_name"].get<std::string>());
    // Both banner units report through banner 1's subscription.
    EXPECT_EQ(banner_units, (std::set<std::string>{ids.banner, ids.banner2}));
}

TEST_F(AppOpenTest, BannersFromTheDirectNetworkReportNoMediationBannerRevenue) {
    serve(all_on());
    start_ads([](Ads_Manager& a, RemoteConfigurationSetting&) { a.isAdmobBanner = true; });
    settle();
    sdk->create_banner(ids.banner, svc::AdViewPosition::TopCenter);  // another part's banner
    sdk->show_banner(ids.banner);
    settle();
    for (auto& e : report_lines("analytics.jsonl"))
        EXPECT_NE(e["parameters"]["ad_format"], "BANNER");
}
