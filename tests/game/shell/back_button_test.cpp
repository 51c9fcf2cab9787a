// The back button to "main_menu_animated", which this build does not have. Kept apart from the
// shared fixtures: the component's name is the tests' namespace.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/shell/test.hpp"

TEST(BackButtonTest, LoadOfASceneOutsideTheBuildIsRefusedAndTheGameStays) {
    eng::log::clear();
    eng::log::set_echo(false);
    eng::Engine engine(std::make_unique<eng::ManualFrameClock>(1.0 / 64));
    ::test* back = nullptr;
    engine.register_scene("mainmenu_cheetah",
                          [&](eng::Scene& s) { back = &s.create("Back").add_component<::test>(); });
    engine.load_scene_now("mainmenu_cheetah");
    engine.step();
    ASSERT_TRUE(back->call_method("test_back"));
    engine.step();
    engine.step();
    EXPECT_EQ(engine.active_scene()->name(), "mainmenu_cheetah");
    EXPECT_EQ(eng::log::count(
                  "Scene 'main_menu_animated' couldn't be loaded: it is not in the build list"),
              1u);
    eng::log::set_echo(true);
}
