// The direct ad network as the ads manager drives it: start-up, the banner, the interstitial and
// the two app-open slots with their 4-hour lifetime.
#include <gtest/gtest.h>

#include "ads_fixture.hpp"

using namespace std::chrono_literals;
using test::DirectAdsTest;

namespace {

// Keeps the log order, so tests can compare whole sequences and catch a missing, extra or swapped
// line. rfind with position 0 matches at the start of the text only, so a line that merely
// mentions the prefix further on is left out.
std::vector<std::string> qk_lines() {
    std::vector<std::string> out;
    for (auto& l : eng::log::history())
        if (l.text.rfind("QK >> Admob", 0) == 0 || l.text.rfind("QK >> Adapter", 0) == 0 ||
            l.text == "FirstOpen AppOpen Ad")
            out.push_back(l.text);
    return out;
}

}  // namespace

class DirectNetworkTest : public DirectAdsTest {
  protected:
    static nlohmann::json direct_on() {
        auto v = all_on();
        v["appopenad"] = true;
        return v;
    }
    // Runs until the direct network has started and answered its start-up loads.
    void start_network(std::function<void(Ads_Manager&, RemoteConfigurationSetting&)> tune = {}) {
        // The configuration has to be served before the start, because the start-up fetch decides
        // which ads are allowed. One settle is enough to see the requests go out; the second
        // leaves time for their answers to be handled.
        serve(direct_on());
        start_direct(std::move(tune));
        settle();
        settle();
    }
};

TEST_F(DirectNetworkTest, StartUpWalksTheAdaptersAndOnlyTheNetworksOwnGivesConsent) {
    // The network's own adapter comes last and is not the only ready one. A consent line right
    // after OtherAdapter would therefore show up as a wrong order in the list below.
    direct->settings().adapters = {
        {"OtherAdapter", {svc::AdapterStatus::State::Ready, "fine"}},
        {"SlowAdapter", {svc::AdapterStatus::State::NotReady, "Timed out"}},
        {"SimulatedMobileAds", {svc::AdapterStatus::State::Ready, "Ready"}}};
    serve(direct_on());
    start_direct();
    settle();
    auto got = qk_lines();
    // Later start-up lines are not compared. The min keeps the end iterator in range when fewer
    // than 6 lines were logged, so a short log fails the comparison instead of reading past the
    // vector.
    std::vector<std::string> head(got.begin(), got.begin() + std::min<std::size_t>(got.size(), 6));
    EXPECT_EQ(head, (std::vector<std::string>{
                        "QK >> Admob:Initialized", "QK >> Adapter: OtherAdapter is initialized.",
                        "QK >> Adapter: Timed out not ready.Name=SlowAdapter",
                        "QK >> Adapter: SimulatedMobileAds is initialized.",
                        "QK >> Admob consent is send", "QK >> Admob: inter ad :LoadRequest"}));
    EXPECT_TRUE(ads->admob_initialized());

    // Without the network's own adapter nothing is ever asked for.
    next_run();
    // The first half has already asked for ads, so the check is against this baseline and not
    // against zero.
    int requests = direct->load_requests();
    direct->settings().adapters = {{"OtherAdapter", {svc::AdapterStatus::State::Ready, "fine"}}};
    // The scene flag selects the direct banner, so a missing request comes from the adapter list
    // and not from a banner that was switched off.
    start_direct([](Ads_Manager& a, RemoteConfigurationSetting&) { a.isAdmobBanner = true; });
    settle();
    EXPECT_FALSE(ads->admob_initialized());
    ads->ShowAdmobSmallBanner();
    ads->LoadAdmobSmallBanner();
    EXPECT_TRUE(eng::log::contains("QK >> Admob:smallBanner: No Request Generated"));
    EXPECT_EQ(direct->load_requests(), requests);
}

