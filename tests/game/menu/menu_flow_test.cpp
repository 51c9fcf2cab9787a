#include <gtest/gtest.h>

#include "menu_fixture.hpp"

namespace {

class MenuFlowTest : public test::MenuTest {
  protected:
    // Names of the panels shown, in the scene's order.
    std::string shown() const {
        std::string out;
        for (auto* p : engine.find_path("Canvas")->children())
            if (p->active_self()) out += (out.empty() ? "" : " ") + p->name();
        return out;
    }
    // Stand-ins for the scenes the menu moves on to.
    void add_story_scene() {
        engine.register_scene("Gameplay_cheetahfamily", [](eng::Scene& s) { s.create("story"); });
    }
    std::string scene() const { return engine.active_scene()->name(); }
    static constexpr int kFourSeconds = 256;  // frames of 1/64 s
};

}  // namespace

TEST_F(MenuFlowTest, PanelChainLeadsToTheLevelsAndKeepsTheOverlays) {
    load_menu();
    // The rate-us and no-internet panels sit over the chain and stay; the character panel is part
    // of it and goes with the first step.
    mgr->_rateus->set_active(true);
    mgr->_playerSelection->set_active(true);
    mgr->_noInternet->set_active(true);
    struct Step {
        const char* method;
        eng::Arg arg;
        const char* shown;
    };
    const Step steps[] = {
        {"modeselection", {}, "_weatherSelection _rateus _noInternet"},
        {"WeatherSelection", {}, "_diffcultySelection _rateus _noInternet"},
        {"DiffcultySelection",
         {},
         "_rateus _modes _noInternet"},  // no ads object: the request is skipped
        {"family_mode", {}, "_level _rateus _noInternet"},
        {"Back", mgr->_modes, "_rateus _modes _noInternet"},
        {"Exit", {}, "_exit _rateus _modes _noInternet"},
        {"levelselection", {}, "_level _exit _rateus _noInternet"},
        {"no", {}, "_level _rateus _noInternet"},
        {"Continue_Button", {}, "_rateus _modes _noInternet"},
        {"Back", mgr->_main, "_main _rateus _noInternet"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.method);
        click->stop();
        EXPECT_TRUE(mgr->call_method(s.method, s.arg));
        EXPECT_EQ(shown(), s.shown);
        EXPECT_TRUE(click->is_playing());
    }
    EXPECT_EQ(pref("Mode"), 1);
    EXPECT_FALSE(engine.device().quit_requested());
    mgr->yes();
    EXPECT_TRUE(engine.device().quit_requested());
}

TEST_F(MenuFlowTest, LevelIsStoredBeforeTheRealTimeWaitAndTheCountRunsInGameTime) {
    engine.prefs().set_int("nowlevel", 5);
    engine.prefs().set_int("All_Unlocked_Levels", 5);
    add_story_scene();
    load_menu();
    mgr->family_mode();
    eng::Button& b = *level(2).get_component<eng::Button>();
    b.on_click.push_back({eng::Ref<eng::Behaviour>(mgr), "load_level", 2});
    ASSERT_TRUE(b.click());
    EXPECT_EQ(pref("nowlevel"), 2);  // a replay below the highest level reached
    EXPECT_EQ(pref("All_Unlocked_Levels"), 5);
    EXPECT_EQ(shown(), "_loading");
    EXPECT_EQ(percent->text, "01%");
    frames(3);
    EXPECT_EQ(percent->text, "01%");
    frames(1);  // 0.0625 s: the first 0.06 s step is over
    EXPECT_EQ(percent->text, "02%");
    engine.set_time_scale(0);  // a pause holds the count but not the scene switch
    frames(kFourSeconds - 5);
    EXPECT_EQ(percent->text, "02%");
    EXPECT_EQ(scene(), "menu 1");
    frames(1);
    EXPECT_EQ(scene(), "Gameplay_cheetahfamily");
}

TEST_F(MenuFlowTest, CountGoesToOneHundredAndRestartsWhenThePanelShowsAgain) {
    load_menu();
    mgr->_loading->set_active(true);
    frames(4 * 8);
    EXPECT_EQ(percent->text, "09%");
    mgr->_loading->set_active(false);  // hiding stops the count where it is
    frames(8);
    EXPECT_EQ(percent->text, "09%");
    mgr->_loading->set_active(true);
    EXPECT_EQ(percent->text, "01%");
    frames(4 * 99);
    EXPECT_EQ(percent->text, "100%");
    frames(64);
    EXPECT_EQ(percent->text, "100%");
}

TEST_F(MenuFlowTest, OpenWorldKeepsTheModePanelUnderTheLoadingPanel) {
    load_menu();
    mgr->_main->set_active(false);
    mgr->_modes->set_active(true);
    mgr->wolf_test();
    EXPECT_EQ(pref("Mode"), 0);
    EXPECT_EQ(shown(), "_modes _loading");
    frames(kFourSeconds);
    // The open world is not in this build list: the load is refused and the menu stays.
    EXPECT_EQ(scene(), "menu 1");
    EXPECT_TRUE(eng::log::contains(
        "Scene 'Gameplay_cheetahopenworld' couldn't be loaded: it is not in the build list"));
    EXPECT_EQ(shown(), "_modes _loading");
}

TEST_F(MenuFlowTest, NoInternetNoticeHidesAndDropsItsPendingHides) {
    load_menu();
    mgr->_noInternet->set_active(true);
    mgr->invoke("nointernetof", 2);
    mgr->invoke("nointernetof", 3);
    mgr->nointernetof();
    EXPECT_FALSE(mgr->_noInternet->active_self());
    mgr->_noInternet->set_active(true);
    frames(64 * 4);
    EXPECT_TRUE(mgr->_noInternet->active_self());
}
