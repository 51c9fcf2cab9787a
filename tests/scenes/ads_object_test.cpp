/*
 * Follows the ads object from the start scene into the menu, and then into a scene that adds a
 * second one. The fixture registers the ad ids and a simulated SDK as engine modules before the
 * scenes, so the manager can be checked against known ids and consent can be read back from the
 * SDK.
 */
#include <gtest/gtest.h>

#include "engine/ui.hpp"
#include "game/ads/Ads_Manager.hpp"
#include "game/ads/RemoteConfigurationSetting.hpp"
#include "game/menu/main_manager.hpp"
#include "scenes/ads_object.hpp"
#include "scenes/scenes.hpp"
#include "services/ad_units.hpp"
#include "services/sim_mediation.hpp"
#include "support/engine_fixture.hpp"

namespace {

class AdsObjectTest : public test::EngineTest {
  protected:
    AdsObjectTest() {
        // Both classes keep static state that outlives a single engine, so each test clears it
        // first.
        Ads_Manager::reset_run_state();
        RemoteConfigurationSetting::reset_run_state();
        ids = svc::AdUnitIds::simulated();
        // An id of the test's own shows that the manager's rewarded id came from this
        // configuration.
        ids.rewarded = "00000000000000aa";
        engine.add_module(std::make_unique<svc::AdUnitConfig>(ids));
        // The engine takes ownership on the next line; this plain pointer stays only for checks.
        sdk = new svc::SimulatedMediationSdk(engine, {});
        engine.add_module<svc::MediationSdk>(std::unique_ptr<svc::MediationSdk>(sdk));
        scenes::register_all(engine);
    }
    svc::AdUnitIds ids;
    svc::SimulatedMediationSdk* sdk;
};

}  // namespace

TEST_F(AdsObjectTest, StartSceneCarriesTheOneAdsManagerForTheWholeRun) {
    engine.load_scene_now(scenes::kStartScene);
    frames(1);
    Ads_Manager* ads = Ads_Manager::instance.get();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->LovinRewarded, "00000000000000aa");
    EXPECT_EQ(ads->MaxSdkKey, ids.sdk_key);
    EXPECT_EQ(ads->remoteSetting.get(),
              ads->game_object().get_component<RemoteConfigurationSetting>());
    EXPECT_FALSE(sdk->has_user_consent());

    eng::GameObject* ok = engine.find_path("Canvas/Consent/OkButton");
    ASSERT_NE(ok, nullptr);
    ok->get_component<eng::Button>()->click();
    EXPECT_TRUE(sdk->has_user_consent());  // passed on the moment the player agrees

    engine.load_scene(scenes::kMenuScene);
    // The load is only requested above, so frames must run before the new scene can be checked.
    frames(2);
    EXPECT_EQ(engine.active_scene()->name(), scenes::kMenuScene);
    EXPECT_EQ(Ads_Manager::instance.get(), ads);
    ASSERT_NE(main_manager::instance.get(), nullptr);
    EXPECT_EQ(main_manager::instance->mediation.get(), ads);

    // A scene that brings its own ads object again keeps the first one.
    engine.register_scene("with ads", [](eng::Scene& s) { scenes::add_ads_object(s); });
    engine.load_scene("with ads");
    frames(2);
    EXPECT_EQ(eng::find_objects_of_type<Ads_Manager>().size(), 1u);
    EXPECT_EQ(Ads_Manager::instance.get(), ads);
}