TEST_F(DirectNetworkTest, TheInterstitialLoadsShowsAndReloadsOnCloseAndSkipsTheNextAppOpen) {
    start_network();
    EXPECT_EQ(Ads_Manager::iAdStatus, Ads_Manager::AdLoadingStatus::Loaded);
    EXPECT_TRUE(ads->IsInterstitialAdReady());

    offline();  // offline with an ad held: it still shows
    eng::log::clear();
    ads->ShowAdmobInterstitial();
    // The full list also proves that the offline show went straight to the held ad, with no load
    // request or no-inventory line in between.
    EXPECT_EQ(qk_lines(), (std::vector<std::string>{"QK >> Admob:iad:ShowCall:Offline",
                                                    "QK >> Admob:iad:WillDisplay"}));
    ASSERT_TRUE(direct->shown_ad());
    EXPECT_FALSE(direct->shown_ad()->app_open);
    // The network raises its events on its own thread at the end of a frame and the manager
    // handles them in the next one, so a single frame would be too early for these checks.
    frames(2);
    // The status drops as soon as the ad opens, while it is still on screen. The reload waits for
    // the close.
    EXPECT_EQ(Ads_Manager::iAdStatus, Ads_Manager::AdLoadingStatus::NotLoaded);
    EXPECT_TRUE(
        eng::log::contains("Interstitial ad received a paid event. (currency: USD, "
                           "value: 1000"));
    // The connection has to be back before the close, since the close is what starts the reload.
    online();
    direct->close_shown_ad();
    frames(2);
    EXPECT_TRUE(Ads_Manager::OppenApp_Not_Shown);
    EXPECT_TRUE(eng::log::contains("QK >> Admob: Interstitial Ad closed."));
    // Two frames are enough for the close to be handled and the request sent, but not for its
    // answer, so Loading can be seen here. The settle below lets it become Loaded.
    EXPECT_EQ(Ads_Manager::iAdStatus, Ads_Manager::AdLoadingStatus::Loading);
    settle();
    EXPECT_TRUE(ads->IsInterstitialAdReady());
    // The direct network's impressions are not revenue reports.
    EXPECT_TRUE(report_lines("analytics.jsonl").size() == report_lines("attribution.jsonl").size());
    for (auto& e : report_lines("analytics.jsonl"))
        EXPECT_NE(e["parameters"]["ad_unit_name"], "direct/inter");
}

TEST_F(DirectNetworkTest, AFailedInterstitialLoadIsNoInventoryUntilALaterReadyReport) {
    // Set before the start, because the load that has to fail is the one made during start-up.
    direct->settings().interstitial.fill = false;
    direct->settings().interstitial.error = "No fill.";
    start_network();
    EXPECT_EQ(Ads_Manager::iAdStatus, Ads_Manager::AdLoadingStatus::NoInventory);
    EXPECT_TRUE(
        eng::log::contains("QK >> Admob:Interstitial Ad failed to load with error: No fill."));
    // A show in the NoInventory state reports it and stops: it does not use the call as an
    // occasion to ask again, so the count stays where it is.
    int requests = direct->load_requests();
    eng::log::clear();
    ads->ShowAdmobInterstitial();
    EXPECT_EQ(qk_lines(), (std::vector<std::string>{"QK >> Admob:iad:ShowCall",
                                                    "QK >> Admob:Interstitial Ad No Inventory."}));
    EXPECT_EQ(direct->load_requests(), requests);
}

TEST_F(DirectNetworkTest, TheBannerComesFromTheDirectNetworkWhenTheSceneSaysSo) {
    start_network([](Ads_Manager& a, RemoteConfigurationSetting&) {
        a.isAdmobBanner = true;
        a.isShowBanner = false;
    });
    // Loaded and visible are separate states: the view counts as loaded here although nothing is
    // on screen.
    EXPECT_TRUE(Ads_Manager::isSmallBannerLoaded);
    EXPECT_EQ(Ads_Manager::smallBannerStatus, Ads_Manager::AdLoadingStatus::Loaded);
    EXPECT_TRUE(direct->banners_on_screen().empty()) << "hidden at once without isShowBanner";

    ads->ShowAdmobSmallBanner(Ads_Manager::BannerPos::Bottom);
    auto shown = direct->banners_on_screen();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].position, svc::DirectBannerPosition::Bottom);
    // Position value 6 leaves the banner at Bottom, where it already was. The check cannot tell an
    // ignored value from one mapped to Bottom.
    ads->ShowAdmobSmallBanner(static_cast<Ads_Manager::BannerPos>(6));
    EXPECT_EQ(direct->banners_on_screen()[0].position, svc::DirectBannerPosition::Bottom);
    frames(2);
    EXPECT_TRUE(eng::log::contains("QK >> Admob:smallBanner:Displayed recorded an impression"));

    // A click leaves the next return alone; disabling the ads object destroys the view.
    direct->click_banner("direct/banner");
    frames(2);
    EXPECT_TRUE(eng::log::contains("QK >> Admob:smallBanner : Click."));
    // Unlike the close of an interstitial, which sets this flag, a banner click must not cost the
    // player's next return its app-open ad.
    EXPECT_FALSE(Ads_Manager::OppenApp_Not_Shown);
    // No frames run between this line and the checks, so the view and both status fields must be
    // reset within the call itself.
    ads->game_object().set_active(false);
    EXPECT_TRUE(direct->banners_on_screen().empty());
    EXPECT_FALSE(Ads_Manager::isSmallBannerLoaded);
    EXPECT_EQ(Ads_Manager::smallBannerStatus, Ads_Manager::AdLoadingStatus::NotLoaded);
}

