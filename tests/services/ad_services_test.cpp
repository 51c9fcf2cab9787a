// The simulated mediation SDK and the settings of the ad services.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "services/ad_units.hpp"
#include "services/sim_mediation.hpp"
#include "services/sim_remote_config.hpp"
#include "support/engine_fixture.hpp"
#include "support/temp_dir.hpp"

using svc::AdFormat;

namespace {

// Records the interstitial events of a simulated SDK as text, in the order they arrive, so a test
// can compare the whole history at once. Rewarded events are not recorded here; a test that needs
// them subscribes itself.
class SimMediationTest : public test::EngineTest {
  protected:
    SimMediationTest() {
        svc::MediationSettings s;
        // In frames of 1/64 s the start takes 4 and a load 8, which is what the frame counts in
        // the tests build on.
        s.init_seconds = 0.0625;
        s.interstitial.load_seconds = s.rewarded.load_seconds = 0.125;
        sdk = new svc::SimulatedMediationSdk(engine, s);
        // The engine takes ownership here. The raw pointer kept in the fixture is only for access
        // and must not be deleted.
        engine.add_module<svc::MediationSdk>(std::unique_ptr<svc::MediationSdk>(sdk));
        sdk->interstitial_events.loaded.subscribe(
            [this](std::string unit, svc::AdInfo) { seen.push_back("loaded " + unit); });
        sdk->interstitial_events.display_failed.subscribe(
            [this](std::string unit, svc::AdError e, svc::AdInfo) {
                seen.push_back("display failed " + unit + " " +
                               std::string(svc::error_code_name(e.code)));
            });
    }
    svc::SimulatedMediationSdk* sdk;
    std::vector<std::string> seen;
};

}  // namespace

// The early request is kept rather than dropped. After 8 frames the 12 needed have not passed, so
// nothing is recorded; after 14 they have.
TEST_F(SimMediationTest, LoadsAskedBeforeTheSdkIsReadyStartOnceItIs) {
    sdk->load_interstitial("i1");
    sdk->set_sdk_key("key");
    sdk->initialize();
    frames(8);  // ready after 4 frames, the load takes 8 more
    EXPECT_TRUE(sdk->is_initialized());
    EXPECT_TRUE(seen.empty());
    frames(6);
    EXPECT_EQ(seen, std::vector<std::string>{"loaded i1"});
    EXPECT_TRUE(sdk->is_interstitial_ready("i1"));
}

// Ten frames are well over the 4 a start takes, so the SDK is not merely late. The missing key
// shows up as a log line, not as an exception.
TEST_F(SimMediationTest, WithoutAKeyTheSdkNeverStartsAndSaysSoWithoutAnyKey) {
    sdk->initialize();
    frames(10);
    EXPECT_FALSE(sdk->is_initialized());
    EXPECT_TRUE(
        eng::log::contains("Mediation SDK: no SDK key is configured, so the SDK does not start"));
}

TEST_F(SimMediationTest, ShowingNeedsAReadyAdAndAFreeScreen) {
    sdk->set_sdk_key("key");
    sdk->initialize();
    sdk->load_interstitial("i1");
    sdk->load_rewarded_ad("r1");
    // Enough for the start and both loads, which need 12 frames.
    frames(20);
    sdk->show_interstitial("i2");  // never loaded
    sdk->show_interstitial("i1");
    sdk->show_rewarded_ad("r1");  // the interstitial is still up
    frames(2);
    // The refused rewarded ad leaves no entry because only interstitial events are recorded; its
    // refusal is seen below from the ad still being ready.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"loaded i1", "display failed i2 FullscreenAdNotReady"}));
    ASSERT_TRUE(sdk->shown_ad());
    EXPECT_EQ(sdk->shown_ad()->ad_unit_id, "i1");
    EXPECT_FALSE(sdk->is_interstitial_ready("i1"));  // an ad shows once
    EXPECT_TRUE(sdk->is_rewarded_ad_ready("r1"));    // the refused show kept it
}

TEST_F(SimMediationTest, AShownAdFinishesOnItsOwnWhenNobodyIsThere) {
    // Half a second is 32 frames: the ad is still up after 31 and gone after 34, with the reward
    // handed out although nothing closed it.
    sdk->settings().auto_finish_seconds = 0.5;
    std::vector<std::string> got;
    sdk->rewarded_events.received_reward.subscribe(
        [&](std::string, svc::AdReward r, svc::AdInfo) { got.push_back(r.label); });
    sdk->set_sdk_key("key");
    sdk->initialize();
    sdk->load_rewarded_ad("r1");
    frames(20);
    sdk->show_rewarded_ad("r1");
    frames(31);
    EXPECT_TRUE(sdk->shown_ad());
    frames(3);
    EXPECT_FALSE(sdk->shown_ad());
    EXPECT_EQ(got, std::vector<std::string>{"coins"});
}

