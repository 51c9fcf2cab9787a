// The remote configuration: what each fetch origin applies, and what it hands the ads manager.
#include <gtest/gtest.h>

#include <fstream>

#include "ads_fixture.hpp"
#include "support/quiet_log.hpp"

using svc::AdFormat;
using test::AdsTest;

class RemoteConfigTest : public AdsTest {};

TEST_F(RemoteConfigTest, EachOriginIsLoggedAndOverwritesEveryField) {
    struct Case {
        const char* name;
        bool server, cache, online;
        const char* line;
        bool switches;  // the served values (all on) apply
    } cases[] = {
        {"remote", true, false, true, "Using remote configuration values.", true},
        {"cached: offline", true, true, false, "Using cached configuration values.", true},
        {"cached: server down", false, true, true, "Using cached configuration values.", true},
        {"default: nothing kept", false, false, true, "Using default configuration values.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        next_run();
        std::filesystem::remove(dir / "server.json");
        std::filesystem::remove(dir / "cache.json");
        auto values = all_on();
        values["ingameadTime"] = 45.5;
        values["isappopenClose"] = true;
        if (c.cache) {
            std::ofstream(dir / "cache.json") << values.dump();
            values["ingameadTime"] = 99;  // the server has moved on since
        }
        if (c.server) serve(values);
        if (!c.online) offline();
        load_ads(
            [](Ads_Manager&, RemoteConfigurationSetting& r) {
                // Scene values hold until the fetch completes, which overwrites all of them.
                r.admobinterstitial = true;
                r.doubleAppopen = true;
                r.ingameadTime = 7;
            },
            c.name);
        frames(1);
        EXPECT_TRUE(rcs->admobinterstitial);
        seconds(0.125);
        EXPECT_TRUE(eng::log::contains(c.line));
        EXPECT_EQ(eng::log::count("Fetched value for 'someKey': defaultValue"), 1u);
        EXPECT_EQ(rcs->adInitialization, c.switches);
        EXPECT_EQ(rcs->interstitialad, c.switches);
        EXPECT_EQ(rcs->isappopenClose, c.switches);
        EXPECT_FALSE(rcs->admobinterstitial);
        EXPECT_FALSE(rcs->doubleAppopen);
        EXPECT_EQ(rcs->ingameadTime, c.switches ? 45.5f : 0.f);
        // A remote fetch is kept for the next run that cannot reach the server.
        EXPECT_EQ(std::filesystem::exists(dir / "cache.json"), c.server || c.cache);
        // The master switch starts the ads: the interstitial load is the sign of it.
        EXPECT_EQ(eng::log::contains("Load Inters AppLovin"), c.switches && c.online);
    }
}

TEST_F(RemoteConfigTest, ValuesOfTheWrongTypeReadAsTheirDefaults) {
    serve({{"adInitialization", "yes"},
           {"bannerad", 1},
           {"interstitialad", true},
           {"ingameadTime", "30"},
           {"someKey", 5}});
    load_ads([](Ads_Manager&, RemoteConfigurationSetting& r) { r.bannerad = true; });
    seconds(0.125);
    EXPECT_FALSE(rcs->adInitialization);
    EXPECT_FALSE(rcs->bannerad);
    EXPECT_TRUE(rcs->interstitialad);
    EXPECT_EQ(rcs->ingameadTime, 0);
    EXPECT_TRUE(eng::log::contains("Fetched value for 'someKey': defaultValue"));
}

TEST_F(RemoteConfigTest, DamagedServerAnswerFallsBackToTheCache) {
    std::ofstream(dir / "server.json") << "{ not json";
    std::ofstream(dir / "cache.json") << R"({"someKey": "kept"})";
    load_ads();
    seconds(0.125);
    EXPECT_TRUE(eng::log::contains("Using cached configuration values."));
    EXPECT_TRUE(eng::log::contains("Fetched value for 'someKey': kept"));
    // The damaged answer did not replace what was kept.
    EXPECT_NE(std::ifstream(dir / "cache.json").peek(), std::char_traits<char>::eof());
}

TEST_F(RemoteConfigTest, DamagedCacheIsSetAsideOnceAndTheDefaultsUsed) {
    // Nested this deep the cache crashed every offline start, and stayed there to do it again.
    const std::vector<std::string> damaged = {std::string(100000, '[') + std::string(100000, ']'),
                                              "{\"someKey\": ", "[1, 2]", ""};
    for (const auto& text : damaged) {
        SCOPED_TRACE(text.substr(0, 20));
        next_run();
        std::filesystem::remove(dir / "cache.json.damaged-1");
        std::ofstream(dir / "cache.json") << text;
        offline();
        load_ads();
        seconds(0.125);
        EXPECT_TRUE(eng::log::contains("Using default configuration values."));
        const auto warnings = test_support::log_lines(eng::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("cached remote configuration"), std::string::npos);
        EXPECT_NE(warnings[0].find("it was kept as " + (dir / "cache.json.damaged-1").string()),
                  std::string::npos)
            << warnings[0];
        EXPECT_FALSE(std::filesystem::exists(dir / "cache.json"));

        next_run();  // the next offline start goes quietly to the defaults
        offline();
        load_ads();
        seconds(0.125);
        EXPECT_TRUE(eng::log::contains("Using default configuration values."));
        EXPECT_TRUE(test_support::log_lines(eng::LogLevel::Warning).empty());
    }
}

TEST_F(RemoteConfigTest, DirectAppOpenChoiceIsMadeBeforeTheAdsStartAndNeverUndone) {
    auto values = all_on();
    values["appopenad"] = true;
    values["admobappopenadd"] = true;
    serve(values);
    start_ads();
    EXPECT_TRUE(ads->isAdmobAppOpen);
    EXPECT_FALSE(eng::log::contains("Load AppOpen AppLovin"));
    EXPECT_EQ(sdk->load_requests(AdFormat::AppOpen, ids.app_open), 0);

    // Without the choice, the same fetch loads the mediation app-open ad.
    next_run();
    values["admobappopenadd"] = false;
    serve(values);
    start_ads();
    EXPECT_FALSE(ads->isAdmobAppOpen);
    EXPECT_TRUE(eng::log::contains("Load AppOpen AppLovin"));

    // A scene that chose the direct network keeps it whatever the fetch says.
    next_run();
    start_ads([](Ads_Manager& a, RemoteConfigurationSetting&) { a.isAdmobAppOpen = true; });
    EXPECT_TRUE(ads->isAdmobAppOpen);
}

TEST_F(RemoteConfigTest, FailedServicesInitialisationIsLoggedAndTheFetchGoesAhead) {
    remote->settings().init_failure = "sign-in refused";
    serve(all_on());
    start_ads();
    EXPECT_TRUE(eng::log::contains("Remote services failed to initialize: sign-in refused"));
    EXPECT_TRUE(eng::log::contains("Using remote configuration values."));
    EXPECT_TRUE(rcs->adInitialization);
    EXPECT_EQ(RemoteConfigurationSetting::instance().get(), rcs);
}

TEST_F(RemoteConfigTest, EveryCompletedFetchStartsTheAdsAgain) {
    serve(all_on());
    start_ads();
    int banners = sdk->load_requests(AdFormat::Banner, ids.banner);
    remote->fetch_configs({}, {});
    seconds(0.125);
    EXPECT_EQ(sdk->load_requests(AdFormat::Banner, ids.banner), banners + 1);
    EXPECT_EQ(eng::log::count("Using remote configuration values."), 2u);
}