// Each ready report of the network's own adapter runs the start-up loads again: the banner and
// the interstitial only when neither loaded nor loading, the app-open slots every time.
TEST_F(DirectNetworkTest, ASecondReadyAdapterAsksOnlyForWhatIsNeitherLoadedNorLoading) {
    direct->settings().adapters = {
        {"SimulatedMobileAds", {svc::AdapterStatus::State::Ready, "Ready"}},
        {"MobileAdsMediation", {svc::AdapterStatus::State::Ready, "Ready"}}};
    serve(direct_on());
    start_direct([](Ads_Manager& a, RemoteConfigurationSetting&) {
        a.isAdmobBanner = true;
        a.isAdmobAppOpen = true;
    });
    settle();
    EXPECT_EQ(count("QK >> Admob consent is send"), 2);
    EXPECT_EQ(count("QK >> Admob:smallBanner:LoadRequest"), 1);
    EXPECT_EQ(count("QK >> Admob:smallBanner: No Request Generated"), 1);
    EXPECT_EQ(count("QK >> Admob: inter ad :LoadRequest"), 1);
    EXPECT_EQ(count("QK >> Admob: AppOpen Ad : LoadRequest"), 4);
    // 1 banner, 1 interstitial and 2 rounds of 2 app-open slots: 1 + 1 + 4 = 6.
    EXPECT_EQ(direct->load_requests(), 6);
    settle();
    // Slot 1's second answer replaced its first ad; one ad each is left alive besides the
    // interstitial.
    EXPECT_EQ(direct->live_full_screen_ads(), 3);
    // Four app-open answers arrived, two for each slot, but only the first in each slot counts as
    // a first open.
    EXPECT_EQ(count("FirstOpen AppOpen Ad"), 2);
}

// A failed banner keeps its view: a show displays the empty view and asks for nothing.
TEST_F(DirectNetworkTest, AShowAfterAFailedBannerDisplaysTheEmptyViewAndRequestsNothing) {
    direct->settings().banner.fill = false;
    direct->settings().banner.error = "No fill.";
    start_network([](Ads_Manager& a, RemoteConfigurationSetting&) {
        a.isAdmobBanner = true;
        a.isShowBanner = false;
    });
    EXPECT_EQ(Ads_Manager::smallBannerStatus, Ads_Manager::AdLoadingStatus::NoInventory);
    EXPECT_TRUE(eng::log::contains("QK >> Admob:smallBanner:NoInventory :: No fill."));
    // Availability follows the existence of the view and not its fill, so it holds even in the
    // NoInventory state. That is why the show below takes the display path instead of requesting.
    ASSERT_TRUE(ads->IsBannerAdAvailable());
    int requests = direct->load_requests();
    eng::log::clear();
    ads->ShowAdmobSmallBanner(Ads_Manager::BannerPos::TopRight);
    EXPECT_EQ(qk_lines(), (std::vector<std::string>{"QK >> Admob:smallBanner:ShowCall",
                                                    "QK >> Admob:smallBanner:Hide Previous",
                                                    "QK >> Admob:smallBanner:WillDisplay"}));
    EXPECT_EQ(ads->admob_banner_position(), svc::DirectBannerPosition::TopRight);
    EXPECT_EQ(direct->load_requests(), requests);
}