// Each run has its own engine and SDK, so the string of y and n depends on the seed alone. Sharing
// either between runs would carry state from one to the next.
TEST(SimMediationSeedTest, FillRateIsDrawnFromTheSeed) {
    constexpr double kStep = 1.0 / 64;
    auto run = [&](std::uint32_t seed) {
        svc::MediationSettings s;
        s.seed = seed;
        s.init_seconds = 0;
        s.interstitial.load_seconds = 0;
        s.interstitial.fill_rate = 0.5;
        eng::Engine e(std::make_unique<eng::ManualFrameClock>(kStep));
        svc::SimulatedMediationSdk sim(e, s);
        std::string fills;
        sim.interstitial_events.loaded.subscribe([&](std::string, svc::AdInfo) { fills += 'y'; });
        sim.interstitial_events.load_failed.subscribe(
            [&](std::string, svc::AdError) { fills += 'n'; });
        sim.set_sdk_key("key");
        sim.initialize();
        for (int i = 0; i < 24; ++i) {
            // The SDK is not added to the engine as a module, so the test calls its end of frame
            // by hand and steps the engine itself.
            sim.end_of_frame();
            // A filled ad is used up at once, which frees the unit for the load that follows.
            if (sim.is_interstitial_ready("i")) sim.show_interstitial("i"), sim.close_shown_ad();
            sim.load_interstitial("i");
            e.step();
        }
        return fills;
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3), run(4));
    // Both letters must occur. Without this, a rate that filled everything or nothing would still
    // pass the check that equal seeds give equal strings.
    EXPECT_NE(run(3).find('y'), std::string::npos);
    EXPECT_NE(run(3).find('n'), std::string::npos);
}

TEST(AdSettingsTest, MediationSectionRejectsWhatItDoesNotKnow) {
    using nlohmann::json;
    // A section may name just some of its settings, and whole sections may be left out, as the
    // interstitial one is here.
    auto s = svc::MediationSettings::from_json(json::parse(R"({
        "init_seconds": 0.5, "seed": 9, "auto_finish_seconds": 5,
        "background_events": ["rewarded.received_reward", "initialized"],
        "rewarded": {"fill": false, "error": "NetworkTimeout", "reward": false, "revenue": 0.02},
        "banner": {"load_seconds": 2, "network": "Other"}})"));
    EXPECT_EQ(s.seed, 9u);
    EXPECT_EQ(s.auto_finish_seconds, 5.0);
    EXPECT_TRUE(s.in_background("rewarded.received_reward"));
    EXPECT_FALSE(s.in_background("rewarded.hidden"));
    EXPECT_FALSE(s.rewarded.fill);
    EXPECT_EQ(s.rewarded.error, svc::MediationErrorCode::NetworkTimeout);
    EXPECT_EQ(s.banner.network, "Other");

    // Messages are compared in full: the dotted path to the setting, then the reason. The same key
    // can be right in one section and wrong in another, as reward is accepted under rewarded but
    // unknown under banner.
    struct Case {
        const char* json;
        const char* message;
    } bad[] = {
        {R"({"init_second": 1})", "mediation.init_second: unknown setting"},
        {R"({"rewarded": {"fill": "no"}})", "mediation.rewarded.fill: expected true or false"},
        {R"({"banner": {"reward": true}})", "mediation.banner.reward: unknown setting"},
        {R"({"interstitial": {"error": "Boom"}})",
         "mediation.interstitial.error: unknown error code \"Boom\""},
        {R"({"background_events": ["rewarded.paid"]})",
         "mediation.background_events: unknown event \"rewarded.paid\""},
        {R"({"rewarded": {"fill_rate": 2}})",
         "mediation.rewarded.fill_rate: expected a number from 0 to 1"},
        {R"([1])", "mediation: expected an object"},
    };
    for (const auto& c : bad) {
        try {
            svc::MediationSettings::from_json(json::parse(c.json));
            // Reached only when the settings were accepted. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << c.json;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(AdSettingsTest, AdUnitFileIsCheckedWithoutEverQuotingAValue) {
    test_support::TempDir dir;
    const std::string secret = "VerySecretKeyValue";
    nlohmann::json good = {{"sdk_key", secret}, {"banner", "b1"},      {"banner2", "b2"},
                           {"mrec", "m"},       {"interstitial", "i"}, {"rewarded", "r"},
                           {"app_open", "a"}};
    // The temporary stream is destroyed at the end of the statement, which writes out and closes
    // the file before the next line reads it.
    std::ofstream(dir / "good.json") << good.dump();
    EXPECT_EQ(svc::AdUnitIds::from_file(dir / "good.json").sdk_key, secret);

    // Each bad file is a copy of the good one with a single change, so the message can have only
    // one cause.
    auto missing = good;
    missing.erase("rewarded");
    auto wrong = good;
    wrong["banner"] = 5;
    auto extra = good;
    // The secret sits under a misspelt key, as it might after a typing slip: the message has to
    // name the key and leave out its value. The cut-off text in the last case tests the same for a
    // parse error.
    extra["bannr"] = secret;
    struct Case {
        std::string text, why;
    } cases[] = {{missing.dump(), "\"rewarded\" is missing"},
                 {wrong.dump(), "\"banner\" must be a non-empty text"},
                 {extra.dump(), "unknown key \"bannr\""},
                 {"{\"sdk_key\": \"" + secret, "is not a JSON object"}};
    for (const auto& c : cases) {
        std::ofstream(dir / "bad.json") << c.text;
        try {
            svc::AdUnitIds::from_file(dir / "bad.json");
            ADD_FAILURE() << c.why;
        } catch (const std::invalid_argument& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(c.why), std::string::npos) << what;
            EXPECT_EQ(what.find(secret), std::string::npos) << what;
        }
    }
    // An absent file gives the same exception type as a bad one, so callers need a single handler.
    EXPECT_THROW(svc::AdUnitIds::from_file(dir / "absent.json"), std::invalid_argument);
}
