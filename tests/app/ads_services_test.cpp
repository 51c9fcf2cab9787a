// The ad services as the executable installs them: settings sections, the ad-unit file, the ad
// driver and the unattended headless run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/ad_driver.hpp"
#include "app/app.hpp"
#include "app/hooks.hpp"
#include "app/options.hpp"
#include "game/ads/Ads_Manager.hpp"
#include "services/ad_units.hpp"
#include "services/sim_mediation.hpp"
#include "support/quiet_log.hpp"
#include "support/temp_dir.hpp"

namespace {

// Builds the engine through the app's own functions, with a data folder inside a temporary one.
// Ads_Manager keeps static state, so the constructor resets it; otherwise an instance from an
// earlier test could satisfy the checks.
class AdServicesAppTest : public test_support::QuietLogTest {
  protected:
    AdServicesAppTest() {
        app::register_modules();
        Ads_Manager::reset_run_state();
        std::filesystem::create_directories(dir / "data");
        o.headless = true;
        // At 64 frames per second a frame is exactly 1/64 s, so step counts turn into times: 120
        // steps are 1.875 s.
        o.fps = 64;
    }
    std::unique_ptr<eng::Engine> build(const nlohmann::json& settings, bool unattended = false) {
        app::RunContext context{dir / "data", true, 5, false, unattended};
        return app::build_engine(o, context, &settings, "s.json");
    }
    test_support::TempDir dir;
    app::Options o;
};

// The unit numbers all differ, so a value stored under another unit's name shows up. The key is a
// text that the tests can search for in the log and the error output.
const nlohmann::json kUnits = {
    {"sdk_key", "KeyThatMustStayPrivate"}, {"banner", "1111111111111111"},
    {"banner2", "2222222222222222"},       {"mrec", "3333333333333333"},
    {"interstitial", "4444444444444444"},  {"rewarded", "5555555555555555"},
    {"app_open", "6666666666666666"}};

}  // namespace

TEST_F(AdServicesAppTest, AdUnitFileFromTheSettingsReachesTheAdsObject) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // build reads it.
    std::ofstream(dir / "units.json") << kUnits.dump();
    auto engine = build({{"mediation", {{"ad_units_file", (dir / "units.json").string()}}}});
    app::start_game(*engine);
    engine->step();
    ASSERT_TRUE(Ads_Manager::instance);
    EXPECT_EQ(Ads_Manager::instance->LovinRewarded, "5555555555555555");
    EXPECT_EQ(Ads_Manager::instance->MaxSdkKey, "KeyThatMustStayPrivate");
    // Runs on so that lines logged after the first frame are searched for the key too.
    for (int i = 0; i < 120; ++i) engine->step();
    for (const auto& line : eng::log::history())
        EXPECT_EQ(line.text.find("KeyThatMustStayPrivate"), std::string::npos) << line.text;
}

TEST_F(AdServicesAppTest, DamagedAdUnitFileStopsTheRunWithOneMessageAndNoSecret) {
    auto units = kUnits;
    units.erase("mrec");
    std::ofstream(dir / "units.json") << units.dump();
    std::ofstream(dir / "s.json")
        << nlohmann::json{{"mediation", {{"ad_units_file", (dir / "units.json").string()}}}}.dump();
    std::ostringstream out, err;
    // --max-seconds bounds the run in case the file is accepted after all.
    int code = app::run_main({"--headless", "--data-dir", (dir / "data").string(), "--settings",
                              (dir / "s.json").string(), "--max-seconds", "1"},
                             out, err);
    EXPECT_EQ(code, app::kExitBadInput);
    EXPECT_NE(err.str().find("\"mrec\" is missing"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("KeyThatMustStayPrivate"), std::string::npos) << err.str();
}

TEST_F(AdServicesAppTest, ShownAdEndsThroughTheDriverOrOnItsOwnWhenNobodyWatches) {
    auto engine = build(nlohmann::json::object());
    auto* sdk = dynamic_cast<svc::SimulatedMediationSdk*>(engine->module<svc::MediationSdk>());
    ASSERT_NE(sdk, nullptr);
    EXPECT_FALSE(sdk->settings().auto_finish_seconds);
    app::AdDriver* driver = app::ad_driver(*engine);
    ASSERT_NE(driver, nullptr);
    std::string why;
    // With no ad up, act refuses and gives its reason through why.
    EXPECT_FALSE(driver->act(app::AdAction::Close, why));
    EXPECT_EQ(why, "no full-screen ad is shown");

    sdk->set_sdk_key("k");
    sdk->initialize();
    sdk->load_rewarded_ad("r");
    // 60 frames, about 0.94 s, give the initialisation and the load time to finish before the ad
    // is shown.
    for (int i = 0; i < 60; ++i) engine->step();
    sdk->show_rewarded_ad("r");
    // No step in between: the driver sees the ad at once, and completing it takes effect at once.
    EXPECT_TRUE(driver->ad_shown());
    EXPECT_TRUE(driver->act(app::AdAction::Complete, why));
    EXPECT_FALSE(driver->ad_shown());

    // The unattended flag is the only difference from the first engine, so the automatic finish
    // comes from it.
    auto unattended = build(nlohmann::json::object(), true);
    auto* sdk2 = dynamic_cast<svc::SimulatedMediationSdk*>(unattended->module<svc::MediationSdk>());
    EXPECT_TRUE(sdk2->settings().auto_finish_seconds);
    // A settings section of its own keeps the run's choice unless it makes one.
    auto tuned = build({{"mediation", {{"rewarded", {{"fill", false}}}}}}, true);
    auto* sdk3 = dynamic_cast<svc::SimulatedMediationSdk*>(tuned->module<svc::MediationSdk>());
    EXPECT_TRUE(sdk3->settings().auto_finish_seconds);
    EXPECT_FALSE(sdk3->settings().rewarded.fill);
}