// Each case removes one condition and keeps the other: the switch case runs with 4096 MB, so low
// memory cannot be what hides its ads.
TEST_F(DirectNetworkTest, LowMemoryOrMissingSwitchesKeepEveryDirectAdAway) {
    struct Case {
        const char* name;
        int memory_mb;
        const char* off;  // a remote switch turned off
    } cases[] = {{"1024 MB", 1024, nullptr}, {"master switch off", 4096, "adInitialization"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next_run();
        int requests = direct->load_requests();
        engine.device().set_system_memory_mb(c.memory_mb);
        auto v = direct_on();
        if (c.off) v[c.off] = false;
        serve(v);
        // The scene flag asks for the direct app-open, so its absence is down to the case's own
        // condition.
        start_direct([](Ads_Manager& a, RemoteConfigurationSetting&) { a.isAdmobAppOpen = true; });
        settle();
        settle();
        ads->ShowAdmobInterstitial();
        ads->ShowAdmobAppOpenAd();
        EXPECT_FALSE(direct->shown_ad());
        EXPECT_EQ(direct->load_requests(), requests);
    }
}

// ------------------------------------------------------------------------- app-open slots

class AppOpenSlotTest : public DirectNetworkTest {
  protected:
    // admobappopenadd makes the manager choose the direct app-open before the ads start.
    // doubleAppopen does not affect loading: both slots are requested either way, and it only
    // decides whether slot 2 may be shown.
    void start_slots(bool double_app_open) {
        auto v = direct_on();
        v["admobappopenadd"] = true;
        v["doubleAppopen"] = double_app_open;
        serve(v);
        start_direct();
        settle();
        settle();
    }
};

TEST_F(AppOpenSlotTest, EachSlotsFirstAdShowsOnLoadAndSlotTwoOnlyWithDoubleAppOpen) {
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "doubleAppopen on" : "doubleAppopen off");
        // The first-open flags are static and the previous pass has cleared them, so each pass
        // needs a fresh run to see two first opens again.
        next_run();
        start_slots(twice);
        EXPECT_TRUE(ads->isAdmobAppOpen);
        EXPECT_FALSE(Ads_Manager::firstOpen);
        EXPECT_FALSE(Ads_Manager::firstOpen2) << "cleared even when the show is gated";
        EXPECT_EQ(count("FirstOpen AppOpen Ad"), 2);
        EXPECT_FALSE(eng::log::contains("Load AppOpen AppLovin")) << "no mediation app-open";
        ASSERT_TRUE(direct->shown_ad());
        EXPECT_TRUE(direct->shown_ad()->app_open);
        // Slot 2's show call fails while slot 1's ad is up, or is not made at all.
        EXPECT_EQ(count("QK >> Admob: AppOpen Ad:WillDisplay"), twice ? 2 : 1);
        EXPECT_EQ(eng::log::contains("QK >> Admob: App open ad failed to show with error: Another "
                                     "ad is showing."),
                  twice);
    }
}

TEST_F(AppOpenSlotTest, AReturnTriesSlotOneThenSlotTwoThroughTheFocusRule) {
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "doubleAppopen on" : "doubleAppopen off");
        next_run();
        start_slots(twice);
        engine.set_time_scale(0);  // a pause panel was open when the player left
        direct->close_shown_ad();
        settle();
        // Closing the ad sets the time scale back to 1, even though it was 0 before the close.
        EXPECT_EQ(engine.time_scale(), 1);
        settle();
        clock(20s);
        eng::log::clear();
        leave_and_return();
        EXPECT_EQ(count("QK >> Admob: AppOpen Ad:ShowCall"), twice ? 2 : 1);
        EXPECT_FALSE(eng::log::contains("AppOpen AppLovin Show Call"));
        ASSERT_TRUE(direct->shown_ad());
        // A click on it does not suppress the next one.
        direct->click_shown_ad();
        frames(2);
        EXPECT_FALSE(Ads_Manager::OppenApp_Not_Shown);
    }
}

