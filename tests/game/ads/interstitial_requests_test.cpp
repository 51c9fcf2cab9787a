// The scenes' interstitial requests reach the mediation interstitial only online, and the menu's
// level and open-world request picks the network by the remote switch.
#include <gtest/gtest.h>

#include <functional>

#include "ads_fixture.hpp"
#include "game/menu/main_manager.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/story/gamemanager_porani.hpp"

using test::AdsTest;

// One table drives the requests of three scene classes against the same running ads manager. The
// log's show call is the measure, so a case passes on what was asked for, whether or not an ad was
// filled.
class InterstitialRequestTest : public AdsTest {};

TEST_F(InterstitialRequestTest, EachSceneAsksTheMediationNetworkOnlyWhenOnline) {
    serve(all_on());
    start_ads();
    settle();
    // The scene objects are created after the ads have started, and the frame below lets them pick
    // up the mediation reference that the asserts require.
    auto& menu = engine.create_object("menu").add_component<main_manager>();
    auto& story = engine.create_object("story").add_component<gamemanager_porani>();
    auto& open = engine.create_object("open").add_component<Gamemanager_open>();
    frames(1);
    ASSERT_TRUE(menu.mediation);
    ASSERT_TRUE(story.mediation);
    ASSERT_TRUE(open.mediation);

    struct Case {
        const char* name;
        std::function<void()> request;
        bool online, direct_switch;
        bool asks_mediation;
    };
    // Only InterstialAD_Admob heeds the direct switch; the other requests ask mediation even with
    // it on. Its offline row keeps the switch off, so the missing call can only come from being
    // offline.
    const Case cases[] = {
        {"menu, difficulty panel", [&] { menu.Interstial_AD(); }, true, true, true},
        {"menu, difficulty panel offline", [&] { menu.Interstial_AD(); }, false, false, false},
        {"menu, level or open world", [&] { menu.InterstialAD_Admob(); }, true, false, true},
        {"menu, level or open world by the direct network", [&] { menu.InterstialAD_Admob(); },
         true, true, false},
        {"menu, level or open world offline", [&] { menu.InterstialAD_Admob(); }, false, false,
         false},
        {"story", [&] { story.Interstial_AD(); }, true, true, true},
        {"story offline", [&] { story.Interstial_AD(); }, false, false, false},
        {"open world", [&] { open.Interstial_AD(); }, true, true, true},
        {"open world offline", [&] { open.Interstial_AD(); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.online ? online() : offline();
        // Written after the fetch has completed, since a fetch overwrites this field.
        rcs->admobinterstitial = c.direct_switch;
        eng::log::clear();
        c.request();
        EXPECT_EQ(eng::log::count("Inters AppLovin Show Call"), c.asks_mediation ? 1u : 0u);
        // An ad left open would carry over into the next case.
        if (sdk->shown_ad()) sdk->close_shown_ad();
        frames(2);
    }
}
