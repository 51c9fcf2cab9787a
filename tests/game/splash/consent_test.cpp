/*
 * Runs the start scene's consent controller against stored preferences and a frame-stepped clock,
 * and checks when the game moves on to the menu. The start helper seeds the preference, loads the
 * scene and runs one frame; whether the key exists then decides between the consent panel and the
 * splash. The splash leads to the menu after ten seconds. A last test covers the separate
 * component that stores the game id.
 */
#include <gtest/gtest.h>

#include <optional>

#include "game/splash/AdsConsentFirstController.hpp"
#include "game/splash/GameId.hpp"
#include "support/engine_fixture.hpp"

namespace {

// The start scene at build index 0 with the menu stand-in at index 1, so the switch can be seen.
class ConsentTest : public test::EngineTest {
  protected:
    AdsConsentFirstController* ads = nullptr;
    eng::GameObject* consent = nullptr;
    eng::GameObject* splash = nullptr;

    ConsentTest() {
        engine.register_scene("start", [this](eng::Scene& s) {
            ads = &s.create("AdsConsent").add_component<AdsConsentFirstController>();
            ads->PrivacyLink = "https://example.com/privacy";
            ads->MoreLink = "https://example.com/more";
            consent = &s.create("Consent");
            splash = &s.create("Splash");
            ads->consent = consent;
            ads->UserSplash = splash;
        });
        engine.register_scene("menu", [](eng::Scene& s) { s.create("menu"); });
    }
    // With nullopt the key is left unwritten, which is what a first run looks like; a number is
    // stored before the load so the controller finds it.
    void start(std::optional<int> stored_consent) {
        if (stored_consent) engine.prefs().set_int("ConsentAd", *stored_consent);
        engine.set_time_scale(0);  // whatever the last scene left, the start scene runs
        // The builder is empty because the scene registered in the constructor supplies the
        // objects.
        load({}, "start");
        frames(1);
    }
    std::string scene() const { return engine.active_scene()->name(); }
};

constexpr int kTenSeconds = 640;  // frames of 1/64 s

}  // namespace

TEST_F(ConsentTest, FirstRunWaitsOnTheConsentPanelThenShowsTheSplashForTenSeconds) {
    start(std::nullopt);
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_TRUE(consent->active_self());
    EXPECT_FALSE(splash->active_self());
    frames(3 * kTenSeconds);  // no timer runs behind the consent panel
    EXPECT_EQ(scene(), "start");
    EXPECT_TRUE(consent->active_self());
    EXPECT_FALSE(engine.prefs().has_key("ConsentAd"));

    ads->Okbutton();
    EXPECT_EQ(engine.prefs().get_int("ConsentAd"), 1);
    EXPECT_FALSE(consent->active_self());
    EXPECT_TRUE(splash->active_self());
    // The ten seconds count from the button press, not from the scene's start: after 639 frames
    // the splash is still up, and the 640th switches.
    frames(kTenSeconds - 1);
    EXPECT_EQ(scene(), "start");
    frames(1);
    EXPECT_EQ(scene(), "menu");
}

TEST_F(ConsentTest, AnyStoredConsentGoesStraightToTheSplash) {
    // The key's presence decides, not its value, and the stored number is not rewritten to 1.
    for (int stored : {1, 7, -1}) {
        SCOPED_TRACE(stored);
        start(stored);
        EXPECT_FALSE(consent->active_self());
        EXPECT_TRUE(splash->active_self());
        frames(kTenSeconds - 1);  // counted from the first frame, which started the controller
        EXPECT_EQ(scene(), "start");
        frames(1);
        EXPECT_EQ(scene(), "menu");
        EXPECT_EQ(engine.prefs().get_int("ConsentAd"), stored);
    }
}

TEST_F(ConsentTest, LinksOpenOnlyOnlineAndLeaveThePendingMenuLoad) {
    start(1);
    struct Case {
        eng::Reachability net;
        std::size_t opened;
    };
    // The list of opened links is never emptied, so the totals add up: none offline, then two more
    // for each kind of connection.
    for (Case c :
         {Case{eng::Reachability::NotReachable, 0}, Case{eng::Reachability::ReachableViaCarrier, 2},
          Case{eng::Reachability::ReachableViaLocalNetwork, 4}}) {
        engine.device().set_reachability(c.net);
        ads->PrivacyOpen();
        ads->MoreApps();
        EXPECT_EQ(engine.device().opened_urls().size(), c.opened);
    }
    EXPECT_EQ(engine.device().opened_urls().back(), "https://example.com/more");
    EXPECT_EQ(engine.device().opened_urls()[0], "https://example.com/privacy");
    // No frame ran during the presses, so the full 640 are still due.
    frames(kTenSeconds);
    EXPECT_EQ(scene(), "menu");
}

TEST_F(ConsentTest, GameIdIsLoggedAndStoredOnEveryStartEvenWhenEmpty) {
    engine.prefs().set_string("GameId", "old");
    for (const char* id : {"cheetah-42", ""}) {
        // Drops the previous pass's lines, so a match has to come from this load.
        eng::log::clear();
        load([id](eng::Scene& s) { s.create("id").add_component<GameId>().gameid = id; },
             std::string("id ") + id);
        // The "?" default tells a missing key apart from an empty id that was stored over "old".
        EXPECT_EQ(engine.prefs().get_string("GameId", "?"), id);
        EXPECT_TRUE(eng::log::contains(id));
    }
}