// The lifetime is kept in universal time: a time-zone or daylight-saving change of an hour
// moves neither end of the 4 hours.
TEST_F(AppOpenSlotTest, ASlotsAdLivesFourHoursOfUniversalTime) {
    // The limit is exclusive: 14399 s is still valid, 14400 s is not. With local time, the +1 h
    // case would look 4:59:59 old and expire too early, and the -1 h case would look 3 h old and
    // live too long.
    struct Case {
        const char* name;
        std::chrono::minutes zone_change;
        std::chrono::seconds after;
        bool available;
    } cases[] = {
        {"just before 4 h", 0min, 4h - 1s, true},
        {"at 4 h exactly", 0min, 4h, false},
        {"zone +1 h, just before 4 h", 60min, 4h - 1s, true},
        {"zone -1 h, at 4 h", -60min, 4h, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next_run();
        // The previous case may have left another offset behind, and the ad must be loaded under
        // offset 0 for the later change to matter.
        wall->set_utc_offset(0min);
        start_slots(false);
        direct->close_shown_ad();
        settle();
        settle();
        ASSERT_TRUE(ads->IsAppOpenAdAvailable());  // the reload after the close
        // Taken before the show, because an expired ad is dropped from the slot and could not be
        // examined through the manager afterwards.
        auto held = ads->admob_app_open(1);
        wall->set_utc_offset(c.zone_change);
        clock(c.after);
        EXPECT_EQ(ads->IsAppOpenAdAvailable(), c.available);
        eng::log::clear();
        ads->ShowAdmobAppOpenAd();
        if (c.available) {
            EXPECT_TRUE(eng::log::contains("QK >> Admob: AppOpen Ad:WillDisplay"));
        } else {
            EXPECT_EQ(qk_lines(),
                      (std::vector<std::string>{"QK >> Admob: AppOpen Ad:ShowCall",
                                                "QK >> Admob: AppOpen Ad: No Ad Loaded",
                                                "QK >> Admob: AppOpen Ad : LoadRequest"}));
            EXPECT_FALSE(held->can_show()) << "the expired ad goes back to the SDK";
        }
    }
}

TEST_F(AppOpenSlotTest, TwoRequestsInARowKeepTheLaterAdAndDestroyTheEarlierOne) {
    start_slots(false);
    direct->close_shown_ad();
    settle();
    settle();
    int live = direct->live_full_screen_ads();
    ads->DestroyAppOpenAd();
    ads->LoadAdmobOpenAd("direct/appopen");
    ads->LoadAdmobOpenAd("direct/appopen");
    settle();
    // The log has not been cleared since the start: 2 start-up loads, 1 reload after the close and
    // the 2 requests above make 5.
    EXPECT_EQ(count("QK >> Admob: AppOpen Ad : loaded. Please background the app and return."), 5);
    // The destroy takes one ad away, the two answers add two and the replacement removes one,
    // which brings the count back to live. A forgotten earlier ad would make it live + 1.
    EXPECT_EQ(direct->live_full_screen_ads(), live) << "the replaced ad is not left alive";
    EXPECT_TRUE(ads->IsAppOpenAdAvailable());
}

TEST_F(AppOpenSlotTest, AFailedLoadIsNotRetriedAndAFailedShowKeepsTheAdHeld) {
    direct->settings().app_open.fill = false;
    direct->settings().app_open.error = "Request Error: No ad to show.";
    start_slots(false);
    EXPECT_EQ(count("QK >> Admob: AppOpen Ad : failed to load with error: Request Error: No ad to "
                    "show."),
              2);
    // Both slots have failed by now. Another settle with an unchanged count shows that no retry is
    // waiting.
    int requests = direct->load_requests();
    settle();
    EXPECT_EQ(direct->load_requests(), requests);

    next_run();
    // Fill has to be switched back on so that the load succeeds and only the display fails.
    direct->settings().app_open.fill = true;
    direct->settings().app_open.display_fails = true;
    start_slots(false);
    EXPECT_TRUE(
        eng::log::contains("QK >> Admob: App open ad failed to show with error: The ad "
                           "failed to present."));
    EXPECT_TRUE(ads->admob_app_open(1) != nullptr);
    EXPECT_FALSE(direct->shown_ad());
}
